// Text reconstruction end to end: PDFs drawn here with Cairo (a two-column page of
// paragraphs, a ruled table) imported back into frames and tables with the same text.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"
#include "recon_fixture.h"

namespace {

using document::ParagraphText;

// Each test draws a one-page PDF in memory, hands the bytes to import_project and compares the
// objects it returns with the strings that were drawn. The PDF builder sets up FreeType and Cairo,
// runs the test's drawing callback and returns what Cairo streamed into a byte vector; the vector
// stays empty if the font cannot be opened. The column test breaks its lines with the same Cairo
// context that shows them, so the measured widths are those of the drawn font.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    // The closure is the address of the byte vector in pdf_of. Cairo delivers the file in
    // successive pieces, so each must go after the last.
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A one-page PDF drawn by `draw` on a 612 × 792 page.
template <class Draw>
std::vector<std::uint8_t> pdf_of(Draw draw) {
    // The face straight from its file, so that no font configuration is loaded.
    std::vector<std::uint8_t> bytes;
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&ft) != 0) return bytes;
    if (FT_New_Face(ft, recon_fixture::kSans.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(ft);
        return bytes;
    }
    // The Cairo face refers to the FreeType face without owning it, so the latter has to outlive
    // every Cairo use of it.
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, 612, 792);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, font);
    draw(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF through append, so the bytes are complete only
    // after this call.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(font);
    // Cairo's caches may still hold the font after the last reference is dropped. Clearing them
    // here, once no Cairo object is live and before FT_Done_Face, keeps them from using a freed
    // face.
    cairo_debug_reset_static_data();
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    return bytes;
}

// Words set greedily into lines no wider than `width`.
std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width) {
    std::vector<std::string> lines;
    std::string line, word;
    auto fits = [&](const std::string& s) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.c_str(), &e);
        // The advance, unlike the ink width, counts side bearings and spaces.
        return e.x_advance <= width;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        // The last word has no space after it; start then becomes size + 1, which ends the loop.
        if (end == std::string::npos) end = text.size();
        word = text.substr(start, end - start);
        start = end + 1;
        const std::string longer = line.empty() ? word : line + " " + word;
        // A word too wide by itself still gets a line, since an empty line is never pushed.
        if (!line.empty() && !fits(longer)) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The order here is the expected reading order: the column test sets entries 0 and 1 on the left,
// 2 and 3 on the right.
const std::vector<std::string> kParagraphs = {
    "The first paragraph of the left column tells how the page was set, in lines of plain text that "
    "wrap at the column's edge and run on for a while.",
    "A second paragraph follows after a wider gap, so that the reader sees where one thought ends and "
    "another begins.",
    "The right column starts at the top again with its own paragraph, which a reader takes only after "
    "finishing the whole left column.",
    "Its last paragraph is short and ends the page.",
};

// Every paragraph of every text frame of the page, frames in the body's reading order.
std::vector<std::string> paragraphs_in_reading_order(const document::Document& page) {
    std::vector<std::string> out;
    for (std::size_t i : pdf_import::body_reading_order(page))
        for (const auto& p : page.objects[i].get_if<ParagraphText>()->content.paragraphs) out.push_back(p.plain_text());
    return out;
}

TEST(PdfReconCairo, TwoColumnsReadInColumnOrder) {
    if (!recon_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts not installed";
    const auto bytes = pdf_of([](cairo_t* cr) {
        cairo_set_font_size(cr, 11);
        double y = 100;
        for (std::size_t p = 0; p < kParagraphs.size(); ++p) {
            // Lines up to 230 wide fill 50 to 280 and 320 to 550, leaving a gutter of 40.
            const double x = p < 2 ? 50 : 320;
            if (p == 0 || p == 2) y = 100;
            for (const std::string& l : wrap(cr, kParagraphs[p], 230)) {
                cairo_move_to(cr, x, y);
                cairo_show_text(cr, l.c_str());
                y += 14;
            }
            // With the 14 already added after the last line, baselines across a paragraph break
            // are 28 apart, against 14 within one.
            y += 14;  // a blank line between paragraphs
        }
    });
    const text::FontLibrary library = recon_fixture::library();
    auto result = pdf_import::import_project(bytes, library);
    ASSERT_TRUE(result) << result.error();
    ASSERT_EQ(result->pages.size(), 1u);
    // Equality of the whole vectors also catches a paragraph split, merged or joined without its
    // space at a line break.
    EXPECT_EQ(paragraphs_in_reading_order(result->pages[0]), kParagraphs);
}

TEST(PdfReconCairo, RuledTableKeepsItsCells) {
    if (!recon_fixture::fonts_present()) GTEST_SKIP() << "DejaVu fonts not installed";
    const std::vector<std::vector<std::string>> cells = {
        {"Name", "Kind", "Count"}, {"apples", "fruit", "12"}, {"leeks", "vegetable", "3"}};
    const auto bytes = pdf_of([&](cairo_t* cr) {
        cairo_set_font_size(cr, 10);
        cairo_set_line_width(cr, 1);
        // Four rulings each way, at y 100 to 160 and x 100 to 400, enclose three rows of 20 by
        // three columns of 100.
        for (int i = 0; i <= 3; ++i) {  // each ruling a path of its own
            cairo_move_to(cr, 100, 100 + 20 * i);
            cairo_line_to(cr, 400, 100 + 20 * i);
            cairo_stroke(cr);
            cairo_move_to(cr, 100 + 100 * i, 100);
            cairo_line_to(cr, 100 + 100 * i, 160);
            cairo_stroke(cr);
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // Cairo's y grows downwards, so the baseline lies 14 below the row's top: "12" (r
                // 1, c 2) starts at (305, 134), inside the cell from (300, 120) to (400, 140).
                cairo_move_to(cr, 105 + 100 * c, 114 + 20 * r);
                cairo_show_text(cr, cells[r][c].c_str());
            }
    });
    const text::FontLibrary library = recon_fixture::library();
    auto result = pdf_import::import_project(bytes, library);
    ASSERT_TRUE(result) << result.error();
    const auto& objects = result->pages.at(0).objects;
    std::vector<const document::TableObject*> tables;
    for (const auto& o : objects) {
        if (const auto* t = o.get_if<document::TableObject>()) tables.push_back(t);
        EXPECT_FALSE(o.get_if<ParagraphText>()) << "text left outside the table";
    }
    // These three checks stop the test before the loop below could index a missing table or cell.
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0]->rows(), 3u);
    ASSERT_EQ(tables[0]->cols(), 3u);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(tables[0]->cell(r, c)->content.plain_text(), cells[r][c]);
}

}  // namespace
