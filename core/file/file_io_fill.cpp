// JSON records of colours, points and fills.
#include "file/file_io.h"
#include "file/file_io_codec.h"

#include <fmt/format.h>

namespace file_io {
namespace {

using json::Record;

// Turns colours, points, gradient stops and fills into JSON and back. Plain records are described
// by a table of type name, fields and a count, which the shared record codec follows. Hand-written
// codecs cover what a table cannot express: a gradient's geometry as a two-value array, a capped
// list of stops, and a fill as an object whose single key names its variant. Reading a fill picks
// the variant by that key and hands the value to the colour codec or to the matching gradient
// record. Failures travel up as false, with the error kept in the reader.
constexpr Record<color::Hsva> kHsva{"struct Hsva", json::kFieldsOf<color::Hsva>, 4};
// The closing number is how far the array form must run: for a point, both of its values.
constexpr Record<geom::Point> kPoint{"struct Point", json::kFieldsOf<geom::Point>, 2};
constexpr Record<document::GradStop> kGradStop{"struct GradStop", json::kFieldsOf<document::GradStop>, 2};

// The position in this list is the case number in the fill's read, so reordering it changes which
// type a name reads as. The fill's write spells the names out itself, so a renamed variant must be
// changed there too.
constexpr std::string_view kFillVariants[] = {"Solid", "Linear", "Radial"};

// A gradient's geometry is a list of exactly two values: [start, end] for a linear one,
// [centre, radius] for a radial one.
template <class G, class A, class B, A G::*First, B G::*Second>
struct PairCodec {
    // Elements are read straight into g, so after a failure on the second one g already holds the
    // new first value. Callers go by the result.
    static bool read(json::Reader& r, G& g) {
        if (!r.begin_array("a sequence")) return false;
        std::size_t n = 0;
        while (r.next_element()) {
            // A third element fails before it is read, so the count reported is 3 however long the
            // array is.
            if (n == 2) return json::fail_count(r, r.offset(), 3, 2);
            const bool ok = n == 0 ? json::Codec<A>::read(r, g.*First)
                                   : json::Codec<B>::read(r, g.*Second);
            if (!ok) return false;
            ++n;
        }
        // next_element() returns false both at the closing bracket and on a fault. Asking ok()
        // first keeps a syntax error from being reported as a wrong count.
        if (!r.ok()) return false;
        // Only short arrays get here: [] gives n = 0, and a lone start point gives n = 1.
        if (n != 2) return json::fail_count(r, r.mark(), n, 2);
        return true;
    }
    static void write(json::Writer& w, const G& g) {
        w.begin_array();
        json::Codec<A>::write(w, g.*First);
        json::Codec<B>::write(w, g.*Second);
        w.end_array();
    }
};

}  // namespace
}  // namespace file_io

bool json::Codec<document::LinearGeom>::read(json::Reader& r, document::LinearGeom& out) {
    return file_io::PairCodec<document::LinearGeom, geom::Point, geom::Point, &document::LinearGeom::start,
                              &document::LinearGeom::end>::read(r, out);
}
void json::Codec<document::LinearGeom>::write(json::Writer& w, const document::LinearGeom& in) {
    file_io::PairCodec<document::LinearGeom, geom::Point, geom::Point, &document::LinearGeom::start,
                       &document::LinearGeom::end>::write(w, in);
}
bool json::Codec<document::RadialGeom>::read(json::Reader& r, document::RadialGeom& out) {
    return file_io::PairCodec<document::RadialGeom, geom::Point, double, &document::RadialGeom::center,
                              &document::RadialGeom::radius>::read(r, out);
}
void json::Codec<document::RadialGeom>::write(json::Writer& w, const document::RadialGeom& in) {
    file_io::PairCodec<document::RadialGeom, geom::Point, double, &document::RadialGeom::center,
                       &document::RadialGeom::radius>::write(w, in);
}

namespace file_io {
namespace {

using Linear = document::FillStyle::Linear;
using Radial = document::FillStyle::Radial;

// The array form must give "geom" too, as null at least.
constexpr Record<Linear> kLinear{"struct variant FillStyle::Linear", json::kFieldsOf<Linear>, 4};
constexpr Record<Radial> kRadial{"struct variant FillStyle::Radial", json::kFieldsOf<Radial>, 4};

// The match is exact, including case: "Linear" gives 1. An unknown name gives 3, the size of the
// list, which callers take as not found.
std::size_t variant_index(std::string_view name) {
    std::size_t i = 0;
    while (i < std::size(kFillVariants) && kFillVariants[i] != name) ++i;
    return i;
}

}  // namespace
}  // namespace file_io


