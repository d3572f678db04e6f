// The font library (the catalogue of installed faces, font data, usability,
// name resolution with substitution), glyph outlines and glyph runs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/font_data.h"
#include "base/geom.h"

namespace text {

// ---- catalogue ---------------------------------------------------------------

struct FontFace {
    std::string name;
    std::filesystem::path path;
    std::uint32_t index = 0;
    bool operator==(const FontFace&) const = default;
};

// Limits of the scan.
constexpr int kMaxScanDepth = 8;
constexpr std::size_t kMaxFaces = 5000;
constexpr std::uint32_t kMaxCollectionMembers = 64;
constexpr std::uint32_t kMaxNameTableBytes = 65536;

// Appends the faces under `dir` (recursively, to depth kMaxScanDepth) to `out`.
void scan_font_dir(const std::filesystem::path& dir, int depth, std::vector<FontFace>& out);

// The display name held in a name table: the first non-empty full name, else
// the first non-empty family name.
std::optional<std::string> parse_name_table(std::span<const std::uint8_t> table);

// The fallback names of a collection's members: "<stem>", "<stem> #1", ...
std::vector<std::pair<std::uint32_t, std::string>> ttc_face_names(const std::filesystem::path& path,
                                                                  std::uint32_t count);

// The directories `FontLibrary::scan` visits, in order.
std::vector<std::filesystem::path> font_directories();

class FontLibrary {
public:
    FontLibrary();
    // A catalogue over faces already sorted and de-duplicated (as `scan_dirs` gives).
    explicit FontLibrary(std::vector<FontFace> faces);
    FontLibrary(FontLibrary&&) noexcept;
    FontLibrary& operator=(FontLibrary&&) noexcept;
    ~FontLibrary();

    static FontLibrary scan();
    static std::vector<FontFace> scan_dirs(std::span<const std::filesystem::path> dirs);

    const std::vector<FontFace>& faces() const { return faces_; }
    std::size_t default_index() const;
    // Empty when the index names no face.
    std::string name(std::size_t index) const;
    // A face for a name as documents write it: a face's own family and style names (or its
    // full or PostScript name), else the face fontconfig puts in its place (Times New Roman →
    // Liberation Serif), else the face sharing the longest prefix of the name. Worked out once
    // per name.
    std::optional<std::size_t> find(std::string_view requested) const;
    // A name no face bears exactly resolves to an index past the catalogue that stands for the
    // face found for it (or the fallback): it gives that face's data and is named, and written
    // out, as the document asked.
    std::size_t resolve_logged(std::string_view requested, std::size_t fallback) const;
    std::optional<FontData> font_data(std::size_t index) const;
    bool usable(std::size_t index) const;
    // The catalogue face an index stands for: itself, or the face a resolved name stands for.
    std::size_t face_of(std::size_t index) const;
    // The family to name in files other programs read: a resolved name as it was asked for, a
    // face's own family name, else its catalogue name; empty when the index names nothing.
    std::string family(std::size_t index) const;
    // The first installed face, in fontconfig's order for the language, that maps `c` when the
    // face at `index` does not; none when no face has it. `language` is a BCP 47 tag, or empty
    // for the one the character's script suggests.
    std::optional<std::size_t> fallback_for(std::size_t index, char32_t c, std::string_view language) const;
    // Unique in the process for every library made; a moved library keeps it.
    // Layouts kept from one pass to the next are only reused under the same one.
    std::uint64_t id() const noexcept { return id_; }

