// Pictures read ahead by pages running at once and made by whichever worker takes them, and
// pages started dearest first while others are still being weighed: the import must come out
// as with one worker.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "file/file_io.h"
#include "import_fixture.h"
#include "jpeg_fixture.h"
#include "pdf_fixture.h"
#include "page_fixture.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_pixels.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"

namespace {

using namespace pdf_import;
using import_fixture::PageSource;
using Bytes = std::vector<std::uint8_t>;

const text::FontLibrary& no_fonts() {
    static const text::FontLibrary library;
    return library;
}

std::string samples(std::uint32_t w, std::uint32_t h, std::uint32_t n, std::uint32_t seed) {
    std::string s(std::size_t{w} * h * n, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 37 + seed * 101) & 0xFF);
    return s;
}

std::string image(const std::string& data, const std::string& dict) {
    return pdf_fixture::stream(data, "/Type /XObject /Subtype /Image " + dict);
}

// The picture of kind `seed` % 6, all of them small enough to be encoded the same way by any
// number of workers; kind 5 does not decode.
std::string picture(std::uint32_t seed) {
    const std::uint32_t w = 5 + seed % 7, h = 4 + seed % 5;
    const std::string size = "/Width " + std::to_string(w) + " /Height " + std::to_string(h) + " /BitsPerComponent 8 ";
    switch (seed % 6) {
        case 0:
            return image(pdf_fixture::zlib_deflated(samples(w, h, 1, seed)),
                         size + "/Filter /FlateDecode /ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>]");
        case 1: return image(pdf_fixture::zlib_deflated(samples(w, h, 3, seed)), size + "/Filter /FlateDecode /ColorSpace /DeviceRGB");
        case 2: return image(samples(w, h, 1, seed), size + "/ColorSpace /DeviceGray");
        case 3: {
            const Bytes jpeg = jpeg_fixture::encode(Bytes(std::size_t{w} * h * 3, static_cast<std::uint8_t>(seed)), w, h, 3);
            return image(std::string(jpeg.begin(), jpeg.end()), size + "/Filter /DCTDecode /ColorSpace /DeviceRGB");
        }
        case 4: return image(samples(w, h, 4, seed), size + "/ColorSpace /DeviceCMYK");
        default: return image("not deflate data", size + "/Filter /FlateDecode /ColorSpace /DeviceRGB");
    }
}

// Pages 0 and 3 place many pictures (more than the page weighing looks at), some of them the
// same objects; the others squares and a few pictures, one of page 0's among them. The last
// page names many objects that are missing or null, and places them and one picture: weighed
// as many pictures, it shows one.
struct PicturePages {
    std::string file;
    std::vector<std::size_t> shown;  // pictures each page shows
};

PicturePages picture_pages() {
    const std::vector<std::size_t> count = {48, 0, 2, 24, 0, 1, 3, 0};
    const int first = import_fixture::first_extra(count.size() + 1);  // and the last page
    std::vector<std::string> extra;
    std::vector<PageSource> pages;
    PicturePages out;
    for (std::size_t p = 0; p < count.size(); ++p) {
        std::string names, content = "0 0 1 rg 50 700 " + std::to_string(10 + p) + " 20 re f\n";
        std::size_t shown = 0;
        for (std::size_t k = 0; k < count[p]; ++k) {
            // Every fourth picture of a page after the first is one of the first page's.
            const bool shared = p > 0 && k % 4 == 0;
            const int id = shared ? first + static_cast<int>(k) : first + static_cast<int>(extra.size());
            if (!shared) extra.push_back(picture(static_cast<std::uint32_t>(extra.size())));
            if ((id - first) % 6 != 5) ++shown;
            names += "/P" + std::to_string(k) + " " + std::to_string(id) + " 0 R ";
            content += "q 20 0 0 20 " + std::to_string(20 + 11 * (k % 50)) + " " + std::to_string(100 + 25 * (k / 50)) +
                       " cm /P" + std::to_string(k) + " Do Q\n";
        }
        pages.push_back({"/MediaBox [0 0 612 792] /Resources << /XObject << " + names + " >> >>", content});
        out.shown.push_back(shown);
    }
    const int null_object = first + static_cast<int>(extra.size());
    extra.push_back("null");
    std::string names = "/N " + std::to_string(null_object) + " 0 R /W null /P " + std::to_string(first) + " 0 R ";
    std::string content = "q 20 0 0 20 20 20 cm /N Do /W Do /P Do Q\n";
    for (int k = 0; k < 40; ++k) {
        names += "/M" + std::to_string(k) + " " + std::to_string(null_object + 100 + k) + " 0 R ";
        content += "q 20 0 0 20 " + std::to_string(20 + 11 * k) + " 100 cm /M" + std::to_string(k) + " Do Q\n";
    }
    pages.push_back({"/MediaBox [0 0 612 792] /Resources << /XObject << " + names + " >> >>", content});
    out.shown.push_back(1);
    out.file = import_fixture::pages_pdf(pages, "", "", extra);
    return out;
}

