#include "exchange/plaintext.h"

#include "docx/docx_import.h"
#include "model/document_style.h"
#include "text/text.h"

namespace plaintext {

std::string to_text(const richtext::RichText& rt) {
    // Line separators become line feeds in one pass: replacing them in place would move the rest
    // of the text once per separator.
    static constexpr std::string_view kLineSep = "\u2028";
    const std::string text = rt.plain_text();
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(kLineSep); at != std::string::npos; at = text.find(kLineSep, from)) {
        out.append(text, from, at - from);
        out.push_back('\n');
        from = at + kLineSep.size();
    }
    out.append(text, from);
    return out;
}

namespace from_text_detail {

richtext::Paragraph line_paragraph(std::string_view line, std::uint64_t font, double size, color::Hsva color) {
    return std::move(richtext::RichText::plain(std::string(line), font, size, color).paragraphs.front());
}

}  // namespace from_text_detail

richtext::RichText from_text(std::string_view text, std::uint64_t font, double size, color::Hsva color) {
    richtext::RichText rt;
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        if (i == text.size()) {
            rt.paragraphs.push_back(from_text_detail::line_paragraph(text.substr(start), font, size, color));
            break;
        }
        if (text[i] != '\n' && text[i] != '\r') continue;
        rt.paragraphs.push_back(from_text_detail::line_paragraph(text.substr(start, i - start), font, size, color));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return rt;
}

Imported import(std::string_view text, const text::FontLibrary& fonts) {
    const std::uint64_t font = fonts.default_index();
    const std::vector<richtext::NamedStyle> styles = document::default_named_styles(font);
    std::uint64_t run_font = 0;
    double size = 16;
    color::Hsva colour = color::Hsva::from_srgb(0, 0, 0);
    for (const richtext::NamedStyle& s : styles)
        if (s.name == "Normal") {
            run_font = s.run.font;
            size = s.run.size;
            colour = s.run.color;
            break;
        }

    Imported out;
    out.layout = page::PageLayout{};  // Letter, 36-point margins, one-sided
    // One layout of the whole text, cut into page-sized pieces: a long file never reflows page
    // after page.
    out.pages = docx_import::paginate_body(from_text(text, run_font, size, colour).paragraphs, fonts,
                                           out.layout, page::PageTemplate::Margins{}, 540, 720, 36, 36, 612, 792);
    // New text and the document's font list start from the default face, as in a new document.
    for (document::Document& d : out.pages) {
        d.named_styles = styles;
        d.current_font = font;
    }
    return out;
}

}  // namespace plaintext
