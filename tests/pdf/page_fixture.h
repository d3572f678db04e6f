// One-page PDFs with embedded fonts, written in the tests, and what interpreting them gives.
#pragma once

#include <string>
#include <vector>

#include "cff_builder.h"
#include "font_builder.h"
#include "model/document.h"
#include "pdf/pdf_import.h"
#include "pdf_fixture.h"
#include "text/cff_wrap.h"

namespace page_fixture {

using fontfix::Bytes;

// Objects 1 … 4 are the catalog, the page tree, the page and its content; `extra` follow as 5, 6, ….
inline std::string one_page(const std::string& content, const std::string& resources,
                            const std::vector<std::string>& extra = {}, const std::string& page_extra = "",
                            const std::string& box = "[0 0 612 792]") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Resources " + resources + " /Contents 4 0 R " +
            page_extra + " >>",
        pdf_fixture::stream(content),
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    return pdf_fixture::build_pdf(objects);
}

inline std::string bytes_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A ToUnicode CMap of one-to-one entries: (code, its bytes as hex digits; text as UTF-16BE hex).
inline std::string cmap_text(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string s = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" +
                    std::to_string(entries.size()) + " beginbfchar\n";
    for (const auto& [code, text] : entries) s += "<" + code + "> <" + text + ">\n";
    return s + "endbfchar\nendcmap end end\n";
}

// A TrueType font of glyphs 0 … n−1 (advance 500 each) with this character map.
inline Bytes truetype(std::size_t glyphs, const std::vector<cff_wrap::CharPair>& pairs, std::uint16_t upem = 1000) {
    fontfix::FontRecipe s;
    s.upem = upem;
    s.glyphs.assign(glyphs, {0, 500, false});
    auto tables = fontfix::font_tables(s);
    for (auto& t : tables)
        if (t.first == "cmap") t.second = cff_wrap::cmap(pairs);
    return fontfix::build_sfnt(tables);
}

// The text of every text frame, in order, forms included, joined by "|".
inline void texts_of(const std::vector<document::Object>& objects, std::string& out) {
    for (const auto& o : objects) {
        if (const auto* p = o.get_if<document::ParagraphText>()) {
            if (!out.empty()) out += "|";
            out += p->content.plain_text();
        } else if (const auto* g = o.get_if<document::Group>()) {
            texts_of(g->children, out);
        }
    }
}
inline std::string page_text(const document::Document& page) {
    std::string out;
    texts_of(page.objects, out);
    return out;
}

}  // namespace page_fixture