std::size_t pictures_on(const document::Document& page) {
    std::size_t n = 0;
    for (const document::Object& o : page.objects)
        if (const auto* img = o.get_if<document::ImageObject>(); img && img->data && !img->data->empty()) ++n;
    return n;
}

// The saved file; empty when it does not save.
Bytes saved(const ImportResult& r) {
    file_io::Project p;
    p.pages = r.pages;
    p.layout = r.layout;
    p.masters = r.masters;
    auto bytes = file_io::save(p, no_fonts());
    return bytes ? std::move(*bytes) : Bytes{};
}

TEST(ImportPool, PagesOfManyPicturesComeOutAsWithOneWorker) {
    const PicturePages pdf = picture_pages();
    const auto import_with = [&](int workers) {
        tbb::task_arena arena(workers);
        auto r = arena.execute([&] { return import_project(import_fixture::bytes(pdf.file), no_fonts()); });
        EXPECT_TRUE(r);
        return r ? std::move(*r) : ImportResult{};
    };
    const ImportResult one = import_with(1);
    ASSERT_EQ(one.pages.size(), pdf.shown.size());
    for (std::size_t p = 0; p < pdf.shown.size(); ++p) EXPECT_EQ(pictures_on(one.pages[p]), pdf.shown[p]) << p;
    const Bytes expected = saved(one);
    ASSERT_FALSE(expected.empty());
    for (const int workers : {2, 8, 8, 8}) {
        SCOPED_TRACE(workers);
        EXPECT_TRUE(saved(import_with(workers)) == expected);
    }
}

