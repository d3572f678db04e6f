// Pieces of the EPUB export shared between its source files.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/epub_export.h"

namespace epub_export::detail {

// A frame of the body flow and the flat position in the body story where its text begins.
struct FlowFrame {
    std::size_t page = 0;
    std::size_t object = 0;
    std::size_t start = 0;
};

// Fragments placed just before body paragraph k; keys past the last paragraph come after it.
using Attachments = std::map<std::uint64_t, std::vector<std::string>>;
inline constexpr std::uint64_t kAfterLast = ~std::uint64_t{0};

struct Heading {
    std::string id;
    int level = 1;
    std::string label;
};

struct ChapterBody {
    std::string text;
    std::vector<Heading> headings;
};

// The runs' text without white space at either end.
std::string trimmed_text(std::span<const richtext::TextRun> runs);

// Which list is open while paragraphs are written: lists are never nested.
struct ListWriter {
    richtext::ListKind open = richtext::ListKind::None;
    void close(std::string& out);
    // Opens the list a paragraph of this kind needs (closing another); none closes.
    void item(std::string& out, richtext::ListKind kind);
};

// The heading level of a style name (Title 1, Heading 1 to 3 as 2 to 4), 0 for none.
int heading_level(const std::optional<std::string>& style_name);

// A chapter's paragraphs with the fragments placed among them, then its footnotes: those of
// every note reference written into it, in numbering order.
ChapterBody chapter_body(std::span<const richtext::Paragraph> paras, const Attachments& local,
                         const text::FontLibrary& fonts, NoteIndex& notes,
                         const std::map<std::uint32_t, notes::Note>& note_texts);

// The items of the contents list, nested by level.
struct NavEntry {
    std::string target;
    int level = 1;
    std::string label;
};
std::string nav_items(std::span<const NavEntry> entries);

// Text as the inside of a single-quoted CSS string.
std::string css_string(std::string_view s);

// What the page objects add to the book: picture files and fragments, page by page. Body frames
// are laid out once per export, however many objects anchor in them.
class Placer {
public:
    Placer(std::span<const document::Document> pages, const richtext::RichText& story, std::vector<FlowFrame> frames,
           const text::FontLibrary& fonts);
    ~Placer();
    void place_page(std::size_t page_index, NoteIndex& notes, std::vector<Img>& media, Attachments& attachments);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// "urn:uuid:…" from the body text, the paragraph and page counts and the title.
std::string publication_id(std::string_view body_text, std::uint64_t paragraphs, std::uint64_t pages,
                           std::string_view title);

// Seconds since the epoch as 2024-03-05T09:07:02Z.
std::string utc_stamp(std::int64_t seconds);

}  // namespace epub_export::detail
