// Colour spaces, colour conversion and PDF functions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/numeric.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

// Holds a component to 0 to 1 before scaling, so 1.7 becomes 255 and -0.2 becomes 0.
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

// Plain arithmetic without a colour profile: each ink and the black take away light in turn. With
// c 0.2 and k 0.5, red is 0.8 * 0.5 = 0.4.
color::Hsva cmyk(double c, double m, double y, double k) {
    return rgb((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
}

// The number of numeric operands picks the colour model; operands that are not numbers, such as a
// name, are passed over.
color::Hsva generic_color(std::span<const Obj> operands) {
    double v[4] = {};
    std::size_t n = 0;
    for (const Obj& o : operands) {
        const auto x = f32_number(o);
        if (!x) continue;
        if (n < 4) v[n] = *x;
        // Counts past four as well, so that five numbers end as black and are not taken for CMYK.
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
    std::array<double, 32> tints{};
    // At least one tint and at most what the array holds; operands beyond the inks are ignored.
    const std::size_t n = std::clamp<std::size_t>(inks, 1, tints.size());
    // A missing tint is full ink, as a bare "scn" with too few operands leaves it.
    for (std::size_t i = 0; i < n; ++i)
        tints[i] = i < operands.size() ? f32_number(operands[i]).value_or(1.0) : 1.0;
    return color_of(doc, std::span(tints.data(), n), cache);
}

// Runs the tint transform and reads its outputs in the alternate space. Too few outputs, or an
// alternate of any size but 1, 3 or 4, give black.
color::Hsva Sep::color_of(const Doc& doc, std::span<const double> tints, FunctionCache* cache) const {
    const auto v = eval_function(doc, tint_transform, tints, cache);
    if (!v) {
        // Without a usable transform the inks show as the gray of their total coverage.
        double total = 0;
        // Tints of 0.3 and 0.4 leave a gray of 0.3; a total past 1 is held to black by to_byte. A
        // NaN tint adds no ink, as it would otherwise spoil the whole sum.
        for (const double t : tints) total += std::isnan(t) ? 0.0 : t;
        return gray(1.0 - total);
    }
    switch (alt_components) {
        case 1: return v->empty() ? black() : gray((*v)[0]);
        case 3: return v->size() >= 3 ? rgb((*v)[0], (*v)[1], (*v)[2]) : black();
        case 4: return v->size() >= 4 ? cmyk((*v)[0], (*v)[1], (*v)[2], (*v)[3]) : black();
        default: return black();
    }
}

// Accepts the four-part arrays of Separation and DeviceN: family, ink names, alternate space, tint
// transform. Everything else gives nothing, as does a missing transform.
std::optional<Sep> spot_space(const Doc& doc, const Obj& cs) {
    if (!cs.is_array() || cs.size() < 4) return std::nullopt;
    Sep sep;
    if (cs.at(0).is_name("DeviceN")) {
        const std::size_t names = resolve_array(doc, cs.at(1)).size();
        // The upper bound matches the tint array in Sep::color and max_function_inputs; a change
        // to one has to be made to all three.
        if (names == 0 || names > 32) return std::nullopt;
        sep.inks = static_cast<std::uint32_t>(names);
    } else if (!cs.at(0).is_name("Separation")) {
        return std::nullopt;
    }
    sep.alt_components = sep_alt_components(doc, cs.at(2));
    sep.tint_transform = resolve_obj(doc, cs.at(3));
    if (!sep.tint_transform) return std::nullopt;
    return sep;
}

// How many values the tint transform's result is read as. Unknown spaces count as four here,
// whereas cs_components falls back to three.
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

// Works on the object as given, with three components as the fallback. G and CMYK are the short
// names inline images may use.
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

// The table may be a string or a stream. When a stream cannot be decoded, its bytes are taken as
// they stand.
std::optional<pdf_reader::Bytes> indexed_lookup(const Doc& doc, const Obj& obj) {
    const Obj r = resolve_obj(doc, obj);
    if (const auto s = r.string_bytes()) return pdf_reader::Bytes(s->begin(), s->end());
    if (r.is_stream()) {
        if (auto d = r.stream_data()) return d;
        return r.raw_stream_data();
    }
    return std::nullopt;
}

// Only a name that leads to a Separation or DeviceN space in the current resources gives a result.
// The device spaces and Pattern are ruled out before the lookup, so a resource entry under one of
// those names has no effect here.
std::optional<Sep> Interp::resolve_sep(const Obj& operand) const {
    const auto name = operand.name();
    if (!name) return std::nullopt;
    if (*name == "DeviceRGB" || *name == "DeviceCMYK" || *name == "DeviceGray" || *name == "Pattern")
        return std::nullopt;
    const Obj entry = in.resources.colorspaces.get(*name);
    if (!entry) return std::nullopt;
    return spot_space(in.doc, resolve_obj(in.doc, entry));
}

// ---- functions ----------------------------------------------------------------------

// A sampled (type 0) function as read from its stream.
struct FunctionCache::Sampled {
    bool type0 = false;  // FunctionType is 0 and the object a stream; otherwise nothing else is set
    bool ok = false;     // evaluable
    std::vector<double> domain;        // two per input, as given
    std::vector<std::uint64_t> sizes;  // one per input
    std::uint32_t bps = 0;
    // Two per output; their number decides how many outputs the function has.
    std::vector<double> range;
    std::vector<double> encode;  // two per input, defaults filled in
    std::vector<double> decode;  // two per output, the Range's where not given
    // Samples packed bit after bit, with no padding between them.
    pdf_reader::Bytes samples;
};

// A PostScript calculator (type 4) function, parsed once. A procedure is a Proc node followed by
// its body, so nested procedures are contiguous and need no tree.
struct FunctionCache::Calculator {
    enum class Kind : std::uint8_t { Number, Op, Proc };
    struct Node {
        Kind kind = Kind::Number;
        // Op: a CalcOp stored as its byte.
        std::uint8_t op = 0;
        std::uint32_t end = 0;  // Proc: the index past its body
        double value = 0;
    };
    bool type4 = false;
    // Set only when Domain and Range are usable and the whole program parsed; nodes may hold part
    // of a program otherwise.
    bool ok = false;
    std::vector<double> domain;
    std::vector<double> range;
    // The outer braces get no node. "{ dup 0.5 gt { pop 1 } if }" becomes dup, 0.5, gt, Proc, pop,
    // 1, if at indices 0 to 6, with the Proc at 3 having end 6.
    std::vector<Node> nodes;
};

namespace {

using Sampled = FunctionCache::Sampled;
using Calculator = FunctionCache::Calculator;

// The most inputs a function takes: a DeviceN space has at most this many colorants.
constexpr std::size_t max_function_inputs = 32;
// Interpolation touches 2^k corners for k fractional inputs; past this many the rest take the
// nearest sample instead.
constexpr std::size_t max_interpolated_inputs = 10;
// The calculator's operand stack, and the parsed program, are limited as untrusted input.
constexpr std::size_t max_calculator_stack = 100;
constexpr std::size_t max_calculator_nodes = 1u << 16;
// Also bounds how deep CalcRun::run calls itself.
constexpr std::size_t max_calculator_nesting = 100;

// True when a pair is NaN or runs backwards, for which std::clamp has no defined result. An empty
// list passes, and a last value without a partner is ignored.
bool domain_unusable(const std::vector<double>& d) {
    for (std::size_t i = 0; i + 1 < d.size(); i += 2)
        if (std::isnan(d[i]) || std::isnan(d[i + 1]) || d[i] > d[i + 1]) return true;
    return false;
}

bool is_function_type(const Obj& fn, std::int64_t type) {
    const Obj t = fn.get("FunctionType");
    return t.is_int() && t.int_value() == type;
}

// Falls back to the undecoded bytes, and to none at all, so callers need no failure case of their
// own.
pdf_reader::Bytes function_data(const Obj& fn) {
    auto data = fn.stream_data();
    if (!data) data = fn.raw_stream_data();
    return data ? std::move(*data) : pdf_reader::Bytes{};
}

// Each early return leaves ok false, and eval_sampled then gives nothing. type0 is set first, so a
// broken table can still be told from another type of function.
Sampled read_sampled(const Doc& doc, const Obj& fn) {
    Sampled s;
    if (!fn.is_stream() || !is_function_type(fn, 0)) return s;
    s.type0 = true;
    s.domain = floats_of(doc, fn.get("Domain"));
    const std::vector<double> size = floats_of(doc, fn.get("Size"));
    if (size.empty() || size.size() > max_function_inputs) return s;
    for (const double v : size) {
        s.sizes.push_back(numeric::saturating_cast<std::uint64_t>(v));
        // An axis needs two samples to have anything to interpolate between.
        if (s.sizes.back() < 2) return s;
    }
    const Obj bps = fn.get("BitsPerSample");
    if (!bps.is_int()) return s;
    // Only these widths are read. None is above 32, which read_bits depends on.
    switch (bps.int_value().value_or(0)) {
        case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32:
            s.bps = static_cast<std::uint32_t>(*bps.int_value());
            break;
        default: return s;
    }
    s.range = floats_of(doc, fn.get("Range"));
    if (s.range.size() / 2 == 0) return s;
    const std::vector<double> encode = floats_of(doc, fn.get("Encode"));
    // Defaults are filled in pair by pair, so an Encode that is too short still serves the inputs
    // it covers. The default pair spans the whole axis: 0 to 3 for a size of 4.
    for (std::size_t i = 0; i < s.sizes.size(); ++i) {
        const bool given = encode.size() >= 2 * i + 2;
        s.encode.push_back(given ? encode[2 * i] : 0.0);
        s.encode.push_back(given ? encode[2 * i + 1] : static_cast<double>(s.sizes[i] - 1));
    }
    const std::vector<double> decode = floats_of(doc, fn.get("Decode"));
    for (std::size_t j = 0; j + 1 < s.range.size(); j += 2) {
        const bool given = decode.size() >= j + 2;
        s.decode.push_back(given ? decode[j] : s.range[j]);
        s.decode.push_back(given ? decode[j + 1] : s.range[j + 1]);
    }
    s.samples = function_data(fn);
    // A table of one input may be shorter than its Size says; the samples it lacks read as 0.
    if (s.sizes.size() > 1) {
        // A grid of several inputs larger than its stream has bits is not a table at all.
        unsigned __int128 cells = 1;
        const unsigned __int128 bits = static_cast<unsigned __int128>(s.samples.size()) * 8;
        for (const std::uint64_t n : s.sizes) {
            cells *= n;
            // Tested after every factor, so the product stops growing as soon as it passes the
            // number of bits.
            if (cells > bits) return s;
        }
    }
    s.ok = true;
    return s;
}

// The `bps`-bit sample that starts at `bit`, most significant bit first; bits past the end read as 0.
std::uint64_t read_bits(const pdf_reader::Bytes& data, unsigned __int128 bit, std::uint32_t bps) {
    const unsigned __int128 total = static_cast<unsigned __int128>(data.size()) * 8;
    // Comes before the narrowing below: a bit position inside the data has a byte index that fits
    // std::size_t, a later one may not.
    if (bit >= total) return 0;
    const std::size_t first = static_cast<std::size_t>(bit / 8);
    const unsigned skip = static_cast<unsigned>(bit % 8);
    // Five bytes are enough for any sample: at most 7 bits skipped and 32 read. For 12 bits at bit
    // 12 of 12 34 56, first is 1 and skip 4; acc is 0x3456000000, shifted right by 24 it is
    // 0x3456, and the mask leaves 0x456.
    std::uint64_t acc = 0;
    for (std::size_t k = 0; k < 5; ++k) acc = (acc << 8) | (first + k < data.size() ? data[first + k] : 0);
    // acc holds 40 bits starting at byte `first`; the sample is at most 32 of them after `skip`.
    return (acc >> (40 - skip - bps)) & ((std::uint64_t{1} << bps) - 1);
}

// Interpolates linearly between the grid points around the input, over several inputs at once.
// Fewer inputs than axes give nothing; extra ones are ignored.
std::optional<std::vector<double>> eval_sampled(const Sampled& s, std::span<const double> x) {
    const std::size_t m = s.sizes.size();
    if (!s.ok || domain_unusable(s.domain) || x.size() < m) return std::nullopt;
    // Per input: the lower grid index, the fraction towards the next, and the step between them.
    struct Axis {
        std::uint64_t i0 = 0, step = 0;
        double f = 0;
    };
    std::array<Axis, max_function_inputs> axes{};
    std::array<std::size_t, max_interpolated_inputs> blended{};
    std::size_t k = 0;
    // The first input varies fastest. For sizes 3 and 4 the steps are 1 and 3, so lower indices 1
    // and 2 make base 1 + 2 * 3 = 7.
    unsigned __int128 base = 0, stride = 1;
    for (std::size_t i = 0; i < m; ++i) {
        const bool has_domain = s.domain.size() >= 2 * i + 2;
        const double lo = has_domain ? s.domain[2 * i] : 0.0;
        const double hi = has_domain ? s.domain[2 * i + 1] : 1.0;
        const double xi = has_domain ? std::clamp(x[i], lo, hi) : x[i];
        const double e0 = s.encode[2 * i], e1 = s.encode[2 * i + 1];
        const double last = static_cast<double>(s.sizes[i] - 1);
        // Maps the input from its domain to a grid position. With domain 0 to 1, Encode 0 to 3 and
        // input 0.4 it is 1.2: lower index 1, fraction 0.2. A domain of no width would divide by
        // zero, so it takes the first Encode value.
        double e = std::abs(hi - lo) < 1e-9 ? e0 : e0 + (e1 - e0) * (xi - lo) / (hi - lo);
        e = numeric::clamp_keep_nan(e, 0.0, last);
        Axis& a = axes[i];
        a.i0 = numeric::saturating_floor<std::uint64_t>(e);
        a.f = e - std::floor(e);
        if (std::isnan(a.f)) a.f = 0;
        if (a.i0 + 1 >= s.sizes[i]) a.f = 0;  // at the last sample there is nothing to blend towards
        // Once ten inputs are blended, a further one is rounded to the nearer sample. Adding one
        // to i0 stays on the axis, because the line above cleared the fraction at the last sample.
        if (a.f > 0 && k == max_interpolated_inputs) {
            if (a.f >= 0.5) ++a.i0;
            a.f = 0;
        }
        // Inputs that fall exactly on a sample are left out, which halves the corners to visit for
        // each of them.
        if (a.f > 0) blended[k++] = i;
        a.step = static_cast<std::uint64_t>(std::min<unsigned __int128>(stride, UINT64_MAX));
        base += stride * a.i0;
        stride *= s.sizes[i];
    }
    const std::size_t n = s.range.size() / 2;
    // The largest value a sample can hold, 255 for 8 bits. ldexp also covers 32 bits, where
    // shifting an int would overflow.
    const double max_sample = std::ldexp(1.0, static_cast<int>(s.bps)) - 1.0;
    // The samples are blended first; each output then maps through its Decode pair and is held
    // to its Range (a Decode wider than the Range gives values past it).
    std::vector<double> out(n, 0.0);
    // Bit b of corner chooses the upper or lower sample of the b-th blended input. With fractions
    // 0.25 and 0.5, corner 1 is upper in the first and lower in the second and weighs 0.25 * 0.5 =
    // 0.125; all weights add up to 1. With nothing to blend there is one corner of weight 1.
    for (std::uint32_t corner = 0; corner < (1u << k); ++corner) {
        double weight = 1;
        unsigned __int128 cell = base;
        for (std::size_t b = 0; b < k; ++b) {
            const Axis& a = axes[blended[b]];
            const bool upper = (corner >> b) & 1u;
            weight *= upper ? a.f : 1 - a.f;
            if (upper) cell += a.step;
        }
        for (std::size_t j = 0; j < n; ++j) {
            // The outputs of one grid point lie next to each other, so point number cell starts at
            // sample cell * n.
            const unsigned __int128 bit = static_cast<unsigned __int128>(s.bps) * (j + cell * n);
            out[j] += weight * static_cast<double>(read_bits(s.samples, bit, s.bps));
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        // A blended 8-bit value of 51 with a Decode of 0 to 1 gives 51 / 255 = 0.2.
        const double v = s.decode[2 * j] + (s.decode[2 * j + 1] - s.decode[2 * j]) * out[j] / max_sample;
        // The Range has not been checked for pairs that run backwards. min and max still have a
        // defined result for those, which std::clamp would not.
        out[j] = std::min(std::max(v, s.range[2 * j]), s.range[2 * j + 1]);
    }
    return out;
}

// ---- the calculator ----

enum class CalcOp : std::uint8_t {
    // True and False push a value, and If and IfElse are carried out by CalcRun::run; the others
    // work on the operand stack in CalcRun::apply.
    Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin, Sqrt, Sub,
    Truncate, And, Bitshift, Eq, False, Ge, Gt, Le, Lt, Ne, Not, Or, True, Xor, If, IfElse, Copy, Dup, Exch, Index,
    Pop, Roll
};

// Names are matched exactly, case included. A word not found here is tried as a number by the
// parser. The search runs only while parsing, not at each evaluation.
std::optional<CalcOp> calc_op(std::string_view w) {
    static constexpr std::pair<std::string_view, CalcOp> names[] = {
        {"abs", CalcOp::Abs}, {"add", CalcOp::Add}, {"atan", CalcOp::Atan}, {"ceiling", CalcOp::Ceiling},
        {"cos", CalcOp::Cos}, {"cvi", CalcOp::Cvi}, {"cvr", CalcOp::Cvr}, {"div", CalcOp::Div}, {"exp", CalcOp::Exp},
        {"floor", CalcOp::Floor}, {"idiv", CalcOp::Idiv}, {"ln", CalcOp::Ln}, {"log", CalcOp::Log},
        {"mod", CalcOp::Mod}, {"mul", CalcOp::Mul}, {"neg", CalcOp::Neg}, {"round", CalcOp::Round},
        {"sin", CalcOp::Sin}, {"sqrt", CalcOp::Sqrt}, {"sub", CalcOp::Sub}, {"truncate", CalcOp::Truncate},
        {"and", CalcOp::And}, {"bitshift", CalcOp::Bitshift}, {"eq", CalcOp::Eq}, {"false", CalcOp::False},
        {"ge", CalcOp::Ge}, {"gt", CalcOp::Gt}, {"le", CalcOp::Le}, {"lt", CalcOp::Lt}, {"ne", CalcOp::Ne},
        {"not", CalcOp::Not}, {"or", CalcOp::Or}, {"true", CalcOp::True}, {"xor", CalcOp::Xor}, {"if", CalcOp::If},
        {"ifelse", CalcOp::IfElse}, {"copy", CalcOp::Copy}, {"dup", CalcOp::Dup}, {"exch", CalcOp::Exch},
        {"index", CalcOp::Index}, {"pop", CalcOp::Pop}, {"roll", CalcOp::Roll},
    };
    for (const auto& [name, op] : names)
        if (name == w) return op;
    return std::nullopt;
}

// Characters such as "/" and "(" do not end a word, so a word holding one is neither operator nor
// number and fails the parse.
bool is_calc_delimiter(char c) {
    return c == '{' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' ||
           c == '%';
}

// The program text to nodes; false for anything that is not a well-formed program.
bool parse_calculator(std::string_view text, std::vector<Calculator::Node>& nodes) {
    std::vector<std::size_t> open;  // indices of the Proc nodes not yet closed
    // Set by the outer opening brace. That brace gets no Proc node, because run would then hold it
    // as a procedure nobody calls and report an error.
    bool started = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '%') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
            continue;
        }
        if (is_calc_delimiter(c)) {
            if (c == '{') {
                if (started) {
                    if (open.size() >= max_calculator_nesting || nodes.size() >= max_calculator_nodes) return false;
                    open.push_back(nodes.size());
                    // The end stays 0 until the matching brace is met and fills it in.
                    nodes.push_back({Calculator::Kind::Proc, 0, 0, 0});
                }
                started = true;
            } else if (c == '}') {
                if (!started) return false;
                // With no inner procedure open, this brace closes the program. A word or another
                // brace after it makes the whole program invalid.
                if (open.empty()) return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i) + 1, text.end(),
                                                     [](char t) { return is_calc_delimiter(t) && t != '{' && t != '}'; });
                // The body's nodes have all been added by now, so the current size is the index
                // just past them.
                nodes[open.back()].end = static_cast<std::uint32_t>(nodes.size());
                open.pop_back();
            }
            ++i;
            continue;
        }
        if (!started) return false;
        std::size_t j = i;
        while (j < text.size() && !is_calc_delimiter(text[j])) ++j;
        const std::string_view word = text.substr(i, j - i);
        i = j;
        if (nodes.size() >= max_calculator_nodes) return false;
        // Operators are tried first, and what is left must be a number.
        if (const auto op = calc_op(word)) {
            nodes.push_back({Calculator::Kind::Op, static_cast<std::uint8_t>(*op), 0, 0});
            continue;
        }
        const std::string digits(word);
        char* stop = nullptr;
        const double v = std::strtod(digits.c_str(), &stop);
        // The whole word must have been used, so "16#FF" is refused, and so are the infinities and
        // NaN that strtod would accept.
        if (stop != digits.c_str() + digits.size() || !std::isfinite(v)) return false;
        nodes.push_back({Calculator::Kind::Number, 0, 0, v});
    }
    return false;  // never closed
}

