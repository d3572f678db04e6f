// PDF import as a whole: the bytes of a PDF file become a new set of pages. A PDF this program
// exported carries its project and comes back exactly as saved; any other PDF is interpreted
// page by page on every core, gets a page layout from its most common page size, heading styles
// on its large short paragraphs, and its running headers and footers on a master page.
//
// Everything here runs on the calling thread, which waits while the pages are interpreted on
// the worker pool; nothing is written to standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/geom.h"
#include "flow/notes.h"
#include "model/comments.h"
#include "model/document.h"
#include "model/page.h"
#include "text/richtext.h"

namespace file_io {
struct Project;
}
namespace pdf_reader {
class Doc;
class Obj;
struct ObjId;
}  // namespace pdf_reader
namespace text {
class FontLibrary;
}

namespace pdf_import {

// An embedded project whose stream decodes to more than this is not read.
inline constexpr std::size_t max_payload_bytes = 536'870'912;
// Dictionaries searched for an inherited page box or rotation: the page and 31 ancestors.
inline constexpr std::size_t max_inherit_dicts = 32;
// The box a page without a MediaBox is interpreted in first, to find where its content lies.
inline constexpr double scratch_extent = 100000;

// A limit one of the import's readers holds to, whatever a file says: past it the reader skips,
// stops or refuses, and the import goes on.
struct Limit {
    std::string_view what;
    std::uint64_t value;
};
// Every such limit, in one list (each is a named constant beside the reader that keeps it).
std::span<const Limit> import_limits();

// What an import gives in place of the open document.
struct ImportResult {
    std::vector<document::Document> pages;
    page::PageLayout layout;
    std::vector<std::pair<std::string, document::Master>> masters;
    // A restored project's notes and comments, whose marks its text keeps; an interpreted PDF
    // has none, and the default outlets.
    std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    std::map<std::uint32_t, notes::Note> notes;
    std::uint32_t next_note_id = 1;
    std::map<std::uint32_t, comments::Comment> comments;
    std::uint32_t next_comment_id = 1;
    bool restored = false;  // the embedded project came back
};

// The pages of a PDF file, or the reader's message for bytes it cannot parse, or "PDF has no
// pages". The pages are interpreted with the pool's default number of workers; a caller limits
// them by running this inside a task arena.
std::expected<ImportResult, std::string> import_project(std::vector<std::uint8_t> bytes,
                                                        const text::FontLibrary& library);

// The project embedded under the catalog key the export writes, when it can be read; nothing
// otherwise, silently.
std::optional<file_io::Project> native_payload(const pdf_reader::Doc& doc, const text::FontLibrary& library);

// What the heading and furniture passes read of each page, in one reading of its text.
struct PageText {
    struct Para {  // a text frame's paragraph with visible characters
        std::size_t object = 0, index = 0;
        double size = 0;  // the size with the most visible characters, to the half point
        std::size_t visible = 0;
    };
    struct Candidate {  // one short line of text, upright, near the top or bottom of its page
        std::string text;  // trimmed
        std::size_t object = 0;
        double x = 0, y = 0;
    };
    std::vector<Para> paras;
    std::vector<Candidate> candidates;
};
std::vector<PageText> read_page_texts(const std::vector<document::Document>& pages, const page::PageLayout& layout);

// Every page interpreted, the layout of the most common page size and the heading styles, with
// the pages' text as read for them.
struct Interpreted {
    page::PageLayout layout;
    std::vector<document::Document> pages;
    std::vector<PageText> texts;
};
std::expected<Interpreted, std::string> import_interpreted(const pdf_reader::Doc& doc,
                                                           const text::FontLibrary& library);

// An inheritable page box ("MediaBox", "CropBox") of the page, normalised so that x0 ≤ x1 and
// y0 ≤ y1; nothing when no dictionary up to `max_inherit_dicts` levels holds a usable one.
std::optional<geom::Rect> page_box(const pdf_reader::Doc& doc, const pdf_reader::ObjId& page, std::string_view key);
// The page's /Rotate, inherited, as 0, 90, 180 or 270.
std::int64_t page_rotation(const pdf_reader::Doc& doc, const pdf_reader::ObjId& page);

// ---- Heading styles ---------------------------------------------------------------------------

// Gives the large short paragraphs of top-level text frames the styles "Title", "Heading 1",
// "Heading 2" and "Heading 3", and makes those styles on every page look like their first text.
void classify_headings(std::vector<document::Document>& pages);
void classify_headings(std::vector<document::Document>& pages, const std::vector<PageText>& texts);

namespace headings {
// A text size's bucket: the nearest integer to twice the size (halves away from zero, NaN 0).
std::int64_t bucket(double size);
// The size with the most visible characters among the runs (the larger on a tie), with the
// paragraph's visible characters; nothing when it has none.
std::optional<std::pair<double, std::size_t>> dom_size(std::span<const richtext::TextRun> runs);
}  // namespace headings

// ---- Running headers and footers ----------------------------------------------------------------

inline constexpr std::string_view kImportedMaster = "Imported";

// Moves text that repeats at one place near the top or bottom of most pages onto one master page
// named "Imported", a page number that is the page's own (1 on the first page) becoming "{#}";
// gives an empty list or that one master.
// The first page names the master and the others follow it; the master holds the fonts its text
// uses and numbers its objects itself.
std::vector<std::pair<std::string, document::Master>> extract_furniture_masters(
    std::vector<document::Document>& pages, const page::PageLayout& layout);
// The same from the pages' text as read before; the pages' objects are as they were then.
std::vector<std::pair<std::string, document::Master>> extract_furniture_masters(std::vector<document::Document>& pages,
                                                                                std::vector<PageText> texts);

namespace furniture {
// The text around its one number: (prefix, number, suffix); nothing without ASCII digits, with
// digits after the number, or with a number past 64 bits.
struct NumberSplit {
    std::string prefix;
    std::int64_t number = 0;
    std::string suffix;
    friend bool operator==(const NumberSplit&, const NumberSplit&) = default;
};
std::optional<NumberSplit> number_of(std::string_view text);
}  // namespace furniture

}  // namespace pdf_import
