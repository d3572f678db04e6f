// A page's images decoded on other workers before its content runs: which names the content
// places, and pages that come out exactly as when each image is decoded where it is placed.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fax_fixture.h"
#include "jpeg_fixture.h"
#include "pdf_fixture.h"
#include "page_fixture.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_pixels.h"
#include "text/text.h"

namespace {

using namespace pdf_import;
using Bytes = std::vector<std::uint8_t>;

TEST(PdfImportAhead, NamesTheContentPlaces) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {"each name once, in the order first met", "q /Im2 Do Q /Im1 Do\n/Im2 Do", {"Im2", "Im1"}},
        {"escapes in names", "/Im#201 Do /A#2fB Do", {"Im 1", "A/B"}},
        {"the name just before the operator", "/X /Y Do /Z 1 Do", {"Y"}},
        {"operators that only begin with Do", "/A Dox /B xDo /C Do", {"C"}},
        {"names in strings and comments", "BT (/S Do \\) /T Do) Tj ET % /U Do\r/V Do", {"V"}},
        {"nested parentheses", "((/S Do)) Tj /W Do", {"W"}},
        {"an inline image's data", "BI /W 2 /H 1 ID \x01/P Do\x02 EI /Q Do", {"Q"}},
        {"names at the very end", "/R Do", {"R"}},
        {"an unclosed string swallows the rest", "(/S Do /T Do", {}},
        {"nothing placed", "0 0 m 10 10 l S /Name", {}},
    };
    for (const Case& c : cases) {
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.content.data()),
                                                  c.content.size());
        EXPECT_EQ(placed_names(bytes), c.want) << c.name;
    }
}

std::string image(const std::string& data, const std::string& dict) {
    return pdf_fixture::stream(data, "/Type /XObject /Subtype /Image " + dict);
}

// Samples of w × h pixels of n bytes each, a different value at every byte.
std::string samples(std::uint32_t w, std::uint32_t h, std::uint32_t n, std::uint32_t seed) {
    std::string s(std::size_t{w} * h * n, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 37 + seed * 101) & 0xFF);
    return s;
}

std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// zlib data whose checksum is off by one.
std::string bad_checksum(std::string z) {
    z.back() = static_cast<char>(z.back() + 1);
    return z;
}

// Rows of `row_bytes` each behind the PNG predictor "Up" (a type byte of 2, each byte less the
// one above it).
std::string up_rows(const std::string& raw, std::size_t row_bytes) {
    std::string out;
    for (std::size_t y = 0; y * row_bytes < raw.size(); ++y) {
        out += '\x02';
        for (std::size_t x = 0; x < row_bytes; ++x) {
            const std::size_t i = y * row_bytes + x;
            out += static_cast<char>(raw[i] - (y > 0 ? raw[i - row_bytes] : 0));
        }
    }
    return out;
}

// Objects 5 … of a page placing images of every kind the workers decode, and some they leave.
struct ImagePage {
    std::string file;
    std::vector<int> ahead;       // objects decoded ahead
    std::vector<int> left;        // objects left to their placement
    std::vector<int> not_placed;  // objects the page does not show
};