// Unlike for other types, both Domain and Range are needed here: they say how many values go onto
// the stack and how many are taken off it.
Calculator read_calculator(const Doc& doc, const Obj& fn) {
    Calculator c;
    if (!fn.is_stream() || !is_function_type(fn, 4)) return c;
    c.type4 = true;
    c.domain = floats_of(doc, fn.get("Domain"));
    c.range = floats_of(doc, fn.get("Range"));
    if (c.domain.size() < 2 || c.domain.size() / 2 > max_function_inputs || c.range.size() < 2) return c;
    const pdf_reader::Bytes data = function_data(fn);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    c.ok = parse_calculator(text, c.nodes);
    return c;
}

// A value on the calculator's stack: a number, or a boolean where `boolean` is set.
struct CalcValue {
    // A boolean is held as 1 or 0.
    double v = 0;
    bool boolean = false;
};

// Runs one evaluation of a parsed program on a stack of fixed size. After a failure the stack may
// have lost operands already, so the object is not to be used further.
class CalcRun {
public:
    explicit CalcRun(const std::vector<Calculator::Node>& nodes) : nodes_(nodes) {}

    bool push(double v, bool boolean = false) {
        if (size_ >= max_calculator_stack) return false;
        stack_[size_++] = {v, boolean};
        return true;
    }
    // The deepest value comes first. The view shows the stack as it is now and has to be fetched
    // again after a push or a run.
    std::span<const CalcValue> stack() const { return {stack_.data(), size_}; }

