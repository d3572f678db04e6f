#include <gtest/gtest.h>

#include "fax_fixture.h"
#include "pdf/pdf_import.h"
#include "pdf_fixture.h"

namespace {

using namespace fax_fixture;
using namespace pdf_import;
using ccitt::Decoder;
using ccitt::Params;

constexpr std::uint32_t kW = 37, kH = 23;

Params params(std::int64_t k, bool eol, bool align, bool black_is_1 = false) {
    Params p;
    p.k = k;
    p.columns = kW;
    p.rows = kH;
    p.end_of_line = eol;
    p.byte_align = align;
    p.black_is_1 = black_is_1;
    return p;
}

// Rows [from, kH) of a gray image are all white.
bool white_from(const Bytes& gray, std::uint32_t from) {
    for (std::size_t i = std::size_t{from} * kW; i < gray.size(); ++i)
        if (gray[i] != 255) return false;
    return true;
}

TEST(PdfImportFax, EveryParameterSetDecodesTheStripsLibtiffWrites) {
    const Bytes px = pattern(kW, kH);
    const Bytes g3 = encode(px, kW, kH, 3, 0);
    const Bytes g3_2d = encode(px, kW, kH, 3, 1);
    struct Case {
        const char* name;
        Bytes data;
        Params p;
        bool library;  // a TIFF states the set exactly
    };
    const std::vector<Case> cases = {
        {"Group 4", encode(px, kW, kH, 4), params(-1, false, false), true},
        {"Group 3 1-D with end-of-line codes", g3, params(0, true, false), true},
        {"Group 3 1-D, codes byte-aligned", encode(px, kW, kH, 3, 4), params(0, true, true), true},
        {"Group 3 2-D with end-of-line codes", g3_2d, params(4, true, false), true},
        {"Group 3 2-D, codes byte-aligned", encode(px, kW, kH, 3, 5), params(4, true, true), true},
        {"1-D rows byte-aligned without end-of-line codes", encode(px, kW, kH, 2), params(0, false, true), true},
        {"1-D without end-of-line codes", strip_eols(g3), params(0, false, false), false},
        {"1-D whose optional end-of-line codes are there", g3, params(0, false, false), false},
        {"2-D without end-of-line codes", strip_eols(g3_2d), params(4, false, false), false},
    };
    const Bytes want = gray_of(px);
    for (const Case& c : cases) {
        EXPECT_EQ(ccitt::library_expresses(c.p), c.library) << c.name;
        const auto got = ccitt::decode(c.data, c.p, kW, kH);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, want) << c.name;
        // Our own decoder reads every set, also those libtiff takes.
        const auto own = ccitt::decode(c.data, c.p, kW, kH, Decoder::Own);
        ASSERT_TRUE(own) << c.name;
        EXPECT_EQ(*own, want) << c.name;
        // BlackIs1: the samples of black runs are 1, which the gray space shows white.
        Params inverted = c.p;
        inverted.black_is_1 = true;
        EXPECT_EQ(ccitt::decode(c.data, inverted, kW, kH), gray_of(px, true)) << c.name;
    }
}

TEST(PdfImportFax, ByteAlignedGroup4RowsByHand) {
    // Two rows of 8: four black then four white, the second row the same as its reference.
    // Row 1: horizontal mode (001), white run 0 (00110101), black run 4 (011), V0 (1); row 2:
    // three V0. Aligned, each row is padded to a byte.
    const Bytes aligned = {0x26, 0xAE, 0xE0};
    const Bytes packed_bits = {0x26, 0xAF, 0xC0};
    const Bytes want = {0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255};
    Params p;
    p.k = -1;
    p.columns = 8;
    p.rows = 2;
    p.byte_align = true;
    EXPECT_FALSE(ccitt::library_expresses(p));
    EXPECT_EQ(ccitt::decode(aligned, p, 8, 2), want);
    p.byte_align = false;
    EXPECT_EQ(ccitt::decode(packed_bits, p, 8, 2), want);
    EXPECT_EQ(ccitt::decode(packed_bits, p, 8, 2, Decoder::Own), want);
}

TEST(PdfImportFax, ShortDataLeavesWhiteRowsAndBadCodesFail) {
    const Bytes px = pattern(kW, kH);
    struct Case {
        const char* name;
        Bytes data;
        Params p;
    };
    const std::vector<Case> cases = {
        {"Group 4", encode(px, kW, kH, 4), params(-1, false, false)},
        {"Group 3 1-D", encode(px, kW, kH, 3, 0), params(0, true, false)},
        {"1-D without end-of-line codes", strip_eols(encode(px, kW, kH, 3, 0)), params(0, false, false)},
    };
    for (const Case& c : cases)
        for (const Decoder d : {Decoder::Auto, Decoder::Own}) {
            const Bytes half(c.data.begin(), c.data.begin() + std::ptrdiff_t(c.data.size() / 2));
            const auto got = ccitt::decode(half, c.p, kW, kH, d);
            ASSERT_TRUE(got) << c.name;
            EXPECT_TRUE(white_from(*got, kH * 3 / 4)) << c.name;
            EXPECT_NE(*got, Bytes(kW * kH, 255)) << c.name;  // the first rows are there
            // Fewer rows than the image: the rest stays white; more: cut at the image.
            Params fewer = c.p;
            fewer.rows = 5;
            const auto top = ccitt::decode(c.data, fewer, kW, kH, d);
            ASSERT_TRUE(top) << c.name;
            EXPECT_TRUE(std::equal(top->begin(), top->begin() + 5 * kW, gray_of(px).begin())) << c.name;
            EXPECT_TRUE(white_from(*top, 5)) << c.name;
        }
    // Codes that are no codes: a row of 1-D data made of invalid bits.
    const Bytes junk(16, 0x01);
    EXPECT_FALSE(ccitt::decode(junk, params(-1, false, false), kW, kH, Decoder::Own));
}

