// JSON records of page objects: paths with their shapes and shadows, brushes, point text,
// paragraph frames, tables, groups and images, and the saved object that names their kind.
#include "file/file_io.h"
#include "file/file_io_codec.h"

#include <array>

namespace file_io {
namespace {

using json::Record;
using namespace document;

// Turns page objects and the parts they are made of into JSON and back. Field tables serve the
// plain records. Hand-written codecs serve the transform, the records that need special values for
// absent keys, and the variants, which are saved under their name. An object is read by finding
// its kind's name, reading the record of that kind into a fresh value, moving it into the object
// and then closing the variant; writing goes the other way from the alternative held. The name
// lists, the index tests and the order of the alternatives must therefore agree.
constexpr Record<Anchor> kAnchor{"struct Anchor", json::kFieldsOf<Anchor>, 3};
constexpr Record<LiveShape> kLiveShape{"struct LiveShape", json::kFieldsOf<LiveShape>, 9};
constexpr Record<Shadow> kShadow{"struct Shadow", json::kFieldsOf<Shadow>, 4};
// Every value of the array form, since the last one, "seq", is required.
constexpr Record<VectorPath> kVectorPath{"struct VectorPath", json::kFieldsOf<VectorPath>, 25};
constexpr Record<brush::Spray> kSpray{"struct variant BrushKind::Spray", json::kFieldsOf<brush::Spray>, 3};
constexpr Record<brush::BrushDef> kBrushDef{"struct BrushDef", json::kFieldsOf<brush::BrushDef>, 5};

constexpr Record<FrameBorder> kFrameBorder{"struct FrameBorder", json::kFieldsOf<FrameBorder>, 1};
constexpr Record<FrameKind::Box> kBox{"struct variant FrameKind::Box", json::kFieldsOf<FrameKind::Box>, 1};
constexpr Record<FrameKind::Page> kPageKind{"struct variant FrameKind::Page", json::kFieldsOf<FrameKind::Page>, 1};
constexpr Record<FrameKind::Shape> kShape{"struct variant FrameKind::Shape", json::kFieldsOf<FrameKind::Shape>, 1};
constexpr Record<TextFrame> kTextFrame{"struct TextFrame", json::kFieldsOf<TextFrame>, 1};
constexpr Record<TocLevel> kTocLevel{"struct TocLevel", json::kFieldsOf<TocLevel>, 2};
constexpr Record<TocConfig> kTocConfig{"struct TocConfig", json::kFieldsOf<TocConfig>, 1};
// "path" has no value of its own for an absent key: the array form gives all seven.
constexpr Record<TextObject> kTextObject{"struct TextObject", json::kFieldsOf<TextObject>, 7};
constexpr Record<ParagraphText> kParagraphText{"struct ParagraphText", json::kFieldsOf<ParagraphText>, 7};
constexpr Record<TableCell> kTableCell{"struct TableCell", json::kFieldsOf<TableCell>, 1};
constexpr Record<TableObject> kTableObject{"struct TableObject", json::kFieldsOf<TableObject>, 14};

constexpr Record<ImageDto> kImageDto{"struct ImageDto", json::kFieldsOf<ImageDto>, 8};
// "clip" must be given in the array form, as null at least: "seq" comes last.
constexpr Record<GroupDto> kGroupDto{"struct GroupDto", json::kFieldsOf<GroupDto>, 9};

constexpr json::EnumNames kLiveShapeKind{"enum LiveShapeKind", kLiveShapeKindNames};
constexpr json::EnumNames kFrameRole{"enum FrameRole", kFrameRoleNames};

// The kind's read takes position 0 as Calligraphic and the other as Spray. Its write does not use
// this list but repeats the names.
constexpr std::string_view kBrushKindNames[] = {"Calligraphic", "Spray"};
// The order is shared by the switch in the object's read and by the alternatives of
// ObjectDto::kind, whose index picks the name on writing. Position 2, for example, is written as
// "Image" and read back as an ImageDto; moving an entry here alone would save objects under
// another kind's name.
constexpr std::string_view kObjectKindNames[] = {"Path", "Text", "Image", "Paragraph", "Group", "Table"};

// Writes {"Name": value}.
template <class F>
void write_variant(json::Writer& w, std::string_view name, F&& value) {
    // The callback must write exactly one value, because it runs between the key and the closing
    // brace.
    w.begin_object();
    w.key(name);
    value();
    w.end_object();
}

}  // namespace
}  // namespace file_io

