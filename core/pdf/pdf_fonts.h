// The fonts of an exported PDF: which glyphs of which faces the pages show, one subset per
// face, the 2-byte code of every glyph, and per face the five objects of a composite font
// (Type0 with Identity-H, its CID font with widths, descriptor, font program, ToUnicode map).
//
// Subsets are made by HarfBuzz's subsetter, which numbers the kept glyphs in ascending source
// order and adds the components of composite glyphs; codes, widths and the ToUnicode map
// therefore come from the subset's own glyph mapping: a code is always the glyph's id in the
// embedded program, and the widths cover every glyph of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/pdf_writer.h"
#include "text/font_data.h"

namespace document {
struct Object;
}
namespace text {
class FontLibrary;
}

namespace pdf_fonts {

// The subsetter's glyph remapper: source glyph ids in order of first use, glyph 0 first.
struct Remapper {
    std::vector<std::uint16_t> glyphs{0};
    std::unordered_map<std::uint16_t, std::uint16_t> new_id{{0, 0}};

    // The glyph's new id, given the next one when it is new.
    std::uint16_t add(std::uint16_t glyph);
};

struct Entry {
    std::string name;  // "RF" and the entry's position
    Remapper remapper;
    // The font program to embed: the subset, or the whole face when subsetting failed (a
    // collection member extracted as a font of its own). Empty until finalize().
    std::vector<std::uint8_t> subset;
    text::FontData font;
    std::unordered_map<std::uint16_t, char32_t> unicode;  // first character recorded per glyph
    pdf_writer::ObjNum type0_ref = 0;
    bool subset_ok = false;
    // After finalize(): (code, source glyph) for every glyph of the embedded program in code
    // order, and the code of each source glyph.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> program;
    std::unordered_map<std::uint16_t, std::uint16_t> code_of;
};

struct Code {
    std::string_view name;
    std::uint16_t code = 0;
    char32_t text = 0;  // what the ToUnicode map reads the code as; 0 for nothing
};

class FontSet {
public:
    // Records that `glyph` of the face shows `c`; the first character recorded for a glyph
    // wins.
    void record(const text::FontData& font, std::uint16_t glyph, char32_t c);
    // Numbers the Type0 dictionaries and subsets every face, once, after the last record().
    void finalize(pdf_writer::Counter& counter);
    // The resource name and code that show the glyph; none for a face without an entry, and
    // for a glyph the subset does not hold.
    std::optional<Code> code(const text::FontData& font, std::uint16_t glyph) const;
    // The five objects of every face, in entry order (four numbers taken per face).
    void write_objects(pdf_writer::Writer& w, pdf_writer::Counter& counter) const;

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    // (resource name, Type0 object number) per face, in entry order.
    std::vector<std::pair<std::string, pdf_writer::ObjNum>> font_list() const;

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint32_t>& k) const noexcept {
            return std::hash<std::uint64_t>{}(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
        }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::pair<std::uint64_t, std::uint32_t>, std::size_t, KeyHash> index_;
};

// The subset tag of entry `i`: six capital letters, distinct per entry ("AAAAAA", "AAAAAB" …).
std::string subset_tag(std::size_t i);
// The font name: the tag, "+", and the ASCII letters and digits of the family, or
// "EmbeddedFont" when none remain.
std::string base_font_name(std::size_t i, std::string_view family);
// The ToUnicode character map of (code, character) pairs, in the order given.
std::string to_unicode_cmap(std::span<const std::pair<std::uint16_t, char32_t>> mappings);

namespace detail {
// When set, subsetting fails on this thread (tests reach the whole-font path through it).
inline thread_local bool FAIL_SUBSET = false;
}  // namespace detail

}  // namespace pdf_fonts

namespace pdf_io {

// Records every glyph a page's text shows, from the same laid-out glyph runs the drawing shows
// (pdf_content.h): point text, paragraph frames and table cells with their list markers and tab
// leaders, each run in its embedded or library face, groups recursively. Text on a path is drawn
// as outlines and records nothing. Defined with the text drawing.
void collect_text_fonts(std::span<const document::Object> objects, const text::FontLibrary& fonts,
                        std::span<const text::FontData> embedded, pdf_fonts::FontSet& set);

}  // namespace pdf_io
