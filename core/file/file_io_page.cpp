// JSON records of pages and the project: page geometry (guides, sizes, orientation, templates),
// the page record, master pages, bookmarks, styles and swatches, and "document.json" itself.
#include "file/file_io.h"
#include "file/file_io_codec.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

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

namespace file_io {
namespace {

// A long book's pages are most of the time its opening takes, and each page is a value of its
// own. The project's writer puts every page on a line of its own at one indentation, so the
// text is cut at such lines into pieces that are read side by side. A cut is trusted only when
// the piece before it, read from a page's start, ends exactly there; anything else (a file
// written otherwise, a fault) reads the pages in order as before, which also reports the first
// fault exactly as before.
constexpr std::size_t kPieceBytes = std::size_t(64) << 10;

struct Piece {
    std::size_t start = 0;
    std::vector<PageDto> pages;
    enum class End : std::uint8_t { Failed, NextPiece, ArrayEnd, Overshot } end = End::Failed;
    std::optional<json::Reader> reader;  // where it stopped
};

std::optional<std::vector<PageDto>> read_pages_apart(json::Reader& r) {
    const std::string_view text = r.text();
    json::Reader head = r.at(r.offset());
    if (!head.begin_array("a sequence") || !head.next_element()) return std::nullopt;
    const std::size_t first = head.offset();
    if (text.size() - first < 2 * kPieceBytes) return std::nullopt;
    // The first page's indentation, which every page of a file this program wrote shares.
    std::size_t line = first;
    while (line > 0 && text[line - 1] == ' ') --line;
    if (line == 0 || text[line - 1] != '\n') return std::nullopt;
    const std::string pattern = "\n" + std::string(first - line, ' ') + text[first];

    std::vector<Piece> pieces(1);
    pieces[0].start = first;
    const std::size_t count = std::min<std::size_t>(
        (text.size() - first) / kPieceBytes, 4 * std::max(1u, std::thread::hardware_concurrency()));
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t from =
            std::max(first + (text.size() - first) / count * i, pieces.back().start + 1);
        const std::size_t at = text.find(pattern, from);
        if (at == std::string_view::npos) break;
        pieces.emplace_back().start = at + pattern.size() - 1;
    }
    if (pieces.size() < 2) return std::nullopt;

    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, pieces.size(), 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t k = range.begin(); k != range.end(); ++k) {
                Piece& p = pieces[k];
                const std::size_t next =
                    k + 1 < pieces.size() ? pieces[k + 1].start : std::string_view::npos;
                json::Reader c = head.at(p.start);
                for (;;) {
                    if (!json::Codec<PageDto>::read(c, p.pages.emplace_back())) break;
                    if (!c.next_element()) {
                        if (c.ok()) p.end = Piece::End::ArrayEnd;
                        break;
                    }
                    if (c.offset() >= next) {
                        p.end = c.offset() == next ? Piece::End::NextPiece : Piece::End::Overshot;
                        break;
                    }
                }
                p.reader.emplace(c);
            }
        });

    std::vector<PageDto> out;
    for (Piece& p : pieces) {
        if (p.end == Piece::End::Failed || p.end == Piece::End::Overshot) return std::nullopt;
        if (out.empty())
            out = std::move(p.pages);
        else
            std::move(p.pages.begin(), p.pages.end(), std::back_inserter(out));
        if (p.end == Piece::End::ArrayEnd) {
            // Pieces after the array's end began in what follows it.
            r.resume_after(*p.reader);
            return out;
        }
    }
    return std::nullopt;
}

}  // namespace
}  // namespace file_io

bool json::Codec<std::vector<file_io::PageDto>>::read(json::Reader& r,
                                                      std::vector<file_io::PageDto>& out) {
    if (auto pages = file_io::read_pages_apart(r)) {
        out = std::move(*pages);
        return true;
    }
    out.clear();
    if (!r.begin_array("a sequence")) return false;
    while (r.next_element()) {
        out.emplace_back();
        if (!json::Codec<file_io::PageDto>::read(r, out.back())) return false;
    }
    return r.ok();
}

void json::Codec<std::vector<file_io::PageDto>>::write(json::Writer& w,
                                                       const std::vector<file_io::PageDto>& in) {
    w.begin_array();
    for (const file_io::PageDto& page : in) json::Codec<file_io::PageDto>::write(w, page);
    w.end_array();
}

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