    // Runs nodes [begin, end); false on any error. Procedures only run through if/ifelse, whose
    // nesting the parser bounds, so the recursion is bounded too.
    bool run(std::size_t begin, std::size_t end) {
        std::array<std::pair<std::size_t, std::size_t>, 2> procs{};  // the last two procedures met
        // How many procedures stand directly before the current node. A number sets it back to
        // zero and another operator fails, so a procedure has to be followed by its if or ifelse
        // at once.
        std::size_t held = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const Calculator::Node& node = nodes_[i];
            if (node.kind == Calculator::Kind::Number) {
                if (!push(node.value)) return false;
                held = 0;
            } else if (node.kind == Calculator::Kind::Proc) {
                procs[0] = procs[1];
                procs[1] = {i + 1, node.end};
                held = std::min<std::size_t>(held + 1, 2);
                // Passes over the body without running it: the loop's own increment then lands on
                // end.
                i = node.end - 1;
            } else {
                const auto op = static_cast<CalcOp>(node.op);
                if (op == CalcOp::If || op == CalcOp::IfElse) {
                    const std::size_t want = op == CalcOp::If ? 1 : 2;
                    // The condition must be a real boolean; a number, even 0 or 1, is an error.
                    if (held < want || size_ == 0 || !stack_[size_ - 1].boolean) return false;
                    const bool cond = stack_[--size_].v != 0;
                    // The newest procedure is in procs[1]. For ifelse the one written first,
                    // procs[0], is the true branch; for if a false condition gives an empty
                    // stretch, which runs nothing.
                    const auto [b, e] = op == CalcOp::If ? (cond ? procs[1] : std::pair<std::size_t, std::size_t>{0, 0})
                                                         : (cond ? procs[0] : procs[1]);
                    held = 0;
                    if (b < e && !run(b, e)) return false;
                } else {
                    if (held != 0 || !apply(op)) return false;
                }
            }
        }
        // A procedure left over at the end had no operator to use it, which counts as an error.
        return held == 0;
    }

