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
// The identifiers of the styles of one package, unique and never empty.
class StyleIds {
public:
    // Registers the names in order: paragraph styles first, then character styles.
    void add(std::string_view name, bool character);
    // The id of a registered name ("Style" and a number when it gives no characters).
    std::string id(std::string_view name, bool character) const;

private:
    std::map<std::pair<std::string, bool>, std::string> ids_;
    std::set<std::string> taken_;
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

// The package, or why it could not be made.
std::expected<std::vector<std::uint8_t>, std::string> export_docx(
    const page::PageLayout& layout, std::span<const document::Document> pages,
    std::span<const std::pair<std::string, document::Master>> masters,
    const std::map<std::uint32_t, notes::Note>& notes, std::span<const notes::NoteOutlet> outlets,
    const std::map<std::uint32_t, comments::Comment>& comments, const text::FontLibrary& fonts);

}  // namespace docx_export
