// JSON records of pages and the project: page geometry (guides, sizes, orientation, templates),
// the page record, master pages, bookmarks, styles and swatches, and "document.json" itself.
#include "file/file_io.h"
#include "file/file_io_codec.h"

namespace file_io {
namespace {

using json::Record;

constexpr Record<document::Guide> kGuide{"struct Guide", json::kFieldsOf<document::Guide>, 2};
constexpr Record<document::Swatch> kSwatch{"struct Swatch", json::kFieldsOf<document::Swatch>, 2};
// The array form runs to "join", the last required key.
constexpr Record<document::GraphicStyle> kGraphicStyle{"struct GraphicStyle",
                                                       json::kFieldsOf<document::GraphicStyle>, 6};
constexpr Record<page::Margins> kMargins{"struct Margins", json::kFieldsOf<page::Margins>, 4};
constexpr Record<page::PageLayout> kPageLayout{"struct PageLayout", json::kFieldsOf<page::PageLayout>, 4};
constexpr Record<page::RelRect> kRelRect{"struct RelRect", json::kFieldsOf<page::RelRect>, 4};
constexpr Record<page::PageTemplate::Blocks> kBlocks{"struct variant PageTemplate::Blocks",
                                                     json::kFieldsOf<page::PageTemplate::Blocks>, 2};
// Up to "brushes", the last required key.
constexpr Record<PageDto> kPageDto{"struct PageDto", json::kFieldsOf<PageDto>, 15};
constexpr Record<MasterDto> kMasterDto{"struct MasterDto", json::kFieldsOf<MasterDto>, 2};
// "seq" may be left out of the object form only: "pan" and "zoom" follow it.
constexpr Record<Bookmark> kBookmark{"struct Bookmark", json::kFieldsOf<Bookmark>, 5};
constexpr Record<ProjectDto> kProjectDto{"struct ProjectDto", json::kFieldsOf<ProjectDto>, 5};

constexpr json::EnumNames kPageSize{"enum PageSize", page::kPageSizeNames};
constexpr json::EnumNames kOrientation{"enum Orientation", page::kOrientationNames};

constexpr std::string_view kClearanceError = "data did not match any variant of untagged enum Clearance";

// A clearance: four numbers (left, top, right, bottom) or one number for all four sides.
bool read_clearance(json::Reader& r, std::array<float, 4>& out) {
    const std::size_t start = r.offset();
    const json::Kind kind = r.peek();
    if (kind == json::Kind::Number) {
        float v = 0;
        if (!r.read_f32(v)) return false;
        out = {v, v, v, v};
        return true;
    }
    if (kind != json::Kind::Array) return r.fail_at(start, kClearanceError);
    if (!r.begin_array("a sequence")) return false;
    std::size_t n = 0;
    while (r.next_element()) {
        if (n == 4 || r.peek() != json::Kind::Number) return r.fail_at(start, kClearanceError);
        if (!r.read_f32(out[n++])) return false;
    }
    if (!r.ok()) return false;
    return n == 4 || r.fail_at(start, kClearanceError);
}

}  // namespace
}  // namespace file_io

PAGERA_ENUM_CODEC(page::PageSize, file_io::kPageSize)
PAGERA_ENUM_CODEC(page::Orientation, file_io::kOrientation)
PAGERA_RECORD_CODEC(document::Guide, file_io::kGuide)
PAGERA_RECORD_CODEC(document::Swatch, file_io::kSwatch)
PAGERA_RECORD_CODEC(document::GraphicStyle, file_io::kGraphicStyle)
PAGERA_RECORD_CODEC(page::Margins, file_io::kMargins)
PAGERA_RECORD_CODEC(page::PageLayout, file_io::kPageLayout)
PAGERA_RECORD_CODEC(page::RelRect, file_io::kRelRect)
PAGERA_RECORD_CODEC(page::PageTemplate::Blocks, file_io::kBlocks)
PAGERA_RECORD_CODEC(file_io::PageDto, file_io::kPageDto)
PAGERA_RECORD_CODEC(file_io::MasterDto, file_io::kMasterDto)
PAGERA_RECORD_CODEC(file_io::Bookmark, file_io::kBookmark)
PAGERA_RECORD_CODEC(file_io::ProjectDto, file_io::kProjectDto)

bool json::Codec<page::PageTemplate>::read(json::Reader& r, page::PageTemplate& out) {
    using T = page::PageTemplate;
    const std::size_t start = r.offset();
    std::size_t i = 0;
    bool bare = false;
    if (!json::begin_variant(r, "enum PageTemplate", page::kTemplateNames, i, bare)) return false;
    switch (i) {
        case 3: {
            if (bare) return json::fail_bare_variant(r, start, "newtype variant");
            T::Columns c;
            if (!json::Codec<std::uint8_t>::read(r, c.n)) return false;
            out = c;
            return json::end_variant(r);
        }
        case 4: {
            if (bare) return json::fail_bare_variant(r, start, "struct variant");
            T::Blocks b;
            if (!json::read_record(r, file_io::kBlocks, b)) return false;
            out = b;
            return json::end_variant(r);
        }
        case 0: out = T::Margins{}; break;
        case 1: out = T::Blank{}; break;
        case 2: out = T::TwoColumn{}; break;
        default: out = T::Magazine{}; break;
    }
    return bare || (json::read_unit_value(r) && json::end_variant(r));
}

void json::Codec<page::PageTemplate>::write(json::Writer& w, const page::PageTemplate& in) {
    using T = page::PageTemplate;
    const std::string_view name = in.name();
    if (const auto* c = std::get_if<T::Columns>(&in.kind)) {
        w.begin_object();
        w.key(name);
        w.u64(c->n);
        w.end_object();
    } else if (const auto* b = std::get_if<T::Blocks>(&in.kind)) {
        w.begin_object();
        w.key(name);
        json::write_record(w, file_io::kBlocks, *b);
        w.end_object();
    } else {
        w.string(name);
    }
}

bool json::Codec<document::WrapMargin>::read(json::Reader& r, document::WrapMargin& out) {
    if (!r.begin_array("a sequence")) return false;
    std::size_t n = 0;
    while (r.next_element()) {
        if (n == 2) return json::fail_count(r, r.offset(), 3, 2);
        if (!(n == 0 ? r.read_u32(out.first) : file_io::read_clearance(r, out.second))) return false;
        ++n;
    }
    if (!r.ok()) return false;
    if (n != 2) return json::fail_count(r, r.mark(), n, 2);
    return true;
}

void json::Codec<document::WrapMargin>::write(json::Writer& w, const document::WrapMargin& in) {
    w.begin_array();
    w.u64(in.first);
    json::Codec<std::array<float, 4>>::write(w, in.second);
    w.end_array();
}
