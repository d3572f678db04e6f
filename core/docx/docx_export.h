// A document written as a Word package: each page's body text, frames, pictures and tables,
// sections by page size and master, named and character styles, lists, notes, comments, and
// headers and footers made from the masters' text.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/notes.h"
#include "model/comments.h"
#include "model/document.h"
#include "model/page.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
}

namespace docx_export {

// ---- Units ----------------------------------------------------------------------------------

// Halves away from zero, saturating, NaN as 0.
std::int64_t nearest(double x) noexcept;
std::int64_t tw(double points) noexcept;   // twips
std::int64_t emu(double points) noexcept;  // English metric units

// ---- Shared state of the writers ------------------------------------------------------------

// One media file of the package; its number is its index + 1.
struct Img {
    std::string ext;  // without the dot, lower case
    std::shared_ptr<const std::vector<std::uint8_t>> data;
};

enum class NoteKind : std::uint8_t { Footnote, Endnote };

// Note numbers and kinds, the comments still referred to, and the comment range open while
// content is written.
struct NoteExport {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> footnotes;  // (number, note id)
    std::vector<std::pair<std::uint32_t, std::uint32_t>> endnotes;
    std::map<std::uint32_t, std::pair<std::uint32_t, NoteKind>> by_id;  // note id → (number, kind)
    std::set<std::uint32_t> live_comments;
    std::optional<std::uint32_t> open_comment;

    static NoteExport build(const std::map<std::uint32_t, notes::Note>& notes,
                            std::span<const notes::NoteOutlet> outlets,
                            const std::map<std::uint32_t, comments::Comment>& comments,
                            std::span<const document::Document> pages);
    // The block with the open comment range closed inside it, before its last "</w:p>".
    std::string cmt_close_block(std::string block);
};

// ---- Paragraphs and runs --------------------------------------------------------------------

std::string esc(std::string_view text);
// A double-quoted attribute value: as `esc`, and '"' as "&quot;".
std::string esc_attr(std::string_view text);

// The identifiers of the styles of one package, unique (also ignoring ASCII case) and never
// empty: a name whose own identifier is taken gets a counter after it, one without letters or
// digits "Style" and a number. The export makes one with `of` from the first page's styles and
// keeps a Use of it alive while it writes.
class StyleIds {
public:
    // The registry of one export: the paragraph styles first, then the character styles, so
    // that the paragraph styles keep their own identifiers.
    static StyleIds of(std::span<const richtext::NamedStyle> named, std::span<const richtext::CharStyle> chars);

    void add(std::string_view name, bool character);
    // The id of a name; one not registered yet is registered now, so that a reference to a style
    // the package does not define still gets an id of its own that no defined style shares.
    std::string id(std::string_view name, bool character);