private:
    bool need(std::size_t n) const { return size_ >= n; }
    // Callers check need first, since nothing here tests the depth. top(1) is the value below the
    // top.
    CalcValue& top(std::size_t from_top = 0) { return stack_[size_ - 1 - from_top]; }

    // Each operator checks the number and kind of its operands and returns false when they do not
    // fit. Results that are not numbers, such as the root of -1, are let through and replaced at
    // the end by eval_calculator.
    bool apply(CalcOp op) {
        // Degrees in a radian: the calculator's angles are in degrees, those of the C++ functions
        // in radians.
        constexpr double deg = 180.0 / 3.14159265358979323846;
        auto unary = [&](auto f) {
            if (!need(1) || top().boolean) return false;
            top().v = f(top().v);
            return true;
        };
        // The top is the second operand, so "7 2 sub" gives 5. The result takes the place of the
        // first.
        auto binary = [&](auto f) {
            if (!need(2) || top().boolean || top(1).boolean) return false;
            const double b = top().v;
            --size_;
            top().v = f(top().v, b);
            return true;
        };
        // Both operands have to be of the same kind, and the result is always a boolean.
        auto compare = [&](auto f) {
            if (!need(2) || top().boolean != top(1).boolean) return false;
            const double b = top().v;
            --size_;
            top() = {f(top().v, b) ? 1.0 : 0.0, true};
            return true;
        };
        // Whole numbers below 9.0e15 lie under 2^53, so they convert to a 64-bit integer and back
        // without loss. NaN fails the first comparison and infinity the second.
        auto integral = [](double v) { return v == std::trunc(v) && std::abs(v) < 9.0e15; };
        switch (op) {
            case CalcOp::Abs: return unary([](double a) { return std::abs(a); });
            case CalcOp::Add: return binary([](double a, double b) { return a + b; });
            case CalcOp::Atan:
                return binary([&](double a, double b) {
                    // atan2 gives -180 to 180 degrees, while the calculator wants 0 to 360: "-1 0
                    // atan" is -90 here and becomes 270.
                    const double d = std::atan2(a, b) * deg;
                    return d < 0 ? d + 360.0 : d;
                });
            case CalcOp::Ceiling: return unary([](double a) { return std::ceil(a); });
            case CalcOp::Cos: return unary([&](double a) { return std::cos(a / deg); });
            case CalcOp::Cvi: case CalcOp::Truncate: return unary([](double a) { return std::trunc(a); });
            // Every number is a double already, so only the check for an operand is left to do.
            case CalcOp::Cvr: return unary([](double a) { return a; });
            case CalcOp::Div:
                // A zero divisor ends the evaluation instead of sending an infinity on through the
                // program.
                if (need(1) && top().v == 0) return false;
                return binary([](double a, double b) { return a / b; });
            case CalcOp::Exp: return binary([](double a, double b) { return std::pow(a, b); });
            case CalcOp::Floor: return unary([](double a) { return std::floor(a); });
            case CalcOp::Idiv: case CalcOp::Mod:
                // Integer division by zero is undefined in C++, hence the check before it. Both
                // results follow truncation towards zero: -5 and 2 give -2 for idiv and -1 for
                // mod.
                if (!need(2) || !integral(top().v) || !integral(top(1).v) || top().v == 0) return false;
                return binary([op](double a, double b) {
                    const auto x = static_cast<std::int64_t>(a), y = static_cast<std::int64_t>(b);
                    return static_cast<double>(op == CalcOp::Idiv ? x / y : x % y);
                });
            case CalcOp::Ln: return unary([](double a) { return std::log(a); });
            case CalcOp::Log: return unary([](double a) { return std::log10(a); });
            case CalcOp::Mul: return binary([](double a, double b) { return a * b; });
            case CalcOp::Neg: return unary([](double a) { return -a; });
            // Halves go up, also below zero: 6.5 gives 7 and -6.5 gives -6. std::round would make
            // the latter -7.
            case CalcOp::Round: return unary([](double a) { return std::floor(a + 0.5); });
            case CalcOp::Sin: return unary([&](double a) { return std::sin(a / deg); });
            case CalcOp::Sqrt: return unary([](double a) { return std::sqrt(a); });
            case CalcOp::Sub: return binary([](double a, double b) { return a - b; });
            // Two booleans are combined logically and two whole numbers bit by bit, so 6 and 3
            // give 2; a mixture fails. As booleans are 1 or 0, the same bit operations serve both.
            case CalcOp::And: case CalcOp::Or: case CalcOp::Xor: {
                if (!need(2) || top().boolean != top(1).boolean) return false;
                const bool boolean = top().boolean;
                if (!boolean && (!integral(top().v) || !integral(top(1).v))) return false;
                const auto b = static_cast<std::int64_t>(top().v);
                --size_;
                const auto a = static_cast<std::int64_t>(top().v);
                const std::int64_t r = op == CalcOp::And ? (a & b) : op == CalcOp::Or ? (a | b) : (a ^ b);
                top() = {static_cast<double>(r), boolean};
                return true;
            }
            case CalcOp::Bitshift: {
                if (!need(2) || !integral(top().v) || !integral(top(1).v) || top().boolean || top(1).boolean) return false;
                const auto shift = static_cast<std::int64_t>(top().v);
                --size_;
                const auto a = static_cast<std::int32_t>(static_cast<std::int64_t>(top().v));
                // Unsigned, so that a shift to the right brings in zeros and not copies of the
                // sign bit.
                const auto u = static_cast<std::uint32_t>(a);
                std::uint32_t r = 0;
                // A positive count shifts left and a negative one right: "7 3 bitshift" is 56 and
                // "142 -3 bitshift" is 17. Counts of 32 or more are undefined for a C++ shift and
                // leave 0.
                if (shift > -32 && shift < 32) r = shift >= 0 ? u << shift : u >> -shift;
                top().v = static_cast<double>(static_cast<std::int32_t>(r));
                return true;
            }
            case CalcOp::Eq: return compare([](double a, double b) { return a == b; });
            case CalcOp::Ne: return compare([](double a, double b) { return a != b; });
            case CalcOp::Ge: return compare([](double a, double b) { return a >= b; });
            case CalcOp::Gt: return compare([](double a, double b) { return a > b; });
            case CalcOp::Le: return compare([](double a, double b) { return a <= b; });
            case CalcOp::Lt: return compare([](double a, double b) { return a < b; });
            case CalcOp::Not:
                if (!need(1)) return false;
                // A boolean is flipped, while a whole number has all its bits inverted, so 52
                // becomes -53.
                if (top().boolean) top().v = top().v != 0 ? 0.0 : 1.0;
                else if (integral(top().v)) top().v = static_cast<double>(~static_cast<std::int64_t>(top().v));
                else return false;
                return true;
            case CalcOp::True: return push(1.0, true);
            case CalcOp::False: return push(0.0, true);
            // Takes n off the stack and repeats the n values below it: "1 2 3 2 copy" leaves 1 2 3
            // 2 3.
            case CalcOp::Copy: {
                if (!need(1) || top().boolean || !integral(top().v)) return false;
                const double n = top().v;
                --size_;
                // Checked while n is still a double, because converting a negative one to an
                // unsigned size is undefined.
                if (n < 0 || n > static_cast<double>(size_) || size_ + static_cast<std::size_t>(n) > max_calculator_stack)
                    return false;
                const std::size_t count = static_cast<std::size_t>(n);
                for (std::size_t k = 0; k < count; ++k) stack_[size_ + k] = stack_[size_ - count + k];
                size_ += count;
                return true;
            }
            case CalcOp::Dup:
                if (!need(1)) return false;
                return push(top().v, top().boolean);
            case CalcOp::Exch:
                if (!need(2)) return false;
                std::swap(top(), top(1));
                return true;
            // Positions are counted once n itself is gone, with 0 as the top: "5 6 7 1 index"
            // pushes 6. The push reuses the slot that n had.
            case CalcOp::Index: {
                if (!need(1) || top().boolean || !integral(top().v)) return false;
                const double n = top().v;
                --size_;
                if (n < 0 || n >= static_cast<double>(size_)) return false;
                const CalcValue v = top(static_cast<std::size_t>(n));
                return push(v.v, v.boolean);
            }
            case CalcOp::Pop:
                if (!need(1)) return false;
                --size_;
                return true;
            // Turns the top n values by j places, upwards when j is positive: "1 2 3 3 1 roll"
            // leaves 3 1 2.
            case CalcOp::Roll: {
                if (!need(2) || top().boolean || top(1).boolean || !integral(top().v) || !integral(top(1).v)) return false;
                const auto j = static_cast<std::int64_t>(top().v);
                const double n = top(1).v;
                size_ -= 2;
                if (n < 0 || n > static_cast<double>(size_)) return false;
                const auto count = static_cast<std::int64_t>(n);
                // Has to come before the remainder below, which would divide by zero.
                if (count == 0) return true;
                // Brings any j, negative ones too, into 0 to count - 1. For three values, j of -1
                // becomes 2, and 1 2 3 turns into 2 3 1.
                const std::int64_t shift = ((j % count) + count) % count;
                CalcValue* first = stack_.data() + size_ - count;
                std::rotate(first, first + (count - shift), first + count);
                return true;
            }
            case CalcOp::If: case CalcOp::IfElse: return false;  // handled by `run`
        }
        return false;
    }

    // A reference, so the nodes have to outlive the run.
    const std::vector<Calculator::Node>& nodes_;
    std::array<CalcValue, max_calculator_stack> stack_{};
    std::size_t size_ = 0;
};

