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
#include <string_view>
#include <unordered_map>
#include <vector>

#include "file/file_io.h"
#include "file/json.h"
#include "page_fixture.h"
#include "project_fixture.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using pdf_import::ImportResult;

// A page as the project file keeps it: its record, and the names, sizes and a hash of the bytes
// of its fonts and pictures. Pages share their font programs: each buffer is hashed once.
using Hashes = std::unordered_map<const void*, std::size_t>;
std::string saved_form(const document::Document& page, Hashes& hashes) {
    file_io::AssetList assets;
    const file_io::PageDto dto = file_io::page_to_dto(page, assets);
    json::Writer out;
    file_io::serialize(dto, out);
    std::string form = out.take();
    for (const file_io::Asset& a : assets) {
        form += '\n' + a.name;
        if (!a.bytes) continue;
        auto [it, fresh] = hashes.try_emplace(a.bytes.get(), 0);
        if (fresh)
            it->second = std::hash<std::string_view>{}(
                std::string_view(reinterpret_cast<const char*>(a.bytes->data()), a.bytes->size()));
        form += ' ' + std::to_string(a.bytes->size()) + ' ' + std::to_string(it->second);
    }
    return form;
}

// What an import gives besides its pages, as saved.
std::vector<std::uint8_t> saved_rest(const ImportResult& r) {
    static const text::FontLibrary none;
    auto saved = file_io::save(project_fixture::without_pages(r), none);
    EXPECT_TRUE(saved) << saved.error();
    return saved ? std::move(*saved) : std::vector<std::uint8_t>{};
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
    // The faces installed here, as the program imports with: characters of fonts not embedded
    // are looked up in faces the workers share.
    static const text::FontLibrary library = text::FontLibrary::scan();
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
        std::vector<std::string> expected;
        Hashes reference_hashes;
        for (const document::Document& page : reference.pages) expected.push_back(saved_form(page, reference_hashes));
        const std::vector<std::uint8_t> expected_rest = saved_rest(reference);
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(run);
            const auto r = pdf_import::import_project(bytes, library);
            ASSERT_TRUE(r) << r.error();
            ASSERT_EQ(r->pages.size(), reference.pages.size());
            Hashes hashes;
            for (std::size_t i = 0; i < r->pages.size(); ++i) {
                // The text first, so that a difference there shows as text.
                EXPECT_EQ(page_fixture::page_text(r->pages[i]), page_fixture::page_text(reference.pages[i]))
                    << "page " << i;
                EXPECT_TRUE(saved_form(r->pages[i], hashes) == expected[i]) << "page " << i << " saves differently";
            }
            EXPECT_TRUE(saved_rest(*r) == expected_rest) << "the layout or the masters differ";
        }
    }
    if (!found) GTEST_SKIP() << "no PDF corpus";
}

}  // namespace