// Two pages post their pictures to one pool while outside helpers take them: each page's
// records are those it makes alone.
TEST(ImportPool, PicturesTakenByHelpersLandWithTheirOwnPage) {
    const PicturePages pdf = picture_pages();
    const auto bytes = pdf_fixture::bytes_of(pdf.file);
    struct PageRun {
        int page_object;
        ImageCache alone, pooled;
    };
    PageRun runs[] = {{3, {}, {}}, {9, {}, {}}};  // pages 0 and 3
    const auto decode = [&](PageRun& run, ImageCache& cache, PictureJobs* pool) {
        const auto doc = pdf_reader::Doc::open(bytes);
        ASSERT_TRUE(doc);
        const ResourceMap xobjects = page_xobjects(*doc, {run.page_object, 0});
        const auto content = doc->object({run.page_object + 1, 0}).stream_data();
        ASSERT_TRUE(content);
        tbb::task_arena arena(2);
        arena.execute([&] {
            std::optional<PictureJobs::Scope> posting;
            if (pool) posting.emplace(*pool);
            decode_ahead(*doc, xobjects, *content, cache);
        });
    };
    for (PageRun& run : runs) decode(run, run.alone, nullptr);

    PictureJobs pool;
    std::atomic<bool> done{false};
    std::vector<std::thread> helpers;
    for (int i = 0; i < 2; ++i)
        helpers.emplace_back([&] {
            while (!done.load()) pool.run_one();
        });
    std::vector<std::thread> pages;
    for (PageRun& run : runs) pages.emplace_back([&] { decode(run, run.pooled, &pool); });
    for (std::thread& t : pages) t.join();
    done = true;
    for (std::thread& t : helpers) t.join();
    EXPECT_FALSE(pool.run_one());

    for (const PageRun& run : runs) {
        SCOPED_TRACE(run.page_object);
        ASSERT_GT(run.alone.records.size(), 16u);
        ASSERT_EQ(run.pooled.records.size(), run.alone.records.size());
        for (const auto& [id, record] : run.alone.records) {
            SCOPED_TRACE(id.num);
            const auto it = run.pooled.records.find(id);
            ASSERT_NE(it, run.pooled.records.end());
            ASSERT_EQ(it->second.has_value(), record.has_value());
            if (!record) continue;
            EXPECT_EQ(*it->second->data, *record->data);
            EXPECT_EQ(it->second->ext, record->ext);
            ASSERT_TRUE(it->second->image.rgba && record->image.rgba);
            EXPECT_EQ(*it->second->image.rgba, *record->image.rgba);
        }
    }
}

// Pages that start together load their fonts from different ends of the list; the page's
// embedded fonts and each name's slot keep the order the page gives.
TEST(ImportPool, FontSlotsFollowThePageWhicheverFontLoadsFirst) {
    std::string names;
    std::vector<std::string> extra;
    constexpr int kFonts = 4;
    for (int f = 0; f < kFonts; ++f) {
        const int font = 5 + 3 * f;
        names += "/F" + std::to_string(f + 1) + " " + std::to_string(font) + " 0 R ";
        extra.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /Face" + std::to_string(f) + " /FontDescriptor " +
                        std::to_string(font + 1) + " 0 R >>");
        extra.push_back("<< /Type /FontDescriptor /FontName /Face" + std::to_string(f) + " /Flags 32 /FontFile2 " +
                        std::to_string(font + 2) + " 0 R >>");
        // A program of its own for each font: glyph counts differ.
        const Bytes program = page_fixture::truetype(3 + static_cast<std::size_t>(f), {{0x41, 1}, {0x20, 2}});
        extra.push_back(pdf_fixture::stream(std::string(program.begin(), program.end())));
    }
    const pdf_reader::Doc doc = pdf_fixture::open_pdf(page_fixture::one_page("", "<< /Font << " + names + ">> >>", extra));
    const ResourceMap fonts = page_fonts(doc, {3, 0});
    ASSERT_EQ(fonts.size(), std::size_t{kFonts});
    ImportFonts shared(no_fonts());
    std::vector<document::FontBlob> first_order;
    for (int call = 0; call < 2 * kFonts; ++call) {
        SCOPED_TRACE(call);
        // Fresh fonts on odd calls: loading itself then starts wherever this call's turn is.
        ImportFonts fresh(no_fonts());
        document::Document page;
        const FontTables t = font_tables(doc, fonts, call % 2 ? fresh : shared, page);
        ASSERT_EQ(page.embedded_fonts.size(), std::size_t{kFonts});
        for (int f = 0; f < kFonts; ++f) {
            const auto slot = t.font_slots.find("F" + std::to_string(f + 1));
            ASSERT_NE(slot, t.font_slots.end());
            EXPECT_EQ(slot->second, static_cast<std::uint32_t>(f));
        }
        if (first_order.empty()) first_order = page.embedded_fonts;
        for (int f = 0; f < kFonts; ++f) EXPECT_EQ(*page.embedded_fonts[f], *first_order[f]) << f;
    }
    // Four programs, each a different size.
    for (int f = 1; f < kFonts; ++f) EXPECT_NE(first_order[f]->size(), first_order[f - 1]->size());
}

}  // namespace