// Pushes the inputs, runs the program and takes the outputs from the top of the stack. The Range
// is checked like the Domain because both are used with std::clamp.
std::optional<std::vector<double>> eval_calculator(const Calculator& c, std::span<const double> x) {
    const std::size_t m = c.domain.size() / 2;
    if (!c.ok || domain_unusable(c.domain) || domain_unusable(c.range) || x.size() < m) return std::nullopt;
    CalcRun run(c.nodes);
    for (std::size_t i = 0; i < m; ++i) {
        // std::clamp would hand a NaN on, so it is replaced by the low end of the domain.
        const double v = std::isnan(x[i]) ? c.domain[2 * i] : std::clamp(x[i], c.domain[2 * i], c.domain[2 * i + 1]);
        // The result needs no check: read_calculator allows at most 32 inputs, and the empty stack
        // holds 100 values.
        run.push(v);
    }
    if (!run.run(0, c.nodes.size())) return std::nullopt;
    const std::size_t n = c.range.size() / 2;
    const auto stack = run.stack();
    if (stack.size() < n) return std::nullopt;
    std::vector<double> out(n);
    for (std::size_t j = 0; j < n; ++j) {
        // Values below the last n are ignored. With 9, 0.2, 0.7 on the stack and two outputs, the
        // result is 0.2 and 0.7.
        const double v = stack[stack.size() - n + j].v;
        out[j] = std::isnan(v) ? c.range[2 * j] : std::clamp(v, c.range[2 * j], c.range[2 * j + 1]);
    }
    return out;
}

}  // namespace