ImagePage image_page() {
    const Bytes rgb_jpeg = jpeg_fixture::encode(std::vector<std::uint8_t>(std::size_t{16} * 8 * 3, 200), 16, 8, 3);
    std::vector<std::uint8_t> inks(std::size_t{8} * 8 * 4, 0);
    for (std::size_t i = 0; i < inks.size(); i += 4) inks[i] = 255;
    const Bytes cmyk_jpeg = jpeg_fixture::encode(inks, 8, 8, 4);
    const std::string palette = "[/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFFFF>]";
    const std::vector<std::string> extra = {
        // 5: indexed, one byte a pixel; 6: indexed at 4 bits; 7: indexed at 16 bits
        image(pdf_fixture::zlib_deflated(samples(9, 7, 1, 1)), "/Width 9 /Height 7 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace " + palette),
        image(samples(5, 3, 1, 2), "/Width 9 /Height 3 /BitsPerComponent 4 /ColorSpace " + palette),
        image(samples(4, 2, 2, 3), "/Width 4 /Height 2 /BitsPerComponent 16 /ColorSpace " + palette),
        // 8: RGB with a soft mask (9); 10: CMYK; 11: gray at 2 bits
        image(pdf_fixture::zlib_deflated(samples(6, 5, 3, 4)), "/Width 6 /Height 5 /BitsPerComponent 8 /Filter /FlateDecode "
                                            "/ColorSpace /DeviceRGB /SMask 9 0 R"),
        image(samples(6, 5, 1, 5), "/Width 6 /Height 5 /BitsPerComponent 8 /ColorSpace /DeviceGray"),
        image(samples(3, 3, 4, 6), "/Width 3 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceCMYK"),
        image(samples(3, 11, 1, 7), "/Width 11 /Height 11 /BitsPerComponent 2 /ColorSpace /DeviceGray"),
        // 12: an RGB JPEG; 13: a CMYK one; 14: a JPEG that does not decode; 15: Flate data that does not
        image(str(rgb_jpeg), "/Width 16 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceRGB"),
        image(str(cmyk_jpeg), "/Width 8 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceCMYK"),
        image(str(rgb_jpeg).substr(0, 40), "/Width 16 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceRGB"),
        image("not deflate data", "/Width 2 /Height 2 /Filter /FlateDecode /ColorSpace /DeviceRGB"),
        // 16: short samples; 17: a form with an image of its own (18); 19: a fax image
        image("\x01\x02", "/Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB"),
        pdf_fixture::stream("q 20 0 0 20 0 0 cm /Inner Do Q",
                            "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /Inner 18 0 R >> >>"),
        image(samples(3, 3, 3, 8), "/Width 3 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB"),
        image(str(fax_fixture::encode(fax_fixture::pattern(24, 6), 24, 6, 4)),
              "/Width 24 /Height 6 /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 24 >>"),
        // 20: placed only inside a text clip, which shows no image
        image(samples(2, 2, 3, 9), "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB"),
        // Flate data zlib alone would refuse or read otherwise than the parser: 21, a wrong
        // checksum; 22, bytes after the stream's end; 23, more samples than the image takes; 24,
        // a stream cut short; 25, a predictor.
        image(bad_checksum(pdf_fixture::zlib_deflated(samples(3, 3, 3, 10))),
              "/Width 3 /Height 3 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB"),
        image(pdf_fixture::zlib_deflated(samples(3, 3, 3, 11)) + "trailing",
              "/Width 3 /Height 3 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB"),
        image(pdf_fixture::zlib_deflated(samples(10, 10, 3, 12)),
              "/Width 3 /Height 3 /BitsPerComponent 8 /Filter [/FlateDecode] /ColorSpace /DeviceRGB"),
        image(pdf_fixture::zlib_deflated(samples(40, 40, 3, 13)).substr(0, 200),
              "/Width 40 /Height 40 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB"),
        image(pdf_fixture::zlib_deflated(up_rows(samples(3, 3, 3, 14), 9)),
              "/Width 3 /Height 3 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB "
              "/DecodeParms << /Predictor 12 /Colors 3 /Columns 3 >>"),
        // Rows with PNG predictors kept as their zlib data: 26, a palette; 27, a row too many,
        // for the parser to decode after all.
        image(pdf_fixture::zlib_deflated(up_rows(samples(9, 7, 1, 15), 9)),
              "/Width 9 /Height 7 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace " + palette +
                  " /DecodeParms << /Predictor 15 /Columns 9 >>"),
        image(pdf_fixture::zlib_deflated(up_rows(samples(3, 4, 3, 16), 9)),
              "/Width 3 /Height 3 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceRGB "
              "/DecodeParms << /Predictor 15 /Colors 3 /Columns 3 >>"),
        // Read through /Decode arrays: 28, gray rows with predictors inverted; 29, a palette
        // reversed; 30, an RGB JPEG with green inverted; 31, an image mask painting its 1 samples,
        // placed in red.
        image(pdf_fixture::zlib_deflated(up_rows(samples(5, 4, 1, 17), 5)),
              "/Width 5 /Height 4 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace /DeviceGray "
              "/DecodeParms << /Predictor 15 /Columns 5 >> /Decode [1 0]"),
        image(samples(9, 3, 1, 18), "/Width 9 /Height 3 /BitsPerComponent 4 /ColorSpace " + palette + " /Decode [15 0]"),
        image(str(rgb_jpeg), "/Width 16 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceRGB /Decode [0 1 1 0 0 1]"),
        image(samples(2, 9, 1, 19), "/Width 9 /Height 9 /ImageMask true /Decode [1 0]"),
    };
    std::string names, content;
    const int placed[] = {5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    for (int id : placed) names += "/X" + std::to_string(id) + " " + std::to_string(id) + " 0 R ";
    names += "/X20 20 0 R /X9 9 0 R";
    for (std::size_t i = 0; i < std::size(placed); ++i)
        content += std::string(placed[i] == 31 ? "1 0 0 rg " : "") + "q 22 0 0 20 " + std::to_string(20 + 24 * i) +
                   " 100 cm /X" + std::to_string(placed[i]) + " Do Q\n";
    // Placed twice, one record; a name the resources lack.
    content += "q 10 0 0 10 300 300 cm /X5 Do Q /Missing Do\n";
    content += "BT /F1 12 Tf 7 Tr 100 500 Td (clip) Tj ET q 10 0 0 10 100 500 cm /X20 Do Q\n";
    ImagePage p;
    p.file = page_fixture::one_page(content,
                                    "<< /XObject << " + names +
                                        " >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
                                    extra);
    p.ahead = {5, 6, 7, 8, 10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    p.left = {17, 18, 19};
    p.not_placed = {14, 15, 16, 20, 24};
    return p;
}

struct Placed {
    std::string ext;
    Bytes asset;
    std::uint32_t w = 0, h = 0;
    Bytes rgba;
    geom::Affine xform;
    const void* record = nullptr;  // the asset's buffer, shared by the placements of one image
};

void collect(const std::vector<document::Object>& objects, std::vector<Placed>& out) {
    for (const document::Object& o : objects) {
        if (const auto* img = o.get_if<document::ImageObject>()) {
            out.push_back({img->ext, img->data ? *img->data : Bytes{}, img->image.width, img->image.height,
                           img->image.rgba ? *img->image.rgba : Bytes{}, img->xform, img->data.get()});
        } else if (const auto* g = o.get_if<document::Group>()) {
            collect(g->children, out);
        }
    }
}

std::vector<Placed> interpret_with(int workers, const std::string& file, ImageCache& cache) {
    static const text::FontLibrary library;
    const auto doc = pdf_reader::Doc::open(pdf_fixture::bytes_of(file));
    EXPECT_TRUE(doc);
    document::Document page;
    tbb::task_arena arena(workers);
    arena.execute([&] { interpret_page(*doc, 3, 0, {0, 0, 612, 792}, 0, library, page, {}, nullptr, nullptr, &cache); });
    std::vector<Placed> out;
    collect(page.objects, out);
    return out;
}

TEST(PdfImportAhead, PagesComeOutAsWhenEachImageIsDecodedWherePlaced) {
    const ImagePage p = image_page();
    ImageCache alone, four_workers, eight_workers;
    const std::vector<Placed> one = interpret_with(1, p.file, alone);
    // Twenty images shown, one of them twice.
    ASSERT_EQ(one.size(), 21u);
    // The image mask (the one picture of 9 × 9) paints in the fill colour of its placement.
    const auto mask = std::ranges::find_if(one, [](const Placed& q) { return q.w == 9 && q.h == 9; });
    ASSERT_NE(mask, one.end());
    int painted = 0;
    for (std::size_t i = 0; i + 3 < mask->rgba.size(); i += 4)
        if (mask->rgba[i + 3] == 255) {
            ++painted;
            EXPECT_EQ(Bytes(mask->rgba.begin() + std::ptrdiff_t(i), mask->rgba.begin() + std::ptrdiff_t(i + 3)),
                      (Bytes{255, 0, 0}));
        }
    EXPECT_GT(painted, 0);
    for (const auto& [workers, cache] : {std::pair{4, &four_workers}, std::pair{8, &eight_workers}}) {
        SCOPED_TRACE(workers);
        const std::vector<Placed> many = interpret_with(workers, p.file, *cache);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(many[i].ext, one[i].ext);
            EXPECT_TRUE(many[i].asset == one[i].asset);
            EXPECT_EQ(many[i].w, one[i].w);
            EXPECT_EQ(many[i].h, one[i].h);
            EXPECT_TRUE(many[i].rgba == one[i].rgba);
            EXPECT_EQ(many[i].xform, one[i].xform);
            EXPECT_FALSE(many[i].asset.empty());
        }
        EXPECT_EQ(many.front().record, many.back().record);
    }
    // Every record was made: the same images, the same failures.
    for (const ImageCache* cache : {&alone, &four_workers, &eight_workers}) {
        for (int id : p.not_placed)
            if (id != 20) EXPECT_FALSE(cache->records.at({id, 0})) << id;
        for (int id : p.ahead)
            if (std::ranges::find(p.not_placed, id) == p.not_placed.end())
                EXPECT_TRUE(cache->records.at({id, 0})) << id;
    }
}

TEST(PdfImportAhead, DecodesOnlyWithOtherWorkersAndOnlyWhatItTakes) {
    const ImagePage p = image_page();
    const auto doc = pdf_reader::Doc::open(pdf_fixture::bytes_of(p.file));
    ASSERT_TRUE(doc);
    const ResourceMap xobjects = page_xobjects(*doc, {3, 0});
    const auto content = doc->object({4, 0}).stream_data();
    ASSERT_TRUE(content);
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        ImageCache cache;
        tbb::task_arena arena(workers);
        arena.execute([&] { decode_ahead(*doc, xobjects, *content, cache); });
        if (workers == 1) {
            EXPECT_TRUE(cache.records.empty());
            continue;
        }
        for (int id : p.ahead) EXPECT_TRUE(cache.records.contains({id, 0})) << id;
        for (int id : p.left) EXPECT_FALSE(cache.records.contains({id, 0})) << id;
        // What fails ahead is remembered as failed, as at placement.
        for (int id : {14, 15, 16, 24}) {
            ASSERT_TRUE(cache.records.contains({id, 0})) << id;
            EXPECT_FALSE(cache.records.at({id, 0})) << id;
        }
        // Records already made are kept.
        const auto first = cache.records.at({5, 0})->data;
        arena.execute([&] { decode_ahead(*doc, xobjects, *content, cache); });
        EXPECT_EQ(cache.records.at({5, 0})->data, first);
    }
}

}  // namespace