PAGERA_ENUM_CODEC(document::LiveShapeKind, file_io::kLiveShapeKind)
PAGERA_ENUM_CODEC(document::FrameRole, file_io::kFrameRole)
PAGERA_RECORD_CODEC(document::Anchor, file_io::kAnchor)
PAGERA_RECORD_CODEC(document::LiveShape, file_io::kLiveShape)
PAGERA_RECORD_CODEC(document::Shadow, file_io::kShadow)
PAGERA_RECORD_CODEC(document::VectorPath, file_io::kVectorPath)
PAGERA_RECORD_CODEC(document::FrameBorder, file_io::kFrameBorder)
PAGERA_RECORD_CODEC(document::FrameKind::Box, file_io::kBox)
PAGERA_RECORD_CODEC(document::FrameKind::Page, file_io::kPageKind)
PAGERA_RECORD_CODEC(document::FrameKind::Shape, file_io::kShape)
PAGERA_RECORD_CODEC(brush::Spray, file_io::kSpray)
PAGERA_RECORD_CODEC(document::TocLevel, file_io::kTocLevel)
PAGERA_RECORD_CODEC(document::TocConfig, file_io::kTocConfig)
PAGERA_RECORD_CODEC(document::TextObject, file_io::kTextObject)
PAGERA_RECORD_CODEC(document::ParagraphText, file_io::kParagraphText)
PAGERA_RECORD_CODEC(document::TableCell, file_io::kTableCell)
PAGERA_RECORD_CODEC(document::TableObject, file_io::kTableObject)
PAGERA_RECORD_CODEC(file_io::ImageDto, file_io::kImageDto)

// ---- Transform ----------------------------------------------------------------------------------