TEST(PdfImportFax, ParametersAndTheirDefaults) {
    const Doc doc = pdf_fixture::open_pdf(pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",
        "<< >>",
        "<< /DecodeParms << /K -1 /Columns 100 /Rows 7 /EndOfBlock false /EndOfLine true /EncodedByteAlign true "
        "/BlackIs1 true >> >>",
        "<< /DP << /K 2 /Columns 0 /Rows -3 >> >>",
        "<< /DecodeParms [null << /K 4 >> << /K 5 >>] >>",
        "<< /DecodeParms 7 0 R >>",
        "<< /K -1 >>",
        "<< /DecodeParms << /K 1.5 /Columns (x) /BlackIs1 1 >> >>",
    }));
    auto p = [&](int obj) { return ccitt::params_of(doc.object({obj, 0}), 50); };
    const Params none = p(2);
    EXPECT_EQ(none.k, 0);
    EXPECT_EQ(none.columns, 1728u);
    EXPECT_EQ(none.rows, 50u);
    EXPECT_TRUE(none.end_of_block);
    EXPECT_FALSE(none.end_of_line || none.byte_align || none.black_is_1);
    const Params all = p(3);
    EXPECT_EQ(all.k, -1);
    EXPECT_EQ(all.columns, 100u);
    EXPECT_EQ(all.rows, 7u);
    EXPECT_FALSE(all.end_of_block);
    EXPECT_TRUE(all.end_of_line && all.byte_align && all.black_is_1);
    const Params dp = p(4);
    EXPECT_EQ(dp.k, 2);
    EXPECT_EQ(dp.columns, 1u);  // below 1 becomes 1
    EXPECT_EQ(dp.rows, 50u);    // not above 0: the height
    EXPECT_EQ(p(5).k, 4);       // the first dictionary of the array
    EXPECT_EQ(p(6).k, 0);       // a reference is not followed
    const Params wrong = p(8);  // entries of the wrong type take the defaults
    EXPECT_EQ(wrong.k, 0);
    EXPECT_EQ(wrong.columns, 1728u);
    EXPECT_FALSE(wrong.black_is_1);
}

TEST(PdfImportFax, Jbig2PagesWithAndWithoutGlobals) {
    const std::uint32_t w = 45, h = 17;
    const Bytes px = pattern(w, h, 3);
    const Bytes want = gray_of(px);
    EXPECT_EQ(decode_jbig2(jbig2_page(px, w, h), std::nullopt, w, h), want);
    // Global segments (an extension the decoder may ignore) before the page's own.
    Bytes ext;
    be32(ext, 0x00000001);
    const Bytes globals = segment(0, 62, 0, ext);
    EXPECT_EQ(decode_jbig2(jbig2_page(px, w, h, 1), globals, w, h), want);
    // A page smaller than the image leaves white around it; a larger one is cut to the image.
    const auto wide = decode_jbig2(jbig2_page(px, w, h), std::nullopt, w + 3, h + 2);
    ASSERT_TRUE(wide);
    for (std::uint32_t y = 0; y < h + 2; ++y)
        for (std::uint32_t x = 0; x < w + 3; ++x)
            ASSERT_EQ((*wide)[y * (w + 3) + x], x < w && y < h ? want[y * w + x] : 255) << x << "," << y;
    const auto cut = decode_jbig2(jbig2_page(px, w, h), std::nullopt, 8, 2);
    ASSERT_TRUE(cut);
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ((*cut)[y * 8 + x], want[y * w + x]);
}

TEST(PdfImportFax, Jbig2FailuresGiveNothing) {
    const std::uint32_t w = 16, h = 4;
    const Bytes px = pattern(w, h);
    Bytes short_region;
    be32(short_region, w);  // a region segment far too short
    Bytes broken = segment(0, 48, 1, Bytes(19, 0));
    broken[11] = static_cast<std::uint8_t>(w);
    const Bytes r = segment(1, 38, 1, short_region);
    broken.insert(broken.end(), r.begin(), r.end());
    EXPECT_FALSE(decode_jbig2(broken, std::nullopt, w, h));
    EXPECT_FALSE(decode_jbig2({}, std::nullopt, w, h));  // no page at all
    // Globals that fail to read.
    EXPECT_FALSE(decode_jbig2(jbig2_page(px, w, h, 1), segment(0, 38, 0, short_region), w, h));
}

}  // namespace
