// Real files imported again and again on the worker pool: whatever thread takes which page, and
// in whatever order, every import saves to the same bytes as one on a single worker. Run under
// ThreadSanitizer by scripts/tsan. Skipped when the corpus is absent.
#include "source_paths.h"
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file/file_io.h"
#include "page_fixture.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using pdf_import::ImportResult;

file_io::Project as_project(const ImportResult& r) {
    file_io::Project p;
    p.layout = r.layout;
    p.pages = r.pages;
    p.masters = r.masters;
    p.outlets = r.outlets;
    p.notes = r.notes;
    p.next_note_id = r.next_note_id;
    p.comments = r.comments;
    p.next_comment_id = r.next_comment_id;
    return p;
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Pages of text in many fonts, and pages of tables with rulings and pictures: many pages per
// worker, with fonts and faces shared between them.
TEST(ImportRepeat, CorpusFilesImportedFiveTimesGiveTheSamePagesSlow) {
    const fs::path dir = fs::path(PAGERA_CORPUS_DIR) / "pdf";
    const char* const files[] = {"pdfjs__pdkids.pdf", "pdfplumber__chelsea_pdta.pdf"};
    static const text::FontLibrary library;
    int found = 0;
    for (const char* name : files) {
        const fs::path path = dir / name;
        if (!fs::exists(path)) continue;
        ++found;
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = read_file(path);
        ASSERT_FALSE(bytes.empty());
        const auto one_worker = [&] {
            tbb::task_arena one(1);
            return one.execute([&] { return pdf_import::import_project(bytes, library); });
        }();
        ASSERT_TRUE(one_worker) << one_worker.error();
        const ImportResult& reference = *one_worker;
        ASSERT_GT(reference.pages.size(), 1u);
        const auto expected = file_io::save(as_project(reference), library);
        ASSERT_TRUE(expected) << expected.error();
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(run);
            const auto r = pdf_import::import_project(bytes, library);
            ASSERT_TRUE(r) << r.error();
            ASSERT_EQ(r->pages.size(), reference.pages.size());
            // The text first, page by page, so that a difference shows where it is.
            for (std::size_t i = 0; i < r->pages.size(); ++i)
                EXPECT_EQ(page_fixture::page_text(r->pages[i]), page_fixture::page_text(reference.pages[i]))
                    << "page " << i;
            const auto saved = file_io::save(as_project(*r), library);
            ASSERT_TRUE(saved) << saved.error();
            EXPECT_TRUE(*saved == *expected) << "the saved project differs from the one-worker import";
        }
    }
    if (!found) GTEST_SKIP() << "no PDF corpus";
}

}  // namespace
