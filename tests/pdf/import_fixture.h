// Small many-page PDFs for the import pipeline, written in the tests (and as fuzz seeds): each
// page's own dictionary entries and content, a page tree with entries of its own, and extra
// objects after the pages.
#pragma once

#include <string>
#include <vector>

#include "pdf_fixture.h"

namespace import_fixture {

struct PageSource {
    std::string entries;  // added to the page's dictionary ("/MediaBox [0 0 612 792] /Rotate 90")
    std::string content;  // its content stream
};

// Object 1 is the catalog (with `catalog_extra`), 2 the page tree (with `tree_entries`), then
// each page and its content (page i is object 3 + 2i); `extra` follow, the first numbered
// first_extra(pages).
inline std::string pages_pdf(const std::vector<PageSource>& pages, const std::string& tree_entries = "",
                             const std::string& catalog_extra = "", const std::vector<std::string>& extra = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"};
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " " +
                      tree_entries + " >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * i) + " 0 R " +
                          pages[i].entries + " >>");
        objects.push_back(pdf_fixture::stream(pages[i].content));
    }
    objects.insert(objects.end(), extra.begin(), extra.end());
    return pdf_fixture::build_pdf(objects);
}

inline int first_extra(std::size_t pages) { return static_cast<int>(3 + 2 * pages); }

inline std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A page of Letter size showing `text` at (x, y) from the top-left corner in 10-point Helvetica,
// the font being the object `font`.
inline PageSource text_page(const std::string& text, double x, double y, int font, double size = 10) {
    return {"/MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>",
            "BT /F1 " + std::to_string(size) + " Tf 1 0 0 1 " + std::to_string(x) + " " + std::to_string(792 - y) +
                " Tm (" + text + ") Tj ET"};
}

inline const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Three Letter pages in Helvetica: a running head, a footer "Page n", a 24-point title on the
// first page and body lines at 10 points.
inline std::string report_pdf() {
    std::vector<PageSource> pages;
    for (int i = 0; i < 3; ++i) {
        std::string content = "BT /F1 9 Tf 1 0 0 1 72 760 Tm (Annual report) Tj ET "
                              "BT /F1 9 Tf 1 0 0 1 300 30 Tm (Page " + std::to_string(i + 1) + ") Tj ET ";
        if (i == 0) content += "BT /F1 24 Tf 1 0 0 1 72 680 Tm (The year in review) Tj ET ";
        for (int line = 0; line < 6; ++line)
            content += "BT /F1 10 Tf 1 0 0 1 72 " + std::to_string(600 - 14 * line) +
                       " Tm (Body text of the report, line by line, as long as body text runs.) Tj ET ";
        pages.push_back({"/MediaBox [0 0 612 792] /Resources << /Font << /F1 9 0 R >> >>", content});
    }
    return pages_pdf(pages, "", "", {kHelvetica});
}

// Pages without a MediaBox, turned, cropped and inheriting from the tree.
inline std::string odd_boxes_pdf() {
    return pages_pdf({{"", "0 0 1 rg 100 200 50 20 re f"},
                      {"/Rotate 90", "0 0 1 rg 100 700 20 20 re f"},
                      {"/MediaBox [0 0 612 792] /CropBox [10 10 10.5 10.5] /Rotate -90", ""},
                      {"/MediaBox 11 0 R /Rotate 90.0", "1 0 0 RG 0 0 m 600 800 l S"}},
                     "/Rotate 180", "", {"[0 0 300 400]"});
}

// A one-page file whose catalog names `payload` (a stream object) as its embedded project.
inline std::string payload_pdf(const std::string& payload) {
    return pages_pdf({{"/MediaBox [0 0 612 792]", "0 0 1 rg 100 700 20 20 re f"}}, "", "/GlyphwickSource 5 0 R",
                     {payload});
}

}  // namespace import_fixture