FunctionCache::FunctionCache() = default;
FunctionCache::~FunctionCache() = default;
FunctionCache::FunctionCache(FunctionCache&&) noexcept = default;
FunctionCache& FunctionCache::operator=(FunctionCache&&) noexcept = default;

namespace {

// A function read once per run, kept by its object; one without an object number is read anew.
template <typename T, typename Map, typename Read>
std::shared_ptr<const T> read_once(Map& map, const Doc& doc, const Obj& fn, Read read) {
    const ObjId id = fn.id();
    if (id.num <= 0) return std::make_shared<const T>(read(doc, fn));
    // Object numbers are unique within one document only, so a cache must not be shared between
    // documents. A function that could not be read is kept too, with ok false, and is not parsed
    // again.
    auto& slot = map[id];
    if (!slot) slot = std::make_shared<const T>(read(doc, fn));
    return slot;
}

}  // namespace

std::shared_ptr<const FunctionCache::Sampled> FunctionCache::sampled(const Doc& doc, const Obj& fn) {
    return read_once<Sampled>(sampled_, doc, fn, read_sampled);
}

std::shared_ptr<const FunctionCache::Calculator> FunctionCache::calculator(const Doc& doc, const Obj& fn) {
    return read_once<Calculator>(calculators_, doc, fn, read_calculator);
}

