// EPUB 3 export: the document as one reflowable book. The body story is cut into chapters at
// "Title" and "Heading 1" paragraphs; pictures, drawings, text boxes and tables stand in the
// reading flow beside the body paragraph they stand next to on their page; each chapter ends
// with the footnotes it refers to.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/notes.h"
#include "model/document.h"
#include "model/page.h"

namespace text {
class FontLibrary;
}

namespace epub_export {

// The numbers of the notes the book refers to, in numbering order, and how many references
// to each were written so far (each reference gets an id of its own).
struct NoteIndex {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;  // (note id, number)
    std::map<std::uint32_t, std::uint32_t> number;
    std::map<std::uint32_t, std::uint32_t> written;

    void add(std::uint32_t id);
};

// One media file of the book; its place in the list, from 1, is its image number.
struct Img {
    std::string ext;  // no dot
    std::string media_type;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

// The text with "&", "<" and ">" escaped, characters XML forbids dropped.
std::string esc(std::string_view s);

// The letters and digits of a style name, "style" when none.
std::string class_id(std::string_view style_name);

// The style sheet: fixed rules, then one class per named style.
std::string css(std::span<const richtext::NamedStyle> styles, const text::FontLibrary& fonts);

std::string run_html(const richtext::TextRun& run, const text::FontLibrary& fonts, NoteIndex& notes);
std::string runs_html(std::span<const richtext::TextRun> runs, const text::FontLibrary& fonts, NoteIndex& notes);
std::string para_html(const richtext::Paragraph& para, const text::FontLibrary& fonts, NoteIndex& notes);

// The bytes of the EPUB file of the whole document, or what went wrong. (`export` is a C++
// keyword.) The layout, masters and outlets are not read: running heads and note placement
// belong to pages, which a reflowable book does not have.
std::expected<std::vector<std::uint8_t>, std::string> export_epub(
    const page::PageLayout& layout, std::span<const document::Document> pages,
    std::span<const std::pair<std::string, document::Master>> masters,
    const std::map<std::uint32_t, notes::Note>& notes, std::span<const notes::NoteOutlet> outlets,
    const text::FontLibrary& fonts);

}  // namespace epub_export