    // What name resolution and fallback remember (text_detail.h).
    struct Names;

private:
    static std::uint64_t next_id() noexcept {
        static std::atomic<std::uint64_t> n{1};
        return n.fetch_add(1, std::memory_order_relaxed);
    }
    struct Caches;
    std::size_t find_default() const;
    std::optional<std::size_t> find_uncached(std::string_view requested) const;
    std::optional<std::size_t> by_face_names(std::string_view requested) const;
    std::optional<std::size_t> by_prefix(std::string_view requested) const;
    std::optional<std::size_t> face_at_path(const std::string& path, std::uint32_t index) const;
    const std::vector<std::size_t>& fallback_order(std::size_t face, const std::string& language) const;
    Names& names() const;
    // What `find` compares, worked out once per face.
    struct FindKey {
        std::string key;
        bool bold = false;
        bool italic = false;
    };
    std::vector<FontFace> faces_;
    std::vector<FindKey> find_keys_;
    std::unique_ptr<Caches> caches_;
    std::unique_ptr<Names> names_;
    std::uint64_t id_ = next_id();
};

// The face a run is shown in: the page's embedded font at `embedded_index` when it has one,
// else the library face `font`. A place kept empty (an embedded font missing when the page was
// opened) falls back to the library face, so that its runs still show text; a place beyond the
// list gives none.
std::optional<FontData> run_face(const FontLibrary& fonts, std::span<const FontData> embedded,
                                 std::optional<std::uint32_t> embedded_index, std::uint64_t font);

// Substitutions made by `resolve_logged` on this thread, oldest first; the
// list is emptied.
std::vector<std::pair<std::string, std::string>> take_font_substitutions();

// ---- faces -------------------------------------------------------------------

std::optional<std::string> font_display_name(const FontData& font);

// The characters of a face's character map, as ascending, disjoint inclusive ranges.
struct CharSet {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    // The face has no Unicode character map (only symbol or Macintosh codes): which
    // characters it draws is known only from the face itself.
    bool any = false;
    // Whether the face may draw c (always true with `any`).
    bool contains(char32_t c) const noexcept;
};
// A face's characters, read from its file's table directory and character map without loading
// the rest of the file; none when they cannot be read.
std::optional<CharSet> face_char_set(const FontFace& face);
// The characters the face maps, ascending, at most `limit` of them, as UTF-8.
std::string font_char_coverage(const FontData& font, std::size_t limit);
// The unhinted outline of a glyph in the face's own axes (y up), one em = `size`.
std::optional<geom::BezPath> glyph_outline(const FontData& font, std::uint32_t glyph, float size);

// ---- embedding -----------------------------------------------------------------

// What an embedded copy of a face needs described: its metrics in font units and its family.
struct FaceMetrics {
    unsigned upem = 1000;
    std::int32_t ascender = 0;
    std::int32_t descender = 0;
    std::optional<std::int32_t> cap_height;
    // Name id 1, the English entry when there is one, else the first; empty without one.
    std::string family;
};
// None when the face cannot be opened.
std::optional<FaceMetrics> face_metrics(const FontData& font);
// Unscaled advance widths of the glyphs, 0 where the face gives none; empty when the face
// cannot be opened.
std::vector<std::int32_t> advance_units(const FontData& font, std::span<const std::uint32_t> glyphs);
// The characters of `text` (UTF-8) that the face's character map covers, in order, each with
// its glyph; none when the face cannot be opened.
std::optional<std::vector<std::pair<char32_t, std::uint32_t>>> map_characters(const FontData& font,
                                                                              std::string_view text);

// ---- glyph runs --------------------------------------------------------------

// Whether the face draws `c`: it maps it, or it is a character nothing is drawn for (white
// space, a control, a format character).
bool draws_char(const FontData& font, char32_t c);
// The byte offset of the first character of `text` the face does not draw; npos when it draws
// them all. Costs a byte scan for ASCII text in a face with every ASCII letter.
std::size_t first_undrawn(const FontData& font, std::string_view text);

// Whether `layout` applies pair kerning on this thread; set by every layout pass
// from the page it lays out.
inline thread_local bool KERNING = false;

struct ShapedRun {
    std::vector<Glyph> glyphs;
    float advance = 0.0f;
    float ascent = 0.0f;
    float descent = 0.0f;
    float cap_height = 0.0f;
};

// One glyph per character through the character map, with the face's advances
// and, when KERNING is on, pair kerning.
ShapedRun layout(const FontData& font, std::string_view text, float size);
// The same into a run whose glyph buffer is reused.
void layout_into(const FontData& font, std::string_view text, float size, ShapedRun& run);

}  // namespace text