PAGERA_RECORD_CODEC(color::Hsva, file_io::kHsva)
PAGERA_RECORD_CODEC(geom::Point, file_io::kPoint)
PAGERA_RECORD_CODEC(document::GradStop, file_io::kGradStop)
PAGERA_RECORD_CODEC(document::FillStyle::Linear, file_io::kLinear)
PAGERA_RECORD_CODEC(document::FillStyle::Radial, file_io::kRadial)


bool json::Codec<document::MidStops>::read(json::Reader& r, document::MidStops& out) {
    // A reused target must not keep its old stops, since the loop below only adds.
    out.clear();
    if (!r.begin_array("a sequence")) return false;
    while (r.next_element()) {
        document::GradStop stop;
        if (!json::Codec<document::GradStop>::read(r, stop)) return false;
        // Stops after the eighth must still be valid, but are dropped.
        if (!out.full()) out.insert(stop);
    }
    return r.ok();
}

void json::Codec<document::MidStops>::write(json::Writer& w, const document::MidStops& in) {
    w.begin_array();
    for (const document::GradStop& s : in) json::Codec<document::GradStop>::write(w, s);
    w.end_array();
}

bool json::Codec<document::FillStyle>::read(json::Reader& r, document::FillStyle& out) {
    using file_io::kFillVariants;
    // Kind and offset are taken before anything is consumed, so that an error about a bare name
    // can point at where the string starts.
    const json::Kind kind = r.peek();
    const std::size_t start = r.offset();
    if (kind == json::Kind::String) {
        // Every variant carries data, so a bare name never reads.
        std::string_view name;
        if (!r.read_string_view(name)) return false;
        const std::size_t i = file_io::variant_index(name);
        // An unknown name and a known one without its data are different errors: "Foo" is an
        // unknown variant, while "Solid" is a known one in the wrong form.
        if (i == std::size(kFillVariants))
            return json::fail_unknown_variant(r, start, name, kFillVariants);
        return r.fail_at(start, i == 0 ? "invalid type: unit variant, expected newtype variant"
                                       : "invalid type: unit variant, expected struct variant");
    }
    if (kind != json::Kind::Object) return r.fail_type("enum FillStyle");
    if (!r.begin_object("enum FillStyle")) return false;
    std::string_view name;
    // No key means either an empty object or a fault already recorded. When ok() is false the &&
    // stops there, so the earlier error is kept and only {} is reported as lacking a variant.
    if (!r.next_key(name)) return r.ok() && r.fail_at(r.mark(), "expected variant identifier");
    switch (file_io::variant_index(name)) {
        case 0: {
            // Each case reads into a local and assigns out only once the whole value has been
            // read.
            document::FillStyle::Solid s;
            if (!json::Codec<color::Hsva>::read(r, s.color)) return false;
            out = document::FillStyle(s);
            break;
        }
        case 1: {
            document::FillStyle::Linear l;
            if (!json::read_record(r, file_io::kLinear, l)) return false;
            out = document::FillStyle(std::move(l));
            break;
        }
        case 2: {
            document::FillStyle::Radial g;
            if (!json::read_record(r, file_io::kRadial, g)) return false;
            out = document::FillStyle(std::move(g));
            break;
        }
        default: return json::fail_unknown_variant(r, r.mark(), name, kFillVariants);
    }
    // A second key is refused, so {"Solid": ..., "Linear": ...} fails. By then out already holds
    // the first variant, so its content counts only when the result is true.
    if (r.next_key(name)) return json::fail_length(r, r.mark(), 2, "map with a single key");
    return r.ok();
}

void json::Codec<document::FillStyle>::write(json::Writer& w, const document::FillStyle& in) {
    w.begin_object();
    std::visit(
        [&](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            // The branch is chosen at compile time by the held type. The last one takes whatever
            // is neither Solid nor Linear, so a new variant needs a branch of its own before it.
            if constexpr (std::is_same_v<T, document::FillStyle::Solid>) {
                w.key("Solid");
                json::Codec<color::Hsva>::write(w, f.color);
            } else if constexpr (std::is_same_v<T, document::FillStyle::Linear>) {
                w.key("Linear");
                json::write_record(w, file_io::kLinear, f);
            } else {
                w.key("Radial");
                json::write_record(w, file_io::kRadial, f);
            }
        },
        in.kind);
    w.end_object();
}
