// Colour spaces, colour conversion and PDF functions.
#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

std::uint8_t to_byte(double v) noexcept {
    if (v < 0) v = 0;
    if (v > 1) v = 1;
    return numeric::saturating_round<std::uint8_t>(v * 255.0);  // NaN gives 0
}

color::Hsva black() noexcept { return color::Hsva::from_srgb(0, 0, 0); }

// The N of an ICC profile stream (or its dictionary); nothing when it is not a usable count.
std::optional<std::uint32_t> icc_components(const Doc& doc, const Obj& profile) {
    const Obj n = resolve_dict(doc, profile).get("N");
    if (!n.is_int()) return std::nullopt;
    const std::int64_t v = n.int_value().value_or(0);
    // Counts beyond what any colour space has would only size buffers wrongly.
    if (v < 1 || v > 32) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

color::Hsva gray(double g) {
    const std::uint8_t b = to_byte(g);
    return color::Hsva::from_srgb(b, b, b);
}

color::Hsva rgb(double r, double g, double b) { return color::Hsva::from_srgb(to_byte(r), to_byte(g), to_byte(b)); }

color::Hsva cmyk(double c, double m, double y, double k) {
    return rgb((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
}

color::Hsva generic_color(std::span<const Obj> operands) {
    double v[4] = {};
    std::size_t n = 0;
    for (const Obj& o : operands) {
        const auto x = f32_number(o);
        if (!x) continue;
        if (n < 4) v[n] = *x;
        ++n;
    }
    switch (n) {
        case 1: return gray(v[0]);
        case 3: return rgb(v[0], v[1], v[2]);
        case 4: return cmyk(v[0], v[1], v[2], v[3]);
        default: return black();
    }
}

color::Hsva Sep::color(const Doc& doc, std::span<const Obj> operands, FunctionCache* cache) const {
    const double tint = operands.empty() ? 1.0 : f32_number(operands[0]).value_or(1.0);
    const auto v = eval_function_d(doc, tint_transform, 0, tint, cache);
    if (!v) return gray(1.0 - tint);
    switch (alt_components) {
        case 1: return v->empty() ? black() : gray((*v)[0]);
        case 3: return v->size() >= 3 ? rgb((*v)[0], (*v)[1], (*v)[2]) : black();
        case 4: return v->size() >= 4 ? cmyk((*v)[0], (*v)[1], (*v)[2], (*v)[3]) : black();
        default: return black();
    }
}

std::uint32_t sep_alt_components(const Doc& doc, const Obj& alt_obj) {
    const Obj alt = resolve_obj(doc, alt_obj);
    if (alt.is_name()) {
        if (alt.is_name("DeviceGray") || alt.is_name("CalGray")) return 1;
        if (alt.is_name("DeviceRGB") || alt.is_name("CalRGB") || alt.is_name("Lab")) return 3;
        return 4;
    }
    if (!alt.is_array()) return 4;
    const Obj first = alt.at(0);
    if (first.is_name("CalGray")) return 1;
    if (first.is_name("CalRGB") || first.is_name("Lab")) return 3;
    if (first.is_name("ICCBased") && alt.size() >= 2) return icc_components(doc, alt.at(1)).value_or(4);
    return 4;
}

std::uint32_t cs_components(const Doc& doc, const Obj& cs) {
    if (cs.is_ref()) return 3;  // resource names and references are not looked up here
    if (cs.is_name()) {
        if (cs.is_name("DeviceGray") || cs.is_name("CalGray") || cs.is_name("G")) return 1;
        if (cs.is_name("DeviceCMYK") || cs.is_name("CMYK")) return 4;
        return 3;
    }
    if (!cs.is_array() || cs.size() == 0) return 3;
    const Obj first = cs.at(0);
    if (first.is_name("CalGray") || first.is_name("Separation")) return 1;
    if (first.is_name("DeviceN")) {
        const Obj names = cs.at(1);
        return names.is_array() ? static_cast<std::uint32_t>(std::min<std::size_t>(names.size(), UINT32_MAX)) : 1;
    }
    if (first.is_name("ICCBased") && cs.size() >= 2) return icc_components(doc, cs.at(1)).value_or(3);
    return 3;
}

std::optional<pdf_reader::Bytes> indexed_lookup(const Doc& doc, const Obj& obj) {
    const Obj r = resolve_obj(doc, obj);
    if (const auto s = r.string_bytes()) return pdf_reader::Bytes(s->begin(), s->end());
    if (r.is_stream()) {
        if (auto d = r.stream_data()) return d;
        return r.raw_stream_data();
    }
    return std::nullopt;
}

std::optional<Sep> Interp::resolve_sep(const Obj& operand) const {
    const auto name = operand.name();
    if (!name) return std::nullopt;
    if (*name == "DeviceRGB" || *name == "DeviceCMYK" || *name == "DeviceGray" || *name == "Pattern")
        return std::nullopt;
    const Obj entry = in.resources.colorspaces.get(*name);
    if (!entry) return std::nullopt;
    const Obj arr = resolve_obj(in.doc, entry);
    if (!arr.is_array() || !arr.at(0).is_name("Separation")) return std::nullopt;
    Sep sep;
    sep.alt_components = sep_alt_components(in.doc, arr.at(2));
    if (arr.size() < 4) return std::nullopt;
    sep.tint_transform = resolve_obj(in.doc, arr.at(3));
    if (!sep.tint_transform) return std::nullopt;
    return sep;
}

// ---- functions ----------------------------------------------------------------------

// A sampled (type 0) function as read from its stream.
struct FunctionCache::Sampled {
    bool type0 = false;  // FunctionType is 0 and the object a stream; otherwise nothing else is set
    bool ok = false;     // evaluable
    std::vector<double> domain;
    std::uint64_t size = 0;
    std::uint32_t bps = 0;
    std::vector<double> range;
    double e0 = 0, e1 = 0;
    pdf_reader::Bytes samples;
};

namespace {

using Sampled = FunctionCache::Sampled;

bool domain_unusable(const std::vector<double>& d) {
    return d.size() >= 2 && (std::isnan(d[0]) || std::isnan(d[1]) || d[0] > d[1]);
}

Sampled read_sampled(const Doc& doc, const Obj& fn) {
    Sampled s;
    if (!fn.is_stream() || !fn.get("FunctionType").is_int() || fn.get("FunctionType").int_value() != 0) return s;
    s.type0 = true;
    s.domain = floats_of(doc, fn.get("Domain"));
    const std::vector<double> size = floats_of(doc, fn.get("Size"));
    if (size.empty()) return s;
    s.size = numeric::saturating_cast<std::uint64_t>(size[0]);
    if (s.size < 2) return s;
    const Obj bps = fn.get("BitsPerSample");
    if (!bps.is_int()) return s;
    switch (bps.int_value().value_or(0)) {
        case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32:
            s.bps = static_cast<std::uint32_t>(*bps.int_value());
            break;
        default: return s;
    }
    s.range = floats_of(doc, fn.get("Range"));
    if (s.range.size() / 2 == 0) return s;
    const std::vector<double> encode = floats_of(doc, fn.get("Encode"));
    s.e0 = encode.size() >= 2 ? encode[0] : 0.0;
    s.e1 = encode.size() >= 2 ? encode[1] : static_cast<double>(s.size - 1);
    auto data = fn.stream_data();
    if (!data) data = fn.raw_stream_data();
    if (data) s.samples = std::move(*data);
    s.ok = true;
    return s;
}

// The `bps`-bit sample that starts at `bit`, most significant bit first; bits past the end read as 0.
std::uint64_t read_bits(const pdf_reader::Bytes& data, unsigned __int128 bit, std::uint32_t bps) {
    const unsigned __int128 total = static_cast<unsigned __int128>(data.size()) * 8;
    if (bit >= total) return 0;
    const std::size_t first = static_cast<std::size_t>(bit / 8);
    const unsigned skip = static_cast<unsigned>(bit % 8);
    std::uint64_t acc = 0;
    for (std::size_t k = 0; k < 5; ++k) acc = (acc << 8) | (first + k < data.size() ? data[first + k] : 0);
    // acc holds 40 bits starting at byte `first`; the sample is at most 32 of them after `skip`.
    return (acc >> (40 - skip - bps)) & ((std::uint64_t{1} << bps) - 1);
}

std::optional<std::vector<double>> eval_sampled(const Sampled& s, double x) {
    if (!s.ok || domain_unusable(s.domain)) return std::nullopt;
    if (s.domain.size() >= 2) x = std::clamp(x, s.domain[0], s.domain[1]);
    const double lo = !s.domain.empty() ? s.domain[0] : 0.0;
    const double hi = s.domain.size() >= 2 ? s.domain[1] : 1.0;
    const double last = static_cast<double>(s.size - 1);
    double e = std::abs(hi - lo) < 1e-9 ? s.e0 : s.e0 + (s.e1 - s.e0) * (x - lo) / (hi - lo);
    e = numeric::clamp_keep_nan(e, 0.0, last);
    const std::uint64_t i0 = numeric::saturating_floor<std::uint64_t>(e);
    const std::uint64_t i1 = std::min(numeric::saturating_cast<std::uint64_t>(std::ceil(e)), s.size - 1);
    const double f = e - std::floor(e);
    const std::size_t n = s.range.size() / 2;
    const double max_sample = std::ldexp(1.0, static_cast<int>(s.bps)) - 1.0;
    auto mapped = [&](std::size_t j, std::uint64_t i) {
        const unsigned __int128 bit = static_cast<unsigned __int128>(s.bps) *
                                      (static_cast<unsigned __int128>(j) + static_cast<unsigned __int128>(n) * i);
        const double sample = static_cast<double>(read_bits(s.samples, bit, s.bps));
        return s.range[2 * j] + (s.range[2 * j + 1] - s.range[2 * j]) * sample / max_sample;
    };
    std::vector<double> out(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double a = mapped(j, i0);
        const double b = mapped(j, i1);
        out[j] = a + (b - a) * f;
    }
    return out;
}

}  // namespace

FunctionCache::FunctionCache() = default;
FunctionCache::~FunctionCache() = default;
FunctionCache::FunctionCache(FunctionCache&&) noexcept = default;
FunctionCache& FunctionCache::operator=(FunctionCache&&) noexcept = default;

std::shared_ptr<const FunctionCache::Sampled> FunctionCache::sampled(const Doc& doc, const Obj& fn) {
    const ObjId id = fn.id();
    if (id.num <= 0) return std::make_shared<const Sampled>(read_sampled(doc, fn));
    auto& slot = sampled_[id];
    if (!slot) slot = std::make_shared<const Sampled>(read_sampled(doc, fn));
    return slot;
}

std::optional<std::vector<double>> eval_function_d(const Doc& doc, const Obj& fn, std::uint32_t depth, double x,
                                                   FunctionCache* cache) {
    if (depth > max_function_depth) return std::nullopt;
    if (fn.is_ref() || !(fn.is_dict() || fn.is_stream())) return std::nullopt;
    if (cache && fn.is_stream()) {
        const auto s = cache->sampled(doc, fn);
        if (s->type0) return eval_sampled(*s, x);
    }
    const Obj type = fn.get("FunctionType");
    if (!type.is_int()) return std::nullopt;
    const std::vector<double> domain = floats_of(doc, fn.get("Domain"));
    if (domain_unusable(domain)) return std::nullopt;
    if (domain.size() >= 2) x = std::clamp(x, domain[0], domain[1]);

    switch (type.int_value().value_or(-1)) {
        case 2: {
            const double n = f32_number(fn.get("N")).value_or(1.0);
            std::vector<double> c0 = floats_of(doc, fn.get("C0"));
            std::vector<double> c1 = floats_of(doc, fn.get("C1"));
            if (c0.empty()) c0 = {0.0};
            if (c1.empty()) c1 = {1.0};
            const double p = std::pow(x, n);
            std::vector<double> out(std::min(c0.size(), c1.size()));
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = c0[i] + p * (c1[i] - c0[i]);
            return out;
        }
        case 3: {
            const Obj functions = resolve_obj(doc, fn.get("Functions"));
            if (!functions.is_array()) return std::nullopt;
            const std::vector<double> bounds = floats_of(doc, fn.get("Bounds"));
            const std::vector<double> encode = floats_of(doc, fn.get("Encode"));
            const double d0 = !domain.empty() ? domain[0] : 0.0;
            const double d1 = domain.size() >= 2 ? domain[1] : 1.0;
            std::size_t k = 0;
            if (!std::isnan(x))
                while (k < bounds.size() && !(x < bounds[k])) ++k;
            const double lo = k == 0 ? d0 : bounds[k - 1];
            const double hi = k == bounds.size() ? d1 : bounds[k];
            const double e0 = 2 * k < encode.size() ? encode[2 * k] : 0.0;
            const double e1 = 2 * k + 1 < encode.size() ? encode[2 * k + 1] : 1.0;
            const double t = std::abs(hi - lo) < 1e-9 ? e0 : e0 + (e1 - e0) * (x - lo) / (hi - lo);
            if (k >= functions.size()) return std::nullopt;
            const Obj sub = resolve_obj(doc, functions.at(k));
            if (!sub) return std::nullopt;
            return eval_function_d(doc, sub, depth + 1, t, cache);
        }
        case 0: {
            if (!fn.is_stream()) return std::nullopt;
            return eval_sampled(read_sampled(doc, fn), x);
        }
        default: return std::nullopt;
    }
}

namespace {

std::optional<color::Hsva> entry_color(const Doc& doc, const Obj& entry) {
    const std::vector<double> v = floats_of(doc, entry);
    switch (v.size()) {
        case 1: return gray(v[0]);
        case 3: return rgb(v[0], v[1], v[2]);
        case 4: return cmyk(v[0], v[1], v[2], v[3]);
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<std::pair<color::Hsva, color::Hsva>> fn_endpoints(const Doc& doc, const Obj& fn_obj) {
    const Obj fn = resolve_dictionary(doc, fn_obj);
    const Obj type = fn.get("FunctionType");
    if (!type.is_int()) return std::nullopt;
    Obj first, last;
    switch (type.int_value().value_or(-1)) {
        case 2:
            first = last = fn;
            break;
        case 3: {
            const Obj functions = resolve_array(doc, fn.get("Functions"));
            if (functions.size() == 0) return std::nullopt;
            first = resolve_dictionary(doc, functions.at(0));
            last = resolve_dictionary(doc, functions.at(functions.size() - 1));
            if (!first || !last) return std::nullopt;
            break;
        }
        default: return std::nullopt;
    }
    const auto c0 = entry_color(doc, first.get("C0"));
    const auto c1 = entry_color(doc, last.get("C1"));
    if (!c0 || !c1) return std::nullopt;
    return std::pair{*c0, *c1};
}

}  // namespace pdf_import
