// Plain text in and out of rich text, and a text file made into a new document: Letter pages
// whose body flows the text, one paragraph per line, in the "Normal" style's font, size and
// colour. Nothing here fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "model/document.h"
#include "model/page.h"
#include "text/richtext.h"

namespace text {
class FontLibrary;
}

namespace plaintext {

// Paragraphs joined by line feeds, line separators made line feeds; formatting dropped.
std::string to_text(const richtext::RichText& rt);

// One paragraph per line (CR LF and lone CR count as line ends; the piece after a final line
// feed is a line too).
richtext::RichText from_text(std::string_view text, std::uint64_t font, double size, color::Hsva color);

namespace from_text_detail {
richtext::Paragraph line_paragraph(std::string_view line, std::uint64_t font, double size, color::Hsva color);
}

struct Imported {
    page::PageLayout layout;
    std::vector<document::Document> pages;
};

Imported import(std::string_view text, const text::FontLibrary& fonts);

}  // namespace plaintext