    // While a Use lives, every style id the writers below write on this thread comes from
    // `ids`, so that definitions and references agree. Without one a name gets the id it would
    // get registered alone.
    class Use {
    public:
        explicit Use(StyleIds& ids) noexcept;
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        StyleIds* previous_;
    };

private:
    std::map<std::pair<std::string, bool>, std::string> ids_;
    std::set<std::string> taken_;                // ASCII lower case
    std::map<std::string, std::uint32_t> next_;  // the next counter to try after an identifier
};
// The identifier a name gives on its own: its letters and digits.
std::string style_id(std::string_view name);

std::string run_content(std::string_view text);
std::string rpr(const richtext::TextRun& run, const text::FontLibrary& fonts);
std::string run_xml(const richtext::TextRun& run, const text::FontLibrary& fonts, NoteExport& notes);
std::string runs_xml(std::span<const richtext::TextRun> runs, const text::FontLibrary& fonts, NoteExport& notes);
std::string ppr_framed(const richtext::ParagraphStyle& style, const std::optional<std::string>& style_name,
                       std::string_view frame_pr);
std::string para_xml(const richtext::Paragraph& para, const text::FontLibrary& fonts, NoteExport& notes);
std::string hf_run_xml(const richtext::TextRun& run, const text::FontLibrary& fonts);
std::string hf_para_xml(const richtext::Paragraph& para, const text::FontLibrary& fonts);

// ---- Styles, numbering and tables -----------------------------------------------------------

std::string style_xml(const richtext::NamedStyle& style, const text::FontLibrary& fonts);
std::string char_style_xml(const richtext::CharStyle& style, const text::FontLibrary& fonts);
// The ids come from the StyleIds in use, else from StyleIds::of the two lists.
std::string styles_part_xml(std::span<const richtext::NamedStyle> named, std::span<const richtext::CharStyle> chars,
                            bool kerning, const text::FontLibrary& fonts);
std::string numbering_part_xml();

std::string border(std::string_view side, double width, color::Hsva color);
std::string table_xml(const document::TableObject& table, const text::FontLibrary& fonts, NoteExport& notes);

// ---- Pages, notes and the package -----------------------------------------------------------

std::string wrap_outline_xml(const document::Object& obj);
std::string page_content_xml(const document::Document& page, const text::FontLibrary& fonts, std::vector<Img>& media,
                             NoteExport& notes, bool not_first);

std::string notes_part_xml(std::span<const std::pair<std::uint32_t, std::uint32_t>> list,
                           const std::map<std::uint32_t, notes::Note>& notes, std::string_view root,
                           std::string_view element, std::string_view ref_mark, const text::FontLibrary& fonts);
std::string comments_part_xml(const std::set<std::uint32_t>& live,
                              const std::map<std::uint32_t, comments::Comment>& comments);

// One header or footer part of the package.
struct HfPart {
    std::string name;  // "header1.xml"
    std::string xml;
    std::uint32_t rel = 0;  // relationship number
    bool header = true;
};
// One reference of a section to its header and footer parts ("default", "even", "first").
struct HfRef {
    std::optional<std::uint32_t> header;
    std::string type;
    std::optional<std::uint32_t> footer;
};
struct HfEntry {
    std::vector<HfRef> refs;
    bool title_page = false;
};
// Master name → the references of the sections that show it.
using HfMap = std::map<std::string, HfEntry, std::less<>>;

// The header and footer of one master page, from its text near the top and bottom edges; each
// part made takes the next relationship number, and the part number grows when one was made.
std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> hf_parts(
    const page::PageLayout& layout, const text::FontLibrary& fonts, const document::Document& page,
    std::vector<HfPart>& parts, std::uint32_t& next_rel, std::uint32_t& part_no);
// The parts and references of the masters that some page shows (`used`, by index in `masters`).
HfMap hf_map(const page::PageLayout& layout, const text::FontLibrary& fonts,
             std::span<const std::pair<std::string, document::Master>> masters, const std::vector<bool>& used,
             bool even_and_odd, std::vector<HfPart>& parts, std::uint32_t& next_rel);
// The header and footer references of a section showing the master; empty without one.
std::string hf_references(const HfMap& map, const std::optional<std::string>& master);

// The section properties with the section's first page, its references and title-page flag.
std::string section_sect_pr(const document::Document& first, const page::PageLayout& layout, std::string_view refs,
                            bool title_page);
// The content types of a package with these media, header/footer parts and optional parts.
std::string content_types_xml(std::span<const Img> media, std::span<const HfPart> parts, bool settings,
                              bool footnotes, bool endnotes, bool comments);
// The extension a placed image is stored under ("jpeg" → "jpg", lower case), or none when its
// bytes cannot go into the package as they are.
std::optional<std::string> media_ext(std::string_view ext);

// The package, or why it could not be made.
std::expected<std::vector<std::uint8_t>, std::string> export_docx(
    const page::PageLayout& layout, std::span<const document::Document> pages,
    std::span<const std::pair<std::string, document::Master>> masters,
    const std::map<std::uint32_t, notes::Note>& notes, std::span<const notes::NoteOutlet> outlets,
    const std::map<std::uint32_t, comments::Comment>& comments, const text::FontLibrary& fonts);

}  // namespace docx_export