namespace {

using Outputs = std::optional<std::vector<double>>;

// Sampled and calculator functions of any number of inputs: their outputs (which may be
// nothing); nothing at all for other types, which the caller evaluates.
std::optional<Outputs> eval_many(const Doc& doc, const Obj& fn, std::span<const double> x, FunctionCache* cache) {
    if (!fn.is_stream()) return std::nullopt;
    // The outer optional is filled even when the evaluation gives nothing, so that callers can
    // tell a failed function of this type from a type not handled here.
    if (is_function_type(fn, 0))
        return std::optional<Outputs>(std::in_place, cache ? eval_sampled(*cache->sampled(doc, fn), x) : eval_sampled(read_sampled(doc, fn), x));
    if (is_function_type(fn, 4))
        return std::optional<Outputs>(std::in_place, cache ? eval_calculator(*cache->calculator(doc, fn), x)
                             : eval_calculator(read_calculator(doc, fn), x));
    return std::nullopt;
}

}  // namespace

// Evaluates a function for one input, calling itself for the parts of a stitching (type 3)
// function. The function object must be resolved already; a reference gives nothing.
std::optional<std::vector<double>> eval_function_d(const Doc& doc, const Obj& fn, std::uint32_t depth, double x,
                                                   FunctionCache* cache) {
    // Stitching functions may contain one another or even themselves, so the depth has to be
    // limited.
    if (depth > max_function_depth) return std::nullopt;
    if (fn.is_ref() || !(fn.is_dict() || fn.is_stream())) return std::nullopt;
    if (auto many = eval_many(doc, fn, std::span(&x, 1), cache)) return std::move(*many);
    const Obj type = fn.get("FunctionType");
    if (!type.is_int()) return std::nullopt;
    const std::vector<double> domain = floats_of(doc, fn.get("Domain"));
    // Checked before the clamp below, which needs its bounds in order.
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
            // The shorter of C0 and C1 decides the number of outputs. With the defaults 0 and 1,
            // an N of 2 and x of 0.5, the result is 0.25.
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
            // Finds the part with bounds[k - 1] <= x < bounds[k]; a value equal to a bound belongs
            // to the part after it. A NaN is less than nothing and would run through to the last
            // part, so it stays at the first.
            if (!std::isnan(x))
                while (k < bounds.size() && !(x < bounds[k])) ++k;
            const double lo = k == 0 ? d0 : bounds[k - 1];
            const double hi = k == bounds.size() ? d1 : bounds[k];
            const double e0 = 2 * k < encode.size() ? encode[2 * k] : 0.0;
            const double e1 = 2 * k + 1 < encode.size() ? encode[2 * k + 1] : 1.0;
            // Maps x from its part of the domain to that part's Encode pair. With a bound at 0.5
            // in a domain of 0 to 1 and a second pair of 1 0, x of 0.75 gives 1 - 0.25 / 0.5 =
            // 0.5. A part of no width takes the pair's first value.
            const double t = std::abs(hi - lo) < 1e-9 ? e0 : e0 + (e1 - e0) * (x - lo) / (hi - lo);
            // There may be more bounds than functions to go with them, so k is checked before it
            // is used as an index.
            if (k >= functions.size()) return std::nullopt;
            const Obj sub = resolve_obj(doc, functions.at(k));
            if (!sub) return std::nullopt;
            return eval_function_d(doc, sub, depth + 1, t, cache);
        }
        default: return std::nullopt;
    }
}

// Sampled and calculator functions receive all the inputs; the other types take one, and only x[0]
// reaches them.
std::optional<std::vector<double>> eval_function(const Doc& doc, const Obj& fn, std::span<const double> x,
                                                 FunctionCache* cache) {
    if (x.empty() || fn.is_ref() || !(fn.is_dict() || fn.is_stream())) return std::nullopt;
    if (auto many = eval_many(doc, fn, x, cache)) return std::move(*many);
    return eval_function_d(doc, fn, 0, x[0], cache);
}

namespace {

// The number of values picks the colour model, as in generic_color, but any other count gives
// nothing in place of black, so the caller can give up.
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

// Reads the two end colours out of the dictionaries without evaluating anything. Only types 2 and
// 3 have them to read; other types give nothing.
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
            // A stitching function starts with the C0 of its first part and ends with the C1 of
            // its last; the parts between are not looked at.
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