bool json::Codec<geom::Affine>::read(json::Reader& r, geom::Affine& out) {
    // The six numbers go into a local array first, so a failed read leaves out as it was.
    std::array<double, 6> v{};
    if (!json::Codec<std::array<double, 6>>::read(r, v)) return false;
    // The order a to f is the file's order and must stay the same as in the write below.
    out = geom::Affine{v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

void json::Codec<geom::Affine>::write(json::Writer& w, const geom::Affine& in) {
    json::Codec<std::array<double, 6>>::write(w, {in.a, in.b, in.c, in.d, in.e, in.f});
}

// ---- Records whose absent values differ from the model's defaults -------------------------------

bool json::Codec<brush::BrushDef>::read(json::Reader& r, brush::BrushDef& out) {
    // The reset comes first so that nothing of a reused target survives in keys the record leaves
    // out. The value set next must stand between the reset and the read: earlier it would be
    // wiped, later it would override what the file says.
    out = brush::BrushDef{};
    out.saved = true;  // a brush without "saved" is listed
    return json::read_record(r, file_io::kBrushDef, out);
}

void json::Codec<brush::BrushDef>::write(json::Writer& w, const brush::BrushDef& in) {
    json::write_record(w, file_io::kBrushDef, in);
}

bool json::Codec<document::TextFrame>::read(json::Reader& r, document::TextFrame& out) {
    out = document::TextFrame{};
    // A frame that gives no column gap gets 12. One that gives it overwrites this, as the record
    // is read afterwards.
    out.column_gap = 12.0;
    return json::read_record(r, file_io::kTextFrame, out);
}

void json::Codec<document::TextFrame>::write(json::Writer& w, const document::TextFrame& in) {
    json::write_record(w, file_io::kTextFrame, in);
}

bool json::Codec<file_io::GroupDto>::read(json::Reader& r, file_io::GroupDto& out) {
    out = file_io::GroupDto{};
    // A group saved without wrap margins gets 6 on all four sides, set after the reset and before
    // the record is read for the same reason as in the brush above.
    out.wrap_margins = {6.0, 6.0, 6.0, 6.0};
    return json::read_record(r, file_io::kGroupDto, out);
}

void json::Codec<file_io::GroupDto>::write(json::Writer& w, const file_io::GroupDto& in) {
    json::write_record(w, file_io::kGroupDto, in);
}

// ---- Enumerations with data ---------------------------------------------------------------------

bool json::Codec<brush::BrushKind>::read(json::Reader& r, brush::BrushKind& out) {
    // Kept from before the name is consumed, so that the error for a bare name can point at the
    // start of the value.
    const std::size_t start = r.offset();
    std::size_t i = 0;
    bool bare = false;
    if (!json::begin_variant(r, "enum BrushKind", file_io::kBrushKindNames, i, bare)) return false;
    if (i == 0) {
        out = brush::Calligraphic{};
        // Calligraphic has no data, so the bare name is already complete and there is no object to
        // close. In the object form a unit value must follow the key, and then the variant is
        // closed.
        return bare || (json::read_unit_value(r) && json::end_variant(r));
    }
    if (bare) return json::fail_bare_variant(r, start, "struct variant");
    brush::Spray spray;
    if (!json::read_record(r, file_io::kSpray, spray)) return false;
    // out is set before the variant is closed, so a failure in end_variant() still returns false
    // with out changed.
    out = spray;
    return json::end_variant(r);
}

void json::Codec<brush::BrushKind>::write(json::Writer& w, const brush::BrushKind& in) {
    if (const auto* spray = std::get_if<brush::Spray>(&in)) {
        file_io::write_variant(w, "Spray", [&] { json::write_record(w, file_io::kSpray, *spray); });
    } else {
        // Written as a bare string, the form that the read accepts without looking for a value.
        w.string("Calligraphic");
    }
}

bool json::Codec<document::FrameKind>::read(json::Reader& r, document::FrameKind& out) {
    using K = document::FrameKind;
    const std::size_t start = r.offset();
    std::size_t i = 0;
    bool bare = false;
    if (!json::begin_variant(r, "enum FrameKind", document::kFrameKindNames, i, bare)) return false;
    // Every kind carries data.
    if (bare) return json::fail_bare_variant(r, start, "struct variant");
    bool ok = false;
    // The positions follow kFrameKindNames: 0 is Box, 1 is Page and the rest is Shape. A kind
    // added to that list without a branch here would be read as a Shape.
    if (i == 0) {
        K::Box box;
        ok = json::read_record(r, file_io::kBox, box);
        // The assignment happens even when the record failed, so only the returned result tells
        // whether out may be used.
        out = box;
    } else if (i == 1) {
        K::Page page;
        ok = json::read_record(r, file_io::kPageKind, page);
        out = page;
    } else {
        K::Shape shape;
        ok = json::read_record(r, file_io::kShape, shape);
        out = std::move(shape);
    }
    // After a failed record the && skips end_variant(), so nothing more is read past the first
    // error.
    return ok && json::end_variant(r);
}

void json::Codec<document::FrameKind>::write(json::Writer& w, const document::FrameKind& in) {
    using K = document::FrameKind;
    // The name is looked up by the index of the alternative held, so kFrameKindNames must list the
    // kinds in the order of the variant's alternatives.
    const std::string_view name = document::kFrameKindNames[in.kind.index()];
    file_io::write_variant(w, name, [&] {
        if (const auto* box = std::get_if<K::Box>(&in.kind))
            json::write_record(w, file_io::kBox, *box);
        else if (const auto* page = std::get_if<K::Page>(&in.kind))
            json::write_record(w, file_io::kPageKind, *page);
        else
            json::write_record(w, file_io::kShape, std::get<K::Shape>(in.kind));
    });
}

// ---- The saved object -----------------------------------------------------------------------------

namespace file_io {
namespace {

// Reads one object kind into a fresh T and moves it into out.kind only on success, so a failed
// record leaves the earlier kind in place. T must be one of the alternatives of ObjectDto::kind.
template <class T>
bool read_kind(json::Reader& r, ObjectDto& out) {
    T value{};
    // Going through the codec rather than read_record() matters for kinds with their own absent
    // values: a GroupDto gets its margins of 6 there.
    if (!json::Codec<T>::read(r, value)) return false;
    out.kind = std::move(value);
    return true;
}

}  // namespace
}  // namespace file_io

bool json::Codec<file_io::ObjectDto>::read(json::Reader& r, file_io::ObjectDto& out) {
    using namespace document;
    const std::size_t start = r.offset();
    std::size_t i = 0;
    bool bare = false;
    if (!json::begin_variant(r, "enum ObjectDto", file_io::kObjectKindNames, i, bare)) return false;
    // A kind without its record does not read.
    if (bare) return json::fail_bare_variant(r, start, "newtype variant");
    bool ok = false;
    // Each case number is a position in kObjectKindNames. The default stands for position 5,
    // "Table", so a seventh kind needs a case of its own or it would be read as a table.
    switch (i) {
        case 0: ok = file_io::read_kind<VectorPath>(r, out); break;
        case 1: ok = file_io::read_kind<TextObject>(r, out); break;
        case 2: ok = file_io::read_kind<file_io::ImageDto>(r, out); break;
        case 3: ok = file_io::read_kind<ParagraphText>(r, out); break;
        case 4: ok = file_io::read_kind<file_io::GroupDto>(r, out); break;
        default: ok = file_io::read_kind<TableObject>(r, out); break;
    }
    return ok && json::end_variant(r);
}

void json::Codec<file_io::ObjectDto>::write(json::Writer& w, const file_io::ObjectDto& in) {
    // Name and value both come from the alternative held: its index picks the key and the visit
    // picks the codec. A path, at index 0, becomes {"Path": ...}.
    file_io::write_variant(w, file_io::kObjectKindNames[in.kind.index()], [&] {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // The codec is chosen at compile time from the held type, so a new alternative
                // does not build until it has a Codec.
                json::Codec<T>::write(w, value);
            },
            in.kind);
    });
}
