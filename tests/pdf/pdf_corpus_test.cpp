// Real files nobody here wrote: every one opens (or gives the parser's message) without a
// word on standard error, and the lookups over its pages' resources and fonts give values
// or nothing. Skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"

namespace {

namespace fs = std::filesystem;
using namespace pdf_import;

std::vector<fs::path> corpus_pdfs() {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(PAGERA_CORPUS_DIR) / "pdf";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".pdf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::shared_ptr<const pdf_reader::Bytes> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::make_shared<const pdf_reader::Bytes>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(PdfCorpus, FilesOpenSilentlyAndTheirFontsRead) {
    const auto files = corpus_pdfs();
    if (files.empty()) GTEST_SKIP() << "no PDF corpus";
    std::size_t opened = 0, fonts = 0, widths = 0, maps = 0;
    for (const fs::path& path : files) {
        testing::internal::CaptureStderr();
        const auto doc = pdf_reader::Doc::open(read_file(path));
        if (doc) {
            ++opened;
            const auto pages = doc->pages();
            for (std::size_t i = 0; i < pages.size() && i < 8; ++i) {
                const ObjId id = pages[i].id();
                (void)page_xobjects(*doc, id);
                (void)page_shadings(*doc, id);
                (void)page_extgstates(*doc, id);
                (void)page_colorspaces(*doc, id);
                const Obj res = resolve_dictionary(*doc, pages[i].get("Resources"));
                for (const auto& [name, font] : resolve_dictionary(*doc, res.get("Font")).entries()) {
                    ++fonts;
                    if (font_widths_of(*doc, font)) ++widths;
                    (void)font_encoding_of(*doc, font);
                    const Obj tu = resolve_obj(*doc, resolve_dictionary(*doc, font).get("ToUnicode"));
                    if (const auto data = tu.stream_data(); data && !parse_tounicode(*data).empty()) ++maps;
                }
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path.filename();
        if (path.filename() == "pdfjs__freeculture.pdf") {
            ASSERT_TRUE(doc);
            EXPECT_EQ(doc->pages().size(), 352u);
        }
    }
    // Most real files open, and most of their fonts have widths and ToUnicode maps.
    EXPECT_GT(opened, files.size() * 9 / 10);
    EXPECT_GT(widths, fonts / 2);
    EXPECT_GT(maps, 10u);
}

}  // namespace
