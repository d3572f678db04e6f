/*
 * Checks how a PDF importer turns image XObjects into pictures on a page, and what asset file it
 * keeps for them. A test states an image dictionary and its data as text, ImageRun wraps them in a
 * small PDF, and place() runs the importer on that object and hands back what landed on the page.
 * Results are mostly compared twice: the pixels as placed, and those decoded again from the stored
 * PNG or JPEG. Some pictures stay undecoded until read, so checks of that state have to come
 * before pixels(). Reference encoders written on libpng and libjpeg supply expected bytes and
 * unusual inputs.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include <jpeglib.h>  // after <cstdio>, which it needs

#include "fax_fixture.h"
#include "interp_fixture.h"
#include "jpeg_fixture.h"
#include "pdf_fixture.h"
#include "file/file_io.h"
#include "render/image_io.h"
#include "text/text.h"

namespace {

using namespace interp_fixture;
using namespace pdf_import;
using Bytes = std::vector<std::uint8_t>;
using Px = std::array<std::uint8_t, 4>;

// Copies by range and not through a C string, so JPEG, fax and PNG bytes with zeros inside survive
// when they become stream data.
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }
// Bytes as a string, zeros included.
std::string bin(std::initializer_list<std::uint8_t> b) { return std::string(b.begin(), b.end()); }

// An image XObject as object 2, with any further objects after it.
struct ImageRun {
    // The catalog is object 1 and the image object 2, so more[0] is what a dictionary calls "3 0
    // R" and more[2] is "5 0 R". Putting anything ahead of them would shift the references written
    // in the cases.
    explicit ImageRun(const std::string& image, std::vector<std::string> more = {}) {
        std::vector<std::string> objects = {"<< /Type /Catalog >>", image};
        objects.insert(objects.end(), more.begin(), more.end());
        // Built here and not in an initializer list, because the document needs the finished
        // object list first. The page is 100 × 100.
        run.emplace(pdf_fixture::build_pdf(objects), 100, 100);
    }
    // Places object 2; the image object made, if any.
    const document::ImageObject* place() {
        (*run)->place_image(run->doc.object({2, 0}));
        // place_image is judged by the object list alone: an empty list means the image was
        // skipped. This holds for the first placement of a run. Once an object is there, a skipped
        // image would leave back() at the earlier one, so such cases look at objects.size()
        // instead.
        if ((*run)->objects.empty()) return nullptr;
        return (*run)->objects.back().object.get_if<document::ImageObject>();
    }
    // Owns the document and the page's objects. Pointers from place() lead into it, so they must
    // not outlive the ImageRun.
    std::optional<PageRun> run;
};

// The data goes into the stream as given: a caller that names a /Filter in `dict` must hand over
// bytes already encoded for it.
std::string image(const std::string& data, const std::string& dict) {
    return pdf_fixture::stream(data, "/Type /XObject /Subtype /Image " + dict);
}

// Splits the RGBA buffer into four-byte pixels, row by row from the first, so pixel (x, y) is at
// index y × width + x.
std::vector<Px> pixels(const vg::Image& img) {
    std::vector<Px> out;
    // Dereferencing rgba makes the pixels if the import put that off. After this call ready() no
    // longer tells whether the import decoded the picture itself.
    const Bytes& p = *img.rgba;
    // Stops at the last whole pixel: an empty buffer gives an empty list, and one to three stray
    // bytes at the end are dropped.
    for (std::size_t i = 0; i + 3 < p.size(); i += 4) out.push_back({p[i], p[i + 1], p[i + 2], p[i + 3]});
    return out;
}

// An opaque pixel; tests of transparency write their four bytes out.
Px gray(std::uint8_t g) { return {g, g, g, 255}; }

// The pixels placed, and the same read back from the stored file.
void expect_pixels(const document::ImageObject& img, const std::vector<Px>& want) {
    // Non-fatal, so the stored file is still checked when the placed pixels differ. The ASSERT
    // below leaves this helper but not the test that called it.
    EXPECT_EQ(pixels(img.image), want);
    const auto back = image_io::decode(*img.data);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels(*back), want);
}

// Runs one table of small uncompressed or Flate images through the import. A case states either
// the exact pixels or that nothing may be placed.
TEST(PdfImportImage, SamplesOfEachColourSpaceAndDepth) {
    struct Case {
        const char* name;
        std::string data;
        std::string dict;
        std::optional<std::vector<Px>> want;  // none: the image is skipped
    };
    // Two pixels of three bytes need 6 bytes. The cases give 5, which is refused, and 7, where the
    // spare byte is ignored.
    const std::string rgb2 = "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8";
    // The highest index is 1, so the table has two entries: 0 is red and 1 is green. Indices 2 and
    // 3 lie past it and are expected black.
    const std::string indexed2 = "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8";
    // Worked samples: 0x80 0x40 are two rows whose first bits are 10 and 01, so white black, then
    // black white. 0x1B is 00 01 10 11, giving 0, 85, 170, 255. Two inks of 10 and 20 cover 30,
    // and 255 - 30 = 225. In the 4-bit case 01 2F holds indices 0 1 2 and a padding F, and 10 0F
    // holds 1 0 0 and another.
    const std::vector<Case> cases = {
        {"1-bit rows padded to a byte", "\x80\x40", "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1",
         std::vector<Px>{gray(255), gray(0), gray(0), gray(255)}},
        {"RGB one byte short is skipped", "\x01\x02\x03\x04\x05", rgb2, std::nullopt},
        {"RGB one byte long decodes", "\x01\x02\x03\x04\x05\x06\x07", rgb2,
         std::vector<Px>{{1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"16 bits keep the high byte", "\x12\x34", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16",
         std::vector<Px>{gray(0x12)}},
        {"two inks without a usable transform: the gray of their coverage", "\x0A\x14",
         "/Width 1 /Height 1 /ColorSpace [/DeviceN [/A /B] /DeviceRGB 5 0 R] /BitsPerComponent 8",
         std::vector<Px>{gray(225)}},
        {"no colour space: three components", "\x07\x08\x09", "/Width 1 /Height 1 /BitsPerComponent 8",
         std::vector<Px>{{7, 8, 9, 255}}},
        {"no depth: 8 bits", "\x07\x08\x09", "/Width 1 /Height 1 /ColorSpace /DeviceRGB", std::vector<Px>{{7, 8, 9, 255}}},
        {"2-bit gray scales to bytes", "\x1B", "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2",
         std::vector<Px>{gray(0), gray(85), gray(170), gray(255)}},
        {"CMYK through the ink conversion", std::string("\0\0\0\0", 4),
         "/Width 1 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8", std::vector<Px>{{255, 255, 255, 255}}},
        {"an unknown depth is skipped", "\x01", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 3",
         std::nullopt},
        {"a 2-entry Indexed table gives black from index 2", std::string("\x00\x01\x02\x03", 4),
         "/Width 4 /Height 1 " + indexed2,
         std::vector<Px>{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}},
        {"Indexed at 8 bits reads 0 past the data", std::string("\x01", 1), "/Width 2 /Height 1 " + indexed2,
         std::vector<Px>{{0, 255, 0, 255}, {255, 0, 0, 255}}},
        {"4-bit Indexed rows of width 3 skip their last 4 bits", "\x01\x2F\x10\x0F",
         "/Width 3 /Height 2 /ColorSpace [/Indexed /DeviceGray 15 <00406080>] /BitsPerComponent 4",
         std::vector<Px>{gray(0x00), gray(0x40), gray(0x60), gray(0x40), gray(0x00), gray(0x00)}},
        {"Indexed without a table is skipped", bin({0}), "/Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1]",
         std::nullopt},
        {"Flate samples", pdf_fixture::zlib_deflated("\x10\x20\x30"), "/Width 1 /Height 1 /Filter /FlateDecode /ColorSpace /DeviceRGB",
         std::vector<Px>{{0x10, 0x20, 0x30, 255}}},
        {"[FlateDecode DCTDecode] is taken as a JPEG: skipped", pdf_fixture::zlib_deflated("\x10\x20\x30"),
         "/Width 1 /Height 1 /Filter [/FlateDecode /DCTDecode] /ColorSpace /DeviceRGB", std::nullopt},
        {"an image mask paints only its 0 samples: none here", "\xFF",
         "/Width 8 /Height 1 /ImageMask true /BitsPerComponent 1", std::vector<Px>(8, Px{0, 0, 0, 0})},
        {"a width that is no integer is skipped", "\x01\x02\x03", "/Width 1.0 /Height 1 /ColorSpace /DeviceRGB",
         std::nullopt},
        {"a height of 0 is skipped", "", "/Width 1 /Height 0 /ColorSpace /DeviceRGB", std::nullopt},
    };
    // A wrong presence ends the whole test through ASSERT, while wrong pixels are reported and the
    // remaining cases still run.
    for (const Case& c : cases) {
        // Fills objects 3 and 4 so that the array becomes object 5, the one the DeviceN case names
        // as its transform. An array is no function, which is what makes that transform unusable.
        ImageRun r(image(c.data, c.dict), {"null", "null", "[/DeviceRGB]"});
        const auto* img = r.place();
        // Ties the two together: past the next line img is set and c.want holds a value, so
        // dereferencing it is valid.
        ASSERT_EQ(img != nullptr, c.want.has_value()) << c.name;
        if (!img) continue;
        EXPECT_EQ(pixels(img->image), *c.want) << c.name;
        // The stored asset decodes to the same pixels.
        EXPECT_EQ(img->ext, "png") << c.name;
        // Decoded from the file bytes alone, so an error in writing the PNG shows up even where
        // the page's own pixels are right.
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(pixels(*back), *c.want) << c.name;
    }
}

// A JPEG in a spot colour holds tints: full ink is the spot colour, no ink is paper, each
// through the space's tint transform rather than read as grays.
TEST(PdfImportImage, JpegsOfSpotColoursGoThroughTheTintTransform) {
    // Used for the pixel positions below; the dictionary repeats the same size as text, so the two
    // must change together.
    const int w = 16, h = 8;  // grey_halves' size
    const Bytes jpeg = jpeg_fixture::grey_halves(0);
    ASSERT_FALSE(jpeg.empty());
    // The argument is the colour of full ink, here pure blue. The spaces differ in how they
    // express it, yet the same pixels are expected of them.
    for (const std::string& space : pdf_fixture::one_ink_spaces("0 0 1")) {
        SCOPED_TRACE(space);
        ImageRun run(image(str(jpeg), "/Width 16 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode /ColorSpace " +
                                          space));
        const document::ImageObject* img = run.place();
        ASSERT_TRUE(img);
        const std::vector<Px> got = pixels(img->image);
        ASSERT_EQ(got.size(), std::size_t{w} * h);
        // Row 4, columns 2 and 13: both lie well inside their halves, away from the edge at column
        // 8 where JPEG loss could blur the two values.
        const Px paper = got[std::size_t(4) * w + 2], ink = got[std::size_t(4) * w + 13];
        // The bounds leave 5 levels for JPEG loss. Paper must be near white and ink near (0, 0,
        // 255). Taken as plain grays the halves would have equal red and blue, which the ink
        // checks rule out.
        EXPECT_GE(paper[0], 250);
        EXPECT_GE(paper[2], 250);
        EXPECT_LE(ink[0], 5);
        EXPECT_LE(ink[1], 5);
        EXPECT_GE(ink[2], 250);

        // Stored samples of the same space alike: no ink, half, full.
        ImageRun samples(image(bin({0, 128, 255}), "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace " + space));
        const document::ImageObject* placed = samples.place();
        ASSERT_TRUE(placed);
        // A sample of 128 is a tint of 128/255, so red and green are 255 - 128 = 127 while blue
        // stays full. No loss is involved here, so the comparison is exact.
        EXPECT_EQ(pixels(placed->image), (std::vector<Px>{{255, 255, 255, 255}, {127, 127, 255, 255}, {0, 0, 255, 255}}));
    }
}

// A picture of two inks takes each pixel's colour through the space's transform of both tints,
// into whichever alternate space it names.
TEST(PdfImportImage, PicturesOfSeveralInksGoThroughTheirTransform) {
    // Object 3: the first ink takes red away, the second green, into RGB; objects 4 and 5 give
    // the same through CMYK and gray; object 6 a profile of three components.
    const std::vector<std::string> objects = {
        pdf_fixture::stream("{ 1 exch sub exch 1 exch sub exch 1 }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"),
        pdf_fixture::stream("{ 0 0 }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]"),
        pdf_fixture::stream("{ add 2 div 1 exch sub }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]"),
        pdf_fixture::stream("profile", "/N 3"),
    };
    // Colours of the tints (0,0), (1,0), (0,1) and (1,1): none is white, the first ink alone gives
    // cyan, the second alone magenta, both together blue.
    const std::vector<Px> coloured = {{255, 255, 255, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}, {0, 0, 255, 255}};
    struct Case {
        const char* name;
        std::string space;
        std::string data;
        std::string dict;
        std::vector<Px> want;
    };
    // Four pixels of two inks at 8 bits, so the stream must hold 8 bytes.
    const std::string eight = "/Width 4 /Height 1 /BitsPerComponent 8";
    // Interleaved by pixel, first ink then second, in the order of `coloured`.
    const std::string tuples = bin({0, 0, 255, 0, 0, 255, 255, 255});
    // The gray transform is 1 - (a + b) / 2, so one full ink gives 0.5, rounded up to 128. In the
    // 1-bit case 0x27 is 00 10 01 11, the same four tuples as bits. The last case alternates two
    // tuples, so a colour remembered from an earlier pixel must be matched to its own tuple.
    const std::vector<Case> cases = {
        {"RGB alternate", "[/DeviceN [/A /B] /DeviceRGB 3 0 R]", tuples, eight, coloured},
        {"CMYK alternate", "[/DeviceN [/A /B] /DeviceCMYK 4 0 R]", tuples, eight, coloured},
        {"gray alternate", "[/DeviceN [/A /B] /DeviceGray 5 0 R]", tuples, eight,
         {gray(255), gray(128), gray(128), gray(0)}},
        {"profile of three components", "[/DeviceN [/A /B] [/ICCBased 6 0 R] 3 0 R]", tuples, eight, coloured},
        {"1-bit inks", "[/DeviceN [/A /B] /DeviceRGB 3 0 R]", bin({0x27}), "/Width 4 /Height 1 /BitsPerComponent 1",
         coloured},
        {"Flate-compressed inks", "[/DeviceN [/A /B] /DeviceRGB 3 0 R]", pdf_fixture::zlib_deflated(tuples),
         eight + " /Filter /FlateDecode", coloured},
        {"repeated tuples keep their colours", "[/DeviceN [/A /B] /DeviceRGB 3 0 R]",
         bin({255, 0, 0, 255, 255, 0, 0, 255}), eight, {coloured[1], coloured[2], coloured[1], coloured[2]}},
    };
    for (const Case& c : cases) {
        // The functions and the profile follow the image as objects 3 to 6, the numbers that the
        // space strings refer to.
        ImageRun r(image(c.data, c.dict + " /ColorSpace " + c.space), objects);
        const auto* img = r.place();
        ASSERT_TRUE(img) << c.name;
        EXPECT_EQ(pixels(img->image), c.want) << c.name;
    }
    // Short samples are skipped rather than read past.
    ImageRun short_run(image(bin({0, 0, 255}), eight + " /ColorSpace [/DeviceN [/A /B] /DeviceRGB 3 0 R]"), objects);
    // Three bytes stand where four pixels of two inks need eight.
    EXPECT_FALSE(short_run.place());
}

// Puts the limit between 8000 × 8000, which is 64,000,000 pixels and is imported, and one column
// more, 64,008,000, which is not.
TEST(PdfImportImage, SizeLimit) {
    // All-white 1-bit gray, compressed: the pixel count alone decides.
    for (const auto& [w, imported] : {std::pair{8000, true}, std::pair{8001, false}}) {
        // A row takes (w + 7) / 8 bytes: 1000 for a width of 8000 and 1001 for 8001. The data is
        // complete in both cases, so a short stream cannot be the reason for the refusal.
        const std::string data = pdf_fixture::zlib_deflated(std::string(static_cast<std::size_t>((w + 7) / 8) * 8000, '\xFF'));
        ImageRun r(image(data, "/Width " + std::to_string(w) +
                                   " /Height 8000 /Filter /FlateDecode /ColorSpace /DeviceGray /BitsPerComponent 1"));
        const auto* img = r.place();
        // Presence must match the flag both ways, so a limit set too low fails here as well as one
        // set too high.
        ASSERT_EQ(img != nullptr, imported) << w;
        if (img) {
            // Only the size is compared; walking 64 million pixels would add time and nothing
            // about the limit.
            EXPECT_EQ(img->image.width, 8000u);
            EXPECT_EQ(img->image.height, 8000u);
        }
    }
}

// Follows one image through the matrices to the page, then checks the states and object kinds in
// which no image may be placed.
TEST(PdfImportImage, PlacedInTheUnitSquareFirstRowOnTop) {
    ImageRun r(image("\x01\x02\x03\x04\x05\x06", "/Width 1 /Height 2 /ColorSpace /DeviceRGB"));
    PageRun& run = *r.run;
    // Maps (x, y) to (x, 100 - y) on the 100-high page. It has to be set before restart() and
    // place(), whose results are measured against it.
    run.base = geom::Affine{1, 0, 0, -1, 0, 100};  // PDF user space, y up
    // Sends the unit square to x 10 to 50 and y 30 to 50 in user space, so the picture is 40 wide
    // and 20 high.
    run.restart(geom::Affine{40, 0, 0, 20, 10, 30});  // "40 0 0 20 10 30 cm"
    const auto* img = r.place();
    ASSERT_TRUE(img);
    // Pixel (0, 0) at the unit square's top left: user (0, 1) → page (10, 50).
    EXPECT_EQ(img->xform.apply({0, 0}), geom::Point(10, 50));
    // Pixel (1, 2) is the far corner of the 1 × 2 image: unit square (1, 0), user (50, 30), and
    // page y 100 - 30 = 70.
    EXPECT_EQ(img->xform.apply({1, 2}), geom::Point(50, 70));
    EXPECT_EQ(img->opacity, 1.0f);
    // No clip was set in this run, so the object must carry none.
    EXPECT_EQ(run->objects.back().clip, nullptr);

    // While a clipping text mode is in force, images are skipped.
    run->gs.text_clip = true;
    // Calls the importer directly, because place() would return the image already on the page and
    // hide that this one was skipped.
    run->place_image(run.doc.object({2, 0}));
    EXPECT_EQ(run->objects.size(), 1u);

    // A form, or anything but a stream, is no image.
    ImageRun form(pdf_fixture::stream("", "/Subtype /Form /Width 1 /Height 1"));
    // Width and height are valid here, so the /Form subtype is what rules the object out.
    EXPECT_FALSE(form.place());
    // The same entries as an image but without stream data: a plain dictionary.
    ImageRun dict("<< /Subtype /Image /Width 1 /Height 1 >>");
    EXPECT_FALSE(dict.place());
}

// Places one object twice in the same run and expects two page objects that share one decoded
// picture.
TEST(PdfImportImage, AnImagePlacedTwiceIsDecodedOnce) {
    ImageRun r(image("\x01\x02\x03", "/Width 1 /Height 1 /ColorSpace /DeviceRGB"));
    const auto* first = r.place();
    ASSERT_TRUE(first);
    // The handle and the id are copied before the second placement, so the comparison does not
    // lean on `first` staying valid while the object list grows.
    const auto data = first->data;
    const auto id = first->image.id;
    const auto* second = r.place();
    ASSERT_TRUE(second);
    // Compares the handles and not the bytes behind them: a second decoding would make equal bytes
    // in another buffer.
    EXPECT_EQ(second->data, data);
    EXPECT_EQ(second->image.id, id);
    // Sharing the picture must not merge the placements; both are drawn.
    EXPECT_EQ((*r.run)->objects.size(), 2u);
}

// Soft masks set the alpha, and the stored asset keeps it: opening the project decodes the asset
// again, which must give the same transparent pixels.
TEST(PdfImportImage, SoftMasksReachThePixelsAndTheAsset) {
    // Four pixels of three different bytes. None is zero, so the literal is not cut short when it
    // becomes a string.
    const std::string rgb = "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0";
    // A mask object and the alpha expected for the four pixels, row by row.
    struct Case {
        const char* name;
        std::string mask;  // object 3
        std::vector<std::uint8_t> alpha;
    };
    // The 1-bit mask holds a byte per row: 0x40 starts 01 and 0x80 starts 10, so the alpha is 0,
    // 255, 255, 0. A mask that has another size, too little data or no stream is dropped, and the
    // picture stays opaque and is still placed.
    const std::vector<Case> cases = {
        {"same size: per-pixel alpha", image(bin({0x00, 0x40, 0x80, 0xFF}), "/Width 2 /Height 2 /ColorSpace /DeviceGray"),
         {0, 0x40, 0x80, 0xFF}},
        {"1-bit mask", image("\x40\x80", "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1"),
         {0, 255, 255, 0}},
        {"another size: opaque", image(bin({0x00, 0x40, 0x80}), "/Width 3 /Height 1 /ColorSpace /DeviceGray"),
         {255, 255, 255, 255}},
        {"mask too short: opaque", image(bin({0x00, 0x40, 0x80}), "/Width 2 /Height 2 /ColorSpace /DeviceGray"),
         {255, 255, 255, 255}},
        {"not a stream: opaque", "<< /Width 2 /Height 2 >>", {255, 255, 255, 255}},
        {"all opaque", image("\xFF\xFF\xFF\xFF", "/Width 2 /Height 2"), {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // The mask is the first extra object, hence "3 0 R".
        ImageRun r(image(rgb, "/Width 2 /Height 2 /ColorSpace /DeviceRGB /SMask 3 0 R"), {c.mask});
        const auto* img = r.place();
        ASSERT_TRUE(img) << c.name;
        const auto px = pixels(img->image);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(px[i][3], c.alpha[i]) << c.name << " " << i;
            // Red must be unchanged even where alpha is 0: colours are kept as they are and not
            // multiplied by alpha. The cast makes values from 0x80 up compare as 128 to 255
            // whatever the sign of char.
            EXPECT_EQ(px[i][0], static_cast<std::uint8_t>(rgb[i * 3])) << c.name << " " << i;
        }
        // Raw samples have no file of their own to keep, so the asset is a PNG.
        ASSERT_EQ(img->ext, "png");
        const auto reopened = image_io::decode(*img->data);
        ASSERT_TRUE(reopened) << c.name;
        // Compared with the pixels on the page and not with the table, so colour and alpha are
        // both covered for the whole picture.
        EXPECT_EQ(pixels(*reopened), px) << c.name;

        // Saved in a project and opened again, the picture keeps its alpha.
        file_io::Project project;
        project.pages.emplace_back();
        // The project gets its own image object, made from the one on the page; `img` still
        // belongs to the run.
        project.pages.back().objects.emplace_back(*img);
        const text::FontLibrary fonts;
        // Saving gives the project as bytes in memory and open() reads them back, so the test
        // touches no disk. The same font library serves both ends.
        const auto saved = file_io::save(project, fonts);
        ASSERT_TRUE(saved) << c.name << ": " << saved.error();
        const auto opened = file_io::open(*saved, fonts);
        ASSERT_TRUE(opened) << c.name << ": " << opened.error();
        // The counts are checked first with ASSERT, since the index accesses below are only valid
        // for one page holding one object.
        ASSERT_EQ(opened->pages.size(), 1u);
        ASSERT_EQ(opened->pages[0].objects.size(), 1u);
        const auto* back = opened->pages[0].objects[0].get_if<document::ImageObject>();
        ASSERT_TRUE(back) << c.name;
        // These pixels come from the reopened project and not from the run, so alpha lost on the
        // way to the file or back would show here.
        EXPECT_EQ(pixels(back->image), px) << c.name;
    }
}

// ---- JPEG ---------------------------------------------------------------------------------------

// A w × h JPEG of one colour (CMYK for four samples).
Bytes tj_jpeg(int w, int h, const Bytes& sample) {
    // The number of bytes in `sample` is the number of components, so {90} makes a gray file,
    // three values an RGB one and four a CMYK one.
    Bytes px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), sample.begin(), sample.end());
    Bytes b = jpeg_fixture::encode(px, w, h, static_cast<int>(sample.size()));
    // A function that returns a value cannot use ASSERT, so a failed encoding is reported here and
    // the empty file is still returned.
    EXPECT_FALSE(b.empty());
    return b;
}

// The file without its Adobe (APP14) segment.
Bytes without_adobe(Bytes b) {
    // Starts past the two-byte start marker and hops from segment to segment. It ends at the first
    // position that does not begin with 0xFF, such as compressed data.
    for (std::size_t i = 2; i + 4 < b.size() && b[i] == 0xFF;) {
        // The big-endian length counts its own two bytes but not the two of the marker. The next
        // segment is therefore at i + 2 + len, and the same span is what gets erased.
        const std::size_t len = std::size_t{b[i + 2]} << 8 | b[i + 3];
        if (b[i + 1] == 0xEE) {
            b.erase(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i + 2 + len));
            return b;
        }
        i += 2 + len;
    }
    // Marks the test as failed and hands the file back unchanged, so a case that depends on the
    // missing marker cannot pass unnoticed.
    ADD_FAILURE() << "no Adobe segment";
    return b;
}

// Compares all four channels, alpha included, and lets each differ by up to `tolerance` inclusive.
// The bytes are widened to int first so that a difference can be negative.
bool near(const Px& a, const Px& b, int tolerance) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
    return true;
}

TEST(PdfImportImage, JpegsKeepTheirFileOrBecomePngWhenCmyk) {
    // TurboJPEG takes CMYK samples as Adobe stores them, 255 for no ink, and marks the file so.
    const Bytes cmyk = tj_jpeg(8, 8, {255, 0, 0, 255});
    // The inks that the samples 255 0 0 255 stand for once inverted: 255 - s gives 0 255 255 0,
    // which is magenta and yellow, so red.
    const auto ink = image_io::cmyk_to_rgb(0, 255, 255, 0);
    const Px red = {ink[0], ink[1], ink[2], 255};
    struct Case {
        const char* name;
        Bytes file;
        std::string ext;
        std::optional<Px> want;  // none: only that it decodes
    };
    // Without its marker the same file reads as inks 255 0 0 255, cyan under full black. That case
    // has no exact colour in the table and must merely be far from red.
    const std::vector<Case> cases = {
        {"RGB JPEG: the file itself", tj_jpeg(8, 8, {200, 30, 40}), "jpg", Px{200, 30, 40, 255}},
        {"gray JPEG", tj_jpeg(8, 8, {90}), "jpg", Px{90, 90, 90, 255}},
        {"CMYK with the Adobe marker: red", cmyk, "png", red},
        {"CMYK without the Adobe marker: the samples read as inks", without_adobe(cmyk), "png", std::nullopt},
    };
    for (const Case& c : cases) {
        // The dictionary says DeviceRGB for the gray and the CMYK file too. The expected results
        // show that the JPEG's own components decide.
        ImageRun r(image(str(c.file), "/Width 8 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceRGB"));
        const auto* img = r.place();
        ASSERT_TRUE(img) << c.name;
        EXPECT_EQ(img->ext, c.ext) << c.name;
        EXPECT_EQ(img->image.width, 8u);
        if (c.ext == "jpg") {
            // The asset must be the original file byte for byte; encoding it anew would lose
            // quality.
            EXPECT_EQ(*img->data, c.file) << c.name;
        }
        const auto px = pixels(img->image);
        if (c.want) {
            // Pixel 27 is row 3, column 3 of the 8 × 8 picture. The file is one flat colour, so
            // one pixel near the middle stands for it, within 3 levels of JPEG loss.
            EXPECT_TRUE(near(px[27], *c.want, 3)) << c.name << " " << int(px[27][0]) << " " << int(px[27][1]);
        } else {
            // The wide tolerance asks for a plainly different colour, so rounding or JPEG loss
            // cannot satisfy it.
            EXPECT_FALSE(near(px[27], red, 60)) << c.name;
        }
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back) << c.name;
        // PNG is lossless, so the asset must give exactly the pixels on the page.
        if (c.ext == "png") {
            EXPECT_EQ(pixels(*back), px) << c.name;
        }
    }
}

// w × h pixels of n components stored as given, with neither a colour transform nor a JFIF
// marker (TurboJPEG makes only 1, 3 or 4); `adobe` adds Adobe's marker all the same, saying no
// transform.
Bytes stored_jpeg(const Bytes& px, int w, int h, int n, bool adobe) {
    // mgr must stay the first member: libjpeg hands back a pointer to it, and the handler casts
    // that pointer to the whole struct to reach the jump buffer.
    struct Error {
        jpeg_error_mgr mgr;
        std::jmp_buf jump;
    };
    // Zeroed so that jpeg_destroy_compress below has a defined struct to look at even if creation
    // fails early.
    jpeg_compress_struct c{};
    Error err{};
    c.err = jpeg_std_error(&err.mgr);
    // libjpeg's own error_exit ends the process. This one jumps back to the setjmp below, so a
    // failed encoding becomes a failed expectation.
    err.mgr.error_exit = [](j_common_ptr ci) { std::longjmp(reinterpret_cast<Error*>(ci->err)->jump, 1); };
    unsigned char* out = nullptr;
    unsigned long size = 0;
    Bytes b;
    // setjmp gives 0 on the first pass and 1 when the handler jumps here. In the second case the
    // block is skipped, b stays empty and the cleanup still runs.
    if (setjmp(err.jump) == 0) {
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = static_cast<JDIMENSION>(w);
        c.image_height = static_cast<JDIMENSION>(h);
        c.input_components = n;
        // Must be set before jpeg_set_defaults, which chooses the stored colour space from it.
        c.in_color_space = JCS_UNKNOWN;
        jpeg_set_defaults(&c);
        // With an unknown space libjpeg stores the components as they come and clears both the
        // JFIF and the Adobe flag. The Adobe flag is therefore set after this call; set earlier it
        // would be lost.
        jpeg_set_colorspace(&c, JCS_UNKNOWN);
        c.write_Adobe_marker = adobe ? TRUE : FALSE;
        // Quality 100 uses the finest quantisation, which keeps the decoded samples within the few
        // levels that the tests allow.
        jpeg_set_quality(&c, 100, TRUE);
        jpeg_start_compress(&c, TRUE);
        // libjpeg advances next_scanline itself as rows are written, so the loop needs no counter
        // of its own.
        while (c.next_scanline < c.image_height) {
            // A row is w × n bytes, so `px` must hold w × h × n. The const_cast is there because
            // the row type is not const; the compressor only reads the row.
            JSAMPROW row = const_cast<std::uint8_t*>(px.data()) + std::size_t(c.next_scanline) * w * n;
            jpeg_write_scanlines(&c, &row, 1);
        }
        // Flushes the last data and sets out and size to their final values, so the copy has to
        // come after it.
        jpeg_finish_compress(&c);
        b.assign(out, out + size);
    }
    jpeg_destroy_compress(&c);
    // jpeg_mem_dest allocates the buffer with malloc and leaves it to the caller. b already has
    // its own copy.
    std::free(out);
    EXPECT_FALSE(b.empty());
    return b;
}

// Turns 0..1 into a byte, clamped and rounded to the nearest: 0.6 gives 153, and 0.5 gives 127.5,
// which becomes 128.
std::uint8_t unit_byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

// A JPEG of several inks holds their tints as its components: each pixel takes its colour through
// the space's transform, whatever colours the JPEG's own components would read as.
TEST(PdfImportImage, JpegsOfSeveralInksGoThroughTheirTransform) {
    // Object 3: two inks take red and green away, into RGB. Object 4: three inks take away one
    // primary each. Object 5: four inks, the first two taking red and green away and the last
    // two sharing blue.
    const std::vector<std::string> objects = {
        pdf_fixture::stream("{ 1 exch sub exch 1 exch sub exch 1 }", "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"),
        pdf_fixture::stream("{ 1 exch sub 3 1 roll 1 exch sub 3 1 roll 1 exch sub 3 1 roll }",
                            "/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]"),
        pdf_fixture::stream("{ add 2 div 1 exch sub 3 1 roll 1 exch sub exch 1 exch sub exch 3 -1 roll }",
                            "/FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1]"),
    };
    // The same transforms worked by hand, of tints 0..1.
    auto two = [](double a, double b) { return Px{unit_byte(1 - a), unit_byte(1 - b), 255, 255}; };
    // An ink takes away its own primary and no other, so a mix-up in the order of components would
    // show as swapped channels.
    auto three = [](double a, double b, double c) { return Px{unit_byte(1 - a), unit_byte(1 - b), unit_byte(1 - c), 255}; };
    // Blue loses the mean of the last two inks: with 0.2 and 0.6 it is 1 - 0.4 = 0.6, so 153.
    auto four = [](double a, double b, double c, double d) {
        return Px{unit_byte(1 - a), unit_byte(1 - b), unit_byte(1 - (c + d) / 2), 255};
    };
    // 16 × 8 pixels: the left half of one sample, the right half of another.
    const int w = 16, h = 8;
    // The border at column 8 falls on the edge of JPEG's 8 × 8 blocks. In a component stored at
    // full size a block is therefore flat, and neither half bleeds into the other.
    auto halves = [&](const Bytes& left, const Bytes& right) {
        Bytes px;
        for (int i = 0; i < w * h; ++i) {
            const Bytes& s = i % w < w / 2 ? left : right;
            px.insert(px.end(), s.begin(), s.end());
        }
        return px;
    };
    // Adobe's writers store 255 - value.
    auto inverted = [](Bytes b) {
        for (std::uint8_t& v : b) v = static_cast<std::uint8_t>(255 - v);
        return b;
    };
    // The samples 200 and 60 as tints, for the transforms above, which work in 0..1.
    const double t200 = 200 / 255.0, t60 = 60 / 255.0;
    // Two samples per pixel, one for each ink. On the left the second ink is full, so the colour
    // is (255, 0, 255); the right uses middle values that an end-point test would miss.
    const Bytes l2 = {0, 255}, r2 = {200, 60};
    const Bytes l3 = {255, 40, 0}, r3 = {10, 128, 230};
    const Bytes l4 = {255, 0, 51, 153}, r4 = {0, 255, 255, 255};  // tints 1 0 .2 .6 and 0 1 1 1
    // By the formula above the left half is (0, 255, 153) and the right half (255, 0, 0).
    const Px l4_px = four(1, 0, 0.2, 0.6), r4_px = four(0, 1, 1, 1);
    const std::string two_inks = "/ColorSpace [/DeviceN [/A /B] /DeviceRGB 3 0 R]";
    const std::string four_inks = "/ColorSpace [/DeviceN [/A /B /C /D] /DeviceRGB 5 0 R]";
    struct Case {
        const char* name;
        Bytes jpeg;
        std::string dict;  // besides the size and filter
        Px left, right;
    };
    // A /Decode of [1 0 0 1] turns the first ink alone: left 0 becomes 1, and right 200 becomes
    // 55/255. For four inks the Adobe marker means the samples are stored inverted. A [1 0 ...]
    // array on such a file takes the place of that inversion and does not add to it, so the
    // colours are those of the plain Adobe case.
    const std::vector<Case> cases = {
        {"two inks", stored_jpeg(halves(l2, r2), w, h, 2, false), two_inks, two(0, 1), two(t200, t60)},
        {"two inks, the first read through its /Decode range", stored_jpeg(halves(l2, r2), w, h, 2, false),
         two_inks + " /Decode [1 0 0 1]", two(1, 1), two(1 - t200, t60)},
        {"three inks stored as YCbCr", jpeg_fixture::encode(halves(l3, r3), w, h, 3),
         "/ColorSpace [/DeviceN [/A /B /C] /DeviceRGB 4 0 R]", three(1, 40 / 255.0, 0),
         three(10 / 255.0, 128 / 255.0, 230 / 255.0)},
        {"four inks with Adobe's marker are stored inverted", stored_jpeg(halves(inverted(l4), inverted(r4)), w, h, 4, true),
         four_inks, l4_px, r4_px},
        {"four inks as TurboJPEG stores them for Adobe", jpeg_fixture::encode(halves(inverted(l4), inverted(r4)), w, h, 4),
         four_inks, l4_px, r4_px},
        {"an Adobe file's /Decode [1 0 ...] turns them back once", stored_jpeg(halves(inverted(l4), inverted(r4)), w, h, 4, true),
         four_inks + " /Decode [1 0 1 0 1 0 1 0]", l4_px, r4_px},
        {"four inks without the marker read as stored", stored_jpeg(halves(l4, r4), w, h, 4, false), four_inks, l4_px,
         r4_px},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three functions go in as objects 3 to 5 for all cases; the space in c.dict
        // picks the one with the right number of inks.
        ImageRun run(image(str(c.jpeg), "/Width 16 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode " + c.dict), objects);
        const document::ImageObject* img = run.place();
        ASSERT_TRUE(img);
        // The file's own components are tints and would show wrong colours elsewhere, so the
        // converted pixels are stored as a PNG.
        EXPECT_EQ(img->ext, "png");
        ASSERT_EQ(img->image.width, 16u);
        const std::vector<Px> got = pixels(img->image);
        ASSERT_EQ(got.size(), std::size_t{w} * h);
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Px& want = i % w < w / 2 ? c.left : c.right;
            // Fatal at the first bad pixel, so one wrong transform gives one message and not 128.
            ASSERT_TRUE(near(got[i], want, 3)) << "pixel " << i << ": " << int(got[i][0]) << " " << int(got[i][1]) << " "
                                               << int(got[i][2]) << " for " << int(want[0]) << " " << int(want[1]) << " "
                                               << int(want[2]);
        }
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back);
        EXPECT_EQ(pixels(*back), got);
    }

    // Process colours stay as they were: an RGB JPEG keeps its file, undecoded, and a CMYK one
    // goes through the process conversion. A JPEG whose components are not the space's inks is
    // no picture of them and keeps its file too.
    const Bytes rgb = tj_jpeg(8, 8, {200, 30, 40}), gray_file = tj_jpeg(8, 8, {90});
    // The std::string around the first dictionary makes both tuples the same type, which the
    // braced list needs.
    for (const auto& [name, file, dict] : {std::tuple{"RGB", rgb, std::string("/ColorSpace /DeviceRGB")},
                                           std::tuple{"one component in two inks", gray_file, two_inks}}) {
        SCOPED_TRACE(name);
        ImageRun run(image(str(file), "/Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode " + dict), objects);
        const document::ImageObject* img = run.place();
        ASSERT_TRUE(img);
        EXPECT_EQ(img->ext, "jpg");
        EXPECT_EQ(*img->data, file);
        // Shows that the import kept the file without decoding it. Calling pixels() before this
        // line would make the check fail.
        EXPECT_FALSE(img->image.rgba.ready());
    }
    // Samples 255 0 0 255 are TurboJPEG's inverted form of inks 0 255 255 0, so the conversion
    // below must give red.
    ImageRun cmyk(image(str(tj_jpeg(8, 8, {255, 0, 0, 255})), "/Width 8 /Height 8 /Filter /DCTDecode /ColorSpace /DeviceCMYK"));
    const document::ImageObject* img = cmyk.place();
    ASSERT_TRUE(img);
    const auto ink = image_io::cmyk_to_rgb(0, 255, 255, 0);
    EXPECT_TRUE(near(pixels(img->image)[27], Px{ink[0], ink[1], ink[2], 255}, 3));
}

// Pictures whose asset gives back the page's pixels keep only the asset until something reads
// them; those whose pixels the import itself changes are made at once.
TEST(PdfImportImage, PicturesKeptAsTheirFileAreDecodedWhenFirstRead) {
    const std::string rgb_table = "[/Indexed /DeviceRGB 1 <FF0000 00FF00>]";
    // 24 columns make rows of three whole bytes. The fax case repeats the size as text in its
    // dictionary.
    const std::uint32_t fw = 24, fh = 6;
    const Bytes fax = fax_fixture::pattern(fw, fh);
    std::vector<Px> fax_px;
    // The gray pixels that the fax must show, taken from the pattern itself and not from a
    // decoder.
    for (const std::uint8_t g : fax_fixture::gray_of(fax)) fax_px.push_back(gray(g));
    const Bytes jpeg = tj_jpeg(8, 4, {200, 30, 40});
    // The masks have the size of the 8 × 4 JPEG; a mask of another size would be ignored and the
    // masked case would test nothing.
    const std::string masks = "/ColorSpace /DeviceGray /Width 8 /Height 4";
    // 32 bytes are the 8 × 4 mask samples. One transparent pixel is set in the first mask, which
    // is enough to change the picture; the second stays opaque throughout.
    std::string see_through(32, '\xFF'), opaque(32, '\xFF');
    see_through[0] = '\x00';
    // `deferred` says whether the pixels must still be unmade after placing. An empty `want`
    // compares with the decoded asset, since JPEG loss rules out exact numbers.
    struct Case {
        const char* name;
        std::string image;
        bool deferred;
        std::vector<Px> want;  // empty: those of the asset
    };
    const Px red{255, 0, 0, 255}, green{0, 255, 0, 255};
    // An opaque soft mask leaves a JPEG as its own file, so it stays deferred. A mask with one
    // clear pixel, or CMYK components, makes the page differ from the file, so the pixels are made
    // at import.
    const std::vector<Case> cases = {
        {"a JPEG", image(str(jpeg), "/Width 8 /Height 4 /Filter /DCTDecode"), true, {}},
        {"a JPEG under an opaque soft mask", image(str(jpeg), "/Width 8 /Height 4 /Filter /DCTDecode /SMask 4 0 R"),
         true, {}},
        {"indexed", image(bin({0, 1, 1, 0}), "/Width 2 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 8"),
         true, {red, green, green, red}},
        {"gray samples", image(bin({10, 200, 30, 40}), "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8"),
         false, {gray(10), gray(200), gray(30), gray(40)}},
        {"a fax", image(str(fax_fixture::encode(fax, fw, fh, 4)),
                        "/Width 24 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                        "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 24 >>"),
         true, fax_px},
        {"RGB samples", image("\x01\x02\x03", "/Width 1 /Height 1 /ColorSpace /DeviceRGB"), false, {{1, 2, 3, 255}}},
        {"a JPEG under a soft mask", image(str(jpeg), "/Width 8 /Height 4 /Filter /DCTDecode /SMask 3 0 R"), false, {}},
        {"a CMYK JPEG", image(str(tj_jpeg(8, 8, {255, 0, 0, 255})), "/Width 8 /Height 8 /Filter /DCTDecode"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mask with the clear pixel is object 3 and the opaque one object 4, matching the
        // /SMask entries in the cases.
        ImageRun r(c.image, {image(see_through, masks), image(opaque, masks)});
        const auto* img = r.place();
        ASSERT_TRUE(img);
        // Must come before pixels(), which would make a deferred picture ready.
        EXPECT_EQ(img->image.rgba.ready(), !c.deferred);
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back);
        // The size has to be known while the pixels are not, since layout needs it; it is compared
        // with what the asset really decodes to.
        EXPECT_EQ(img->image.width, back->width);
        EXPECT_EQ(img->image.height, back->height);
        EXPECT_EQ(pixels(img->image), c.want.empty() ? pixels(*back) : c.want);
    }

    // A JPEG whose header gives no size is dropped; one whose data is damaged past a readable
    // header keeps its place and file, and has no pixels when read.
    Bytes header_only = tj_jpeg(8, 8, {1, 2, 3});
    // Cuts the file ahead of the frame header, the segment that gives width and height.
    header_only.resize(20);
    ImageRun none(image(str(header_only), "/Width 8 /Height 8 /Filter /DCTDecode"));
    EXPECT_FALSE(none.place());
    Bytes cut = tj_jpeg(8, 8, {1, 2, 3});
    // Removes the tail and leaves the headers whole, so the size can be read but the picture
    // cannot be decoded to its end.
    cut.resize(cut.size() - 40);
    ImageRun damaged(image(str(cut), "/Width 8 /Height 8 /Filter /DCTDecode"));
    const auto* img = damaged.place();
    ASSERT_TRUE(img);
    // The damaged file is kept as it came, neither repaired nor replaced.
    EXPECT_EQ(*img->data, cut);
    EXPECT_EQ(img->image.width, 8u);
    // Asking for the pixels makes the decoder run here. It fails, and the result is an empty
    // handle and not a partly filled picture.
    EXPECT_FALSE(img->image.rgba);
}

// The JPEG decoder makes the size its header declares, so that is the size the limit holds to,
// whatever the dictionary says.
TEST(PdfImportImage, SizeLimitOfAJpegIsItsHeaders) {
    // The same two sides as for raw samples, but square: 8001 × 8001 is refused and 8000 × 8000
    // accepted.
    for (const auto& [side, imported] : {std::pair{8000, true}, std::pair{8001, false}}) {
        Bytes jpeg = tj_jpeg(8, 8, {1, 2, 3});
        // Finds the baseline frame header, marker FF C0, in a small valid file. Its size fields
        // are then overwritten, which avoids encoding 64 million pixels.
        const auto sof = std::ranges::search(jpeg, Bytes{0xFF, 0xC0});
        ASSERT_FALSE(sof.empty());
        const auto at = static_cast<std::size_t>(sof.begin() - jpeg.begin());
        // After the two marker bytes come a two-byte length and one byte of precision, so the
        // height starts at offset 5 and the width at offset 7.
        for (const std::size_t i : {at + 5, at + 7}) {
            // Big-endian: 8001 is 0x1F41, written as 1F then 41.
            jpeg[i] = static_cast<std::uint8_t>(side >> 8);
            jpeg[i + 1] = static_cast<std::uint8_t>(side & 0xFF);
        }
        // The dictionary still claims 8 × 8, far below the limit, so the header's size is the one
        // being judged.
        ImageRun r(image(str(jpeg), "/Width 8 /Height 8 /Filter /DCTDecode"));
        const auto* img = r.place();
        ASSERT_EQ(img != nullptr, imported) << side;
        // The file holds the data of an 8 × 8 picture, so the declared width is checked and the
        // pixels are left unread.
        if (img) EXPECT_EQ(img->image.width, static_cast<std::uint32_t>(side));
    }
}

// JPEG has no alpha channel, so a soft mask that changes pixels forces the asset into PNG.
TEST(PdfImportImage, MaskedJpegIsStoredAsPngWithItsAlpha) {
    const Bytes jpeg = tj_jpeg(2, 2, {200, 30, 40});
    ImageRun r(image(str(jpeg), "/Width 2 /Height 2 /Filter /DCTDecode /SMask 3 0 R"),
               {image(bin({0x00, 0x40, 0x80, 0xFF}), "/Width 2 /Height 2 /ColorSpace /DeviceGray")});
    const auto* img = r.place();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ext, "png");
    const auto back = image_io::decode(*img->data);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels(*back), pixels(img->image));
    // The second mask sample. A lost mask would read 255 here.
    EXPECT_EQ(pixels(*back)[1][3], 0x40);
}

// ---- bilevel filters ------------------------------------------------------------------------------

TEST(PdfImportImage, FaxAndJbig2ImagesBecomeGrayPngs) {
    // 24 columns are whole bytes in a 1-bit row; widths that end inside a byte are tested further
    // down.
    const std::uint32_t w = 24, h = 6;
    const Bytes px = fax_fixture::pattern(w, h);
    // One gray byte a pixel as the import should show it, the reference for the cases that decode.
    const Bytes want = fax_fixture::gray_of(px);
    const std::string dims = "/Width 24 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 1 ";
    const std::string g4 = str(fax_fixture::encode(px, w, h, 4));
    // `more` holds objects from 3 on, and an empty `gray` means that nothing may be placed.
    struct Case {
        const char* name;
        std::string image;
        std::vector<std::string> more;
        std::optional<Bytes> gray;
    };
    Bytes g4_half(g4.begin(), g4.begin() + std::ptrdiff_t(g4.size() / 2));
    // The second case writes the filter as an array and the parameters under the short key /DP. In
    // the globals case the shared segment is in its own stream, object 3, and the page can be
    // decoded only with it. The last two hold data that does not decode, and the image is then
    // dropped.
    const std::vector<Case> cases = {
        {"Group 4", image(g4, dims + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 24 >>"), {}, want},
        {"Group 4 behind another filter name", image(g4, dims + "/Filter [/CCITTFaxDecode] /DP << /K -1 /Columns 24 >>"),
         {}, want},
        {"JBIG2", image(str(fax_fixture::jbig2_page(px, w, h)), dims + "/Filter /JBIG2Decode"), {}, want},
        {"JBIG2 with globals",
         image(str(fax_fixture::jbig2_page(px, w, h, 1)), dims + "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 3 0 R >>"),
         {pdf_fixture::stream(str(fax_fixture::segment(0, 62, 0, {0, 0, 0, 1})))}, want},
        {"JBIG2 that fails", image(std::string("\x00\x00\x00\x00\x26", 5), dims + "/Filter /JBIG2Decode"), {}, std::nullopt},
        {"CCITT that fails", image(std::string(16, '\x01'), dims + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 24 >>"),
         {}, std::nullopt},
    };
    for (const Case& c : cases) {
        ImageRun r(c.image, c.more);
        const auto* img = r.place();
        ASSERT_EQ(img != nullptr, c.gray.has_value()) << c.name;
        if (!img) continue;
        std::vector<Px> expect;
        // Widens a gray byte to an opaque pixel, the form in which the page and the decoded asset
        // are compared.
        for (std::uint8_t g : *c.gray) expect.push_back(gray(g));
        EXPECT_EQ(pixels(img->image), expect) << c.name;
        EXPECT_EQ(img->ext, "png");
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(pixels(*back), expect) << c.name;
    }
}

// Calls the lookup of JBIG2 globals directly on dictionaries, since a wrong choice of stream is
// hard to tell from a failed decode in a whole image.
TEST(PdfImportImage, Jbig2GlobalsFromTheDecodeParameters) {
    // The contents only have to be recognizable; no JBIG2 decoder sees them in this test.
    const std::string g = pdf_fixture::stream("GLOBALS");
    // Compressed, so a result of "PACKED" proves that the stream's own filter was undone.
    const std::string flate = pdf_fixture::stream(pdf_fixture::zlib_deflated("PACKED"), "/Filter /FlateDecode");
    // The dictionaries stand for image dictionaries and differ in how they reach the globals:
    // directly, under /DP, in an array, or through a reference to another object. Their position
    // in the list is their object number, so a new one has to go at the end.
    const Doc doc = pdf_fixture::open_pdf(pdf_fixture::build_pdf({
        "<< /Type /Catalog >>",                                            // 1
        g,                                                                 // 2
        flate,                                                             // 3
        "<< /DecodeParms << /JBIG2Globals 2 0 R >> >>",                    // 4
        "<< /DP << /JBIG2Globals 3 0 R >> >>",                             // 5
        "<< /DecodeParms [null << /Other 1 >> 9 0 R << /JBIG2Globals 2 0 R >>] >>",  // 6
        "<< /DecodeParms 10 0 R >>",                                       // 7
        "<< /DecodeParms << /JBIG2Globals << /Length 1 >> >> >>",          // 8
        "<< /JBIG2Globals 3 0 R >>",                                       // 9
        "<< /JBIG2Globals 2 0 R >>",                                       // 10
        "<< /DecodeParms << /JBIG2Globals 11 0 R >> >>",                   // 11: not a stream
    }));
    // Lends its library, fonts and resources to the inputs below; it must outlive the interpreter
    // that uses them.
    PageRun run;
    struct Case {
        int obj;
        std::optional<std::string> want;
    };
    // Object 6 has an array where null and a dictionary without globals are passed over. The third
    // entry, object 9, is the first that has them and wins over the fourth. Objects 8 and 11 name
    // plain dictionaries, which have no stream data, so there is no result.
    const std::vector<Case> cases = {
        {4, "GLOBALS"}, {5, "PACKED"}, {6, "PACKED"}, {7, "GLOBALS"}, {8, std::nullopt}, {11, std::nullopt},
    };
    const RunInputs in{doc, run.library, run.fonts, {}, run.resources, geom::Affine::identity(), 100, 100};
    const Interp interp(in, geom::Affine::identity());
    for (const Case& c : cases) {
        const auto got = interp.jbig2_globals(doc.object({c.obj, 0}));
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.obj;
        if (got) {
            EXPECT_EQ(str(*got), *c.want) << c.obj;
        }
    }
}

// Tests gray_image and encode_png on their own, without a PDF, and above all their refusals.
TEST(PdfImportImage, GrayImagesAndPngEncoding) {
    // Six bytes for 3 × 2 pixels, exactly what gray_image needs for the size given below.
    const Bytes g = {0, 128, 255, 7, 8, 9};
    const ImageRecord r = gray_image(g, 3, 2);
    EXPECT_EQ(r.ext, "png");
    EXPECT_EQ(pixels(r.image).at(1), gray(128));
    const auto back = image_io::decode(*r.data);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels(*back), pixels(r.image));
    // A short buffer: no asset, the pixels that are there.
    const ImageRecord short_one = gray_image(Bytes{1, 2}, 3, 2);
    // The data pointer is set even on failure and leads to an empty file, so a caller can test
    // empty() without a null check first.
    EXPECT_TRUE(short_one.data->empty());
    // Two gray bytes become two RGBA pixels, 8 bytes; the four missing pixels are not invented.
    EXPECT_EQ(short_one.image.rgba->size(), 8u);

    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    // A 2 × 1 picture needs 8 bytes and has 7. Failure is an empty result and not an exception.
    EXPECT_TRUE(encode_png(Bytes(7, 0), 2, 1).empty());
    EXPECT_TRUE(encode_png(rgba, 0, 1).empty());
    // 65536 × 65536 pixels need 2^34 bytes. In 32 bits that product wraps to 0 and would seem to
    // fit any buffer, so the size check has to be made in a wider type.
    EXPECT_TRUE(encode_png(rgba, 0x10000, 0x10000).empty());
    const auto png = encode_png(rgba, 2, 1);
    const auto decoded = image_io::decode(png);
    ASSERT_TRUE(decoded);
    // The alphas 4 and 8 are nearly transparent, where multiplying colours by alpha and dividing
    // again would lose bits. The bytes must come back exactly.
    EXPECT_EQ(*decoded->rgba, rgba);
}

// Indexed images up to 8 bits keep their indices as a palette PNG, which must give back exactly
// the pixels of the page: every depth, indices past the table (black), rows padded to a byte,
// data cut short, the largest table; a soft mask makes the asset RGBA with its alpha.
TEST(PdfImportImage, IndexedImagesStorePalettePngsOfTheSamePixels) {
    struct Case {
        const char* name;
        std::string data;
        std::string dict;
        int color_type;  // of the stored PNG: 3 palette, 6 RGBA
    };
    std::string table256;
    // Entry e is (e, 255 - e, e / 2), so an index that is off by one shows in at least two
    // channels.
    for (int e = 0; e < 256; ++e) table256 += {char(e), char(255 - e), char(e / 2)};
    std::string all_indices;
    // The indices run from 255 down to 0, so the 16 × 16 picture uses the whole table once.
    for (int i = 0; i < 256; ++i) all_indices += char(255 - i);
    // Three entries: red, green, blue. With 2-bit indices the value 3 is possible and lies past
    // the end.
    const std::string rgb_table = "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]";
    // Packed samples run from the high bit: 0xA0 in a 1-bit row of width 3 is 1 0 1, and 0x1B in
    // 2-bit samples is 0 1 2 3. The case cut short has 2 bytes for 3 pixels and is still placed,
    // unlike direct colours with missing data.
    const std::vector<Case> cases = {
        {"1 bit, a width inside a byte", "\xA0\x40", "/Width 3 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 1", 3},
        {"2 bits with index 3 past the table", "\x1B\xE4", "/Width 4 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 2", 3},
        {"4 bits, gray table", "\x01\x2F\x10\x0F",
         "/Width 3 /Height 2 /ColorSpace [/Indexed /DeviceGray 15 <00406080>] /BitsPerComponent 4", 3},
        {"8 bits, data cut short", "\x02\x01", "/Width 3 /Height 1 /ColorSpace " + rgb_table + " /BitsPerComponent 8", 3},
        {"8 bits, all 256 entries", all_indices,
         "/Width 16 /Height 16 /ColorSpace [/Indexed /DeviceRGB 255 5 0 R] /BitsPerComponent 8", 3},
        {"8 bits, a CMYK table", "\x00\x01",
         "/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 1 <00000000 FF000000>] /BitsPerComponent 8", 3},
        {"masked", "\x00\x01\x02\x00",
         "/Width 2 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 8 /SMask 3 0 R", 6},
    };
    const std::string mask = image(bin({0x00, 0x40, 0x80, 0xFF}), "/Width 2 /Height 2 /ColorSpace /DeviceGray");
    for (const Case& c : cases) {
        // The mask is object 3, "null" holds place 4, and the table stream is object 5, the number
        // used by the case with 256 entries.
        ImageRun r(image(c.data, c.dict), {mask, "null", pdf_fixture::stream(table256)});
        const auto* img = r.place();
        ASSERT_TRUE(img) << c.name;
        ASSERT_EQ(img->ext, "png") << c.name;
        ASSERT_GT(img->data->size(), 25u) << c.name;
        // In a PNG 8 bytes of signature, 8 of chunk length and type and 8 of width and height come
        // first. Byte 24 is then the bit depth and byte 25 the colour type.
        EXPECT_EQ((*img->data)[25], c.color_type) << c.name;
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back) << c.name;
        // Here the picture decoded from the palette file and the page must agree; the explicit
        // colours are checked after the loop.
        EXPECT_EQ(pixels(*back), pixels(img->image)) << c.name;
    }

    // What the page shows, against the table by hand.
    ImageRun two(image("\x1B\xE4", "/Width 4 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 2"));
    const auto* img = two.place();
    ASSERT_TRUE(img);
    const Px red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    // 0x1B gives indices 0 1 2 3 and 0xE4 gives 3 2 1 0, and index 3 has no entry, so it is black
    // in both rows.
    EXPECT_EQ(pixels(img->image), (std::vector<Px>{red, green, blue, black, black, blue, green, red}));
    // In this run the table is the first extra object, hence "3 0 R" where the case above says 5.
    ImageRun all(image(all_indices, "/Width 16 /Height 16 /ColorSpace [/Indexed /DeviceRGB 255 3 0 R] /BitsPerComponent 8"),
                 {pdf_fixture::stream(table256)});
    const auto* full = all.place();
    ASSERT_TRUE(full);
    // The first index is 255, so the entry is (255, 0, 255 / 2 = 127); the last pixel is index 0,
    // (0, 255, 0).
    EXPECT_EQ(pixels(full->image).front(), (Px{255, 0, 127, 255}));
    EXPECT_EQ(pixels(full->image).back(), (Px{0, 255, 0, 255}));
}

// What libpng writes for one index byte a pixel and these colours at the import's level, with
// its own choices for the rest.
void append_to(png_structp png, png_bytep data, png_size_t n) {
    // The pointer is the one given to png_set_write_fn, so both functions below must pass the
    // address of a Bytes.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// The reference for a byte-for-byte comparison. Calls that would change the file, such as filters
// or window size, are left out so that libpng's defaults apply.
Bytes libpng_palette_png(const Bytes& indices, std::uint32_t w, std::uint32_t h, const std::vector<png_color>& colors) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    png_set_write_fn(png, &out, append_to, nullptr);
    // Shares the importer's own level constant: another level would give a valid but different
    // file and fail the comparison.
    png_set_compression_level(png, png_level);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette is written with exactly the entries passed in, so the caller decides how long it
    // is.
    png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    png_write_info(png, info);
    // Rows are stored one after another without padding, a byte a pixel, so row y starts at y × w.
    for (std::uint32_t y = 0; y < h; ++y) png_write_row(png, indices.data() + std::size_t{y} * w);
    png_write_end(png, nullptr);
    // Frees both structures. `out` is an ordinary local and keeps the bytes that were written.
    png_destroy_write_struct(&png, &info);
    return out;
}

// The palette PNG is byte for byte the file libpng makes of the same picture: the sizes around
// the cut windows of small images (the header names the smallest that holds the data), image
// data over several 8 KiB chunks, more than the 32 KiB window, rows longer than the writer's
// stripe, one colour or a few entries.
TEST(PdfImportImage, PalettePngsAreTheFilesLibpngWrites) {
    // The pattern and the number of colours steer how well the data compresses, and so which paths
    // of the deflater run.
    struct Case {
        std::uint32_t w, h;
        int colors;  // entries of the table the indices use
        int noise;   // 0 flat bands, 1 a pattern, 2 noise
    };
    // Image data is h rows of a filter byte and w indices. 15 × 16 makes 16 × 16 = 256 bytes and
    // 16 × 16 makes 272, just past that size; 127 × 128 makes 16384 and 128 × 128 makes 16512 in
    // the same way. 300 × 200 makes 60200, more than the 32 KiB window.
    const Case cases[] = {{1, 1, 1, 0},      {3, 2, 3, 1},     {15, 16, 4, 1},     {16, 16, 4, 1},
                          {31, 32, 16, 2},   {127, 128, 7, 2}, {128, 128, 7, 2},   {300, 200, 256, 2},
                          {700, 200, 5, 1},  {200, 700, 90, 0}, {70000, 2, 256, 2}, {1, 9000, 2, 1}};
    std::string table;
    std::vector<png_color> colors;
    for (int e = 0; e < 256; ++e) {
        // The product e × 7 wraps at 256 through the cast, which is fine for a colour that just
        // has to vary.
        const png_color c{std::uint8_t(e), std::uint8_t(255 - e), std::uint8_t(e * 7)};
        colors.push_back(c);
        table += {char(c.red), char(c.green), char(c.blue)};
    }
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        Bytes indices(std::size_t{c.w} * c.h);
        // Seeded from the size, so a case has the same picture on each run and a failure can be
        // repeated.
        std::uint32_t seed = c.w * 31u + c.h;
        int top = 0;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // A linear congruential step in unsigned arithmetic, where wrapping at 2^32 is defined
            // behaviour.
            seed = seed * 1664525u + 1013904223u;
            const std::size_t x = i % c.w, y = i / c.w;
            // Noise is taken from the top byte, because the low bits of such a generator repeat
            // after short periods.
            const std::uint32_t v = c.noise == 0 ? std::uint32_t(y / 9 + x / 50) : c.noise == 1 ? std::uint32_t(x * 3 + y) : seed >> 24;
            // Keeps the index below c.colors, within the part of the table this case is meant to
            // use.
            indices[i] = std::uint8_t(v % std::uint32_t(c.colors));
            // Tracks the highest index really used, which can be lower than c.colors - 1 in a
            // small picture.
            top = std::max(top, int{indices[i]});
        }
        ImageRun r(image(str(indices), "/Width " + std::to_string(c.w) + " /Height " + std::to_string(c.h) +
                                           " /ColorSpace [/Indexed /DeviceRGB 255 3 0 R] /BitsPerComponent 8"),
                   {pdf_fixture::stream(table)});
        const auto* img = r.place();
        ASSERT_TRUE(img) << name;
        // The stored palette is expected to end at the highest index used, although the PDF table
        // has 256 entries. With a top index of 3 it has 4 colours.
        const std::vector<png_color> used(colors.begin(), colors.begin() + top + 1);
        EXPECT_TRUE(*img->data == libpng_palette_png(indices, c.w, c.h, used)) << name;
    }
}

// An indexed picture's pixels come from its indices while its page holds them and from its
// asset once they are given up: the same pixels either way, and nothing made before it is read.
TEST(PdfImportImage, IndexedPixelsFromTheIndicesOrTheAssetAlike) {
    // Three entries, so the 2-bit case also covers an index past the table when the pixels are
    // made from indices.
    const std::string rgb_table = "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xA0\x40", "/Width 3 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 1"},
        {"\x1B\xE4", "/Width 4 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 2"},
        {"\x00\x01\x02\x03\x01\x00", "/Width 3 /Height 2 /ColorSpace " + rgb_table + " /BitsPerComponent 8"},
        {"\x00\x01", "/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 1 <00000000 FF000000>] /BitsPerComponent 8"},
    };
    for (const auto& [data, dict] : cases) {
        SCOPED_TRACE(dict);
        // Two separate runs of the same picture: one keeps its indices, the other loses them
        // before anything is read.
        ImageRun held(image(data, dict));
        const auto* a = held.place();
        ImageRun given_up(image(data, dict));
        const auto* b = given_up.place();
        ASSERT_TRUE(a && b);
        // Nothing may be decoded yet. If b had its pixels already, dropping its indices below
        // would prove nothing.
        EXPECT_FALSE(a->image.rgba.ready());
        EXPECT_FALSE(b->image.rgba.ready());
        // Has to run before b is first read. From then on the stored PNG is the one source left
        // for b's pixels. Entries without a record are passed over.
        for (auto& [id, record] : given_up.run->images.records)
            if (record) release_indices(*record);
        const auto back = image_io::decode(*a->data);
        ASSERT_TRUE(back);
        // `a` is read from the indices it still holds and must agree with the PNG, which `b` has
        // to use.
        EXPECT_EQ(pixels(a->image), pixels(*back));
        EXPECT_EQ(pixels(b->image), pixels(*back));
    }
}

// Rows of `row_bytes` each behind PNG predictors, row y's filter type types[y % size]: each
// byte less its prediction from the byte `bpp` to its left, the one above, or both.
std::string png_predicted(const std::string& raw, std::size_t row_bytes, std::size_t bpp, const std::vector<int>& types) {
    // Gives the unfiltered byte as 0 to 255 whatever the sign of char; the predictions below would
    // go wrong with negative values.
    const auto at = [&](std::size_t y, std::size_t x) -> int {
        return static_cast<std::uint8_t>(raw[y * row_bytes + x]);
    };
    std::string out;
    // `raw` must be whole rows: with a partial last row at() would read past its end.
    for (std::size_t y = 0; y * row_bytes < raw.size(); ++y) {
        // The types are used in turn, so {2} filters all rows with Up and five types over four
        // rows leave the last unused. The list must not be empty.
        const int type = types[y % types.size()];
        // A filtered row is one byte longer than the raw one, since its type comes first.
        out += static_cast<char>(type);
        for (std::size_t x = 0; x < row_bytes; ++x) {
            // Neighbours outside the picture count as 0: the left one in the first pixel of a row,
            // the upper one in the first row.
            const int a = x >= bpp ? at(y, x - bpp) : 0, b = y > 0 ? at(y - 1, x) : 0;
            const int c = x >= bpp && y > 0 ? at(y - 1, x - bpp) : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Takes the neighbour closest to a + b - c, with ties going to the left, then the
            // upper one. For a = 10, b = 20, c = 15 the estimate is 15, so c is taken.
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            // The order is PNG's numbering of filter types, None, Sub, Up, Average, Paeth, because
            // the type is used as the index.
            const int pred[] = {0, a, b, (a + b) / 2, paeth};
            // The difference is kept modulo 256: 5 - 250 is -245 and is stored as 11. A reader
            // adds the prediction back with the same wrap.
            out += static_cast<char>(at(y, x) - pred[type]);
        }
    }
    return out;
}

// Flate pictures whose rows carry PNG predictors become PNGs around the stream's own zlib data,
// and show the pixels the parser's decoding of the stream gives; those whose rows a PNG cannot
// hold as they are (a row too many, a broken checksum, 16 bits, a soft mask to apply) are
// decoded and written again, to the same pixels.
TEST(PdfImportImage, PngPredictedPicturesKeepTheirZlibData) {
    // 192 bytes, enough for the largest request below, the 120 bytes of the 16-bit case.
    std::string samples(64 * 3, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i * 53 + i / 7) & 0xFF);
    std::string indices;
    // Indices 0 to 5 repeat over three rows of six, so half of them lie past the table.
    for (int i = 0; i < 18; ++i) indices += static_cast<char>(i % 6);  // the table has 3 entries
    const std::string table = "[/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>]";
    const std::vector<int> all = {0, 1, 2, 3, 4};
    struct Case {
        const char* name;
        std::string zlib;   // the stream
        std::string dict;
        bool kept;          // the asset holds the stream's zlib data
        int alpha = 255;    // of every pixel
        std::string after;  // bytes after the zlib data
    };
    // Cuts `bytes` from the samples, filters them in rows of `row_bytes` and compresses the
    // result. The caller must ask for a multiple of row_bytes.
    const auto predicted = [&](std::size_t bytes, std::size_t row_bytes, std::size_t bpp, std::vector<int> types = {}) {
        return pdf_fixture::zlib_deflated(png_predicted(samples.substr(0, bytes), row_bytes, bpp, types.empty() ? all : types));
    };
    // Five pixels of three bytes make 15 bytes a row, and four rows make 60; the cases below vary
    // that amount.
    const std::string rgb = "/Width 5 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                            "/DecodeParms << /Predictor 15 /Colors 3 /Columns 5 >>";
    // 75 bytes are a fifth row where the picture has four. The wrong checksum flips one bit in the
    // last byte, part of the Adler-32 sum that ends a zlib stream. At 16 bits a row is 5 × 3 × 2 =
    // 30 bytes. In the 4-bit palette five indices fill two and a half bytes, and the last half
    // byte of a row is padding.
    const std::vector<Case> cases = {
        {"RGB, every filter type", predicted(60, 15, 3), rgb, true},
        {"gray behind Up", predicted(21, 7, 1, {2}),
         "/Width 7 /Height 3 /ColorSpace /DeviceGray /Filter /FlateDecode /DecodeParms [<< /Predictor 12 /Columns 7 >>]",
         true},
        {"a palette, indices past its table",
         pdf_fixture::zlib_deflated(png_predicted(indices, 6, 1, all)),
         "/Width 6 /Height 3 /ColorSpace " + table +
             " /BitsPerComponent 8 /Filter [/FlateDecode] /DecodeParms << /Predictor 15 /Columns 6 >>",
         true},
        {"a 4-bit palette, rows ending inside a byte",
         pdf_fixture::zlib_deflated(png_predicted(bin({0x01, 0x23, 0x40, 0x21, 0x00, 0x10, 0x22, 0x11, 0x20}), 3, 1, all)),
         "/Width 5 /Height 3 /ColorSpace " + table +
             " /BitsPerComponent 4 /Filter /FlateDecode /DecodeParms << /Predictor 10 /BitsPerComponent 4 /Columns 5 >>",
         true},
        {"bytes after the zlib stream", predicted(60, 15, 3), rgb, true, 255, "\r\n"},
        {"a row too many", predicted(75, 15, 3), rgb, false},
        {"a wrong checksum", [&] { std::string z = predicted(60, 15, 3); z.back() ^= 1; return z; }(), rgb, false},
        {"16 bits", predicted(120, 30, 6),
         "/Width 5 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 16 /Filter /FlateDecode "
         "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 16 /Columns 5 >>",
         false},
        {"a soft mask", predicted(60, 15, 3), rgb + " /SMask 3 0 R", false, 128},
    };
    // 20 samples for 5 × 4 pixels, all 128, the alpha that the soft mask case expects.
    const std::string mask = image(std::string(20, '\x80'), "/Width 5 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trailing bytes go into the stream behind the zlib data; c.zlib alone is what is
        // looked for in the asset later.
        ImageRun r(image(c.zlib + c.after, c.dict), {mask});
        const auto* img = r.place();
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->ext, "png");
        // What the parser decodes the stream to, through the colour space.
        const Obj dict = r.run->doc.object({2, 0}).stream_dict();
        // The parser undoes both Flate and the predictors here, which makes a reference that does
        // not depend on how the import stored the picture.
        const auto decoded = r.run->doc.object({2, 0}).stream_data();
        ASSERT_TRUE(decoded);
        const auto w = static_cast<std::uint32_t>(*dict.get("Width").int_value());
        const auto h = static_cast<std::uint32_t>(*dict.get("Height").int_value());
        const Obj cs = r.run->doc.fetch(dict.get("ColorSpace"));
        const Obj bpc = dict.get("BitsPerComponent");
        // A missing /BitsPerComponent counts as 8, which the gray case relies on.
        const auto rgba = decode_raster(r.run->doc, cs, *decoded, w, h, bpc ? *bpc.int_value() : 8);
        ASSERT_TRUE(rgba);
        std::vector<Px> want;
        // Colours come from the reference decoding and alpha from the case, since decode_raster is
        // given no mask.
        for (std::size_t i = 0; i + 3 < rgba->size(); i += 4)
            want.push_back({(*rgba)[i], (*rgba)[i + 1], (*rgba)[i + 2], static_cast<std::uint8_t>(c.alpha)});
        ASSERT_EQ(want.size(), std::size_t{w} * h);
        EXPECT_EQ(pixels(img->image), want);
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back);
        EXPECT_EQ(pixels(*back), want);
        // Looks for the stream's zlib bytes as one unbroken run in the file, so they must be
        // stored unchanged and in one piece.
        EXPECT_EQ(str(*img->data).find(c.zlib) != std::string::npos, c.kept);
    }
    // The palette's indices past its three entries show black.
    ImageRun r(image(cases[2].zlib, cases[2].dict));
    const auto* img = r.place();
    ASSERT_NE(img, nullptr);
    // cases[2] is the palette with indices past its table; adding a case ahead of it would change
    // the picture read here.
    const std::vector<Px> shown = pixels(img->image);
    ASSERT_EQ(shown.size(), 18u);
    // The first row has indices 0 to 5, so pixel 1 is the green entry and pixel 4 lies past the
    // table and is black.
    EXPECT_EQ(shown[1], (Px{0, 255, 0, 255}));
    EXPECT_EQ(shown[4], (Px{0, 0, 0, 255}));
}

// Large pictures are deflated in stripes of whole rows joined into one stream: every filter's
// neighbours (the row above across a stripe's edge, the pixel to the left), a last stripe of one
// row, a single row longer than a stripe, and flat, smooth and noisy parts must all come back.
TEST(PdfImportImage, LargePicturesEncodeInStripesToTheSamePixels) {
    struct Case {
        std::uint32_t w, h;
    };
    // 512 × 512 is 1 MiB of RGBA. At 40000 × 3 a single row is 160,000 bytes, and at 3 × 40000 a
    // row is 12, so a stripe holds a great many of them.
    const Case cases[] = {{512, 512}, {1000, 121}, {241, 1021}, {40000, 3}, {3, 40000}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        Bytes rgba(std::size_t{c.w} * c.h * 4);
        // A seed from the size keeps the noise the same on each run.
        std::uint32_t seed = c.w * 7919u + c.h;
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x) {
                std::uint8_t* p = rgba.data() + (std::size_t{y} * c.w + x) * 4;
                seed = seed * 1664525u + 1013904223u;
                // Tiles 7 wide and 5 high cycle through the three kinds, so a row mixes them and
                // stripe edges cut through differing content.
                const std::uint32_t band = (x / 7 + y / 5) % 3;  // flat, smooth, noisy
                for (int k = 0; k < 4; ++k)
                    p[k] = band == 0   ? std::uint8_t(40 * k)
                           : band == 1 ? std::uint8_t(x + 2 * y + 50 * k)
                                       : std::uint8_t(seed >> (8 * k));
            }
        // encode_png expects exactly w × h × 4 bytes, the size given to the buffer above.
        const Bytes png = encode_png(rgba, c.w, c.h);
        ASSERT_FALSE(png.empty()) << name;
        // Two thirds of the tiles are flat or smooth, so the file must come out smaller than the
        // raw pixels; if not, the compression did nothing.
        EXPECT_LT(png.size(), rgba.size()) << name;
        const auto back = image_io::decode(png);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->width, c.w) << name;
        EXPECT_EQ(back->height, c.h) << name;
        EXPECT_TRUE(*back->rgba == rgba) << name;
    }
}

// A PNG's image data inflated: each row's filter type and filtered bytes, whatever the deflater.
Bytes png_rows(const Bytes& png) {
    Bytes z;
    // Skips the 8-byte signature, then visits the chunks. A chunk is a 4-byte length, a 4-byte
    // type, the data and a 4-byte checksum, so 12 bytes besides its data.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t n = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                              (std::size_t{png[at + 2]} << 8) | png[at + 3];
        // The zlib stream may be split over several IDAT chunks at arbitrary points, so the pieces
        // are joined before inflating. Other chunks are passed over.
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
            z.insert(z.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                     png.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
        at += n + 12;
    }
    // A first guess of 1 MiB. The inflated size is not known here, because the header's width and
    // height are not read.
    Bytes rows(1 << 20);
    for (;;) {
        // Set anew on each try, since uncompress uses it both for the room available and for the
        // size it wrote.
        uLongf size = static_cast<uLongf>(rows.size());
        const int rc = uncompress(rows.data(), &size, z.data(), static_cast<uLong>(z.size()));
        // The output did not fit: double the room and inflate from the start again.
        if (rc == Z_BUF_ERROR) {
            rows.resize(rows.size() * 2);
            continue;
        }
        // Damaged data gives an empty result, which the caller's check of the size then reports.
        if (rc != Z_OK) return {};
        rows.resize(size);
        return rows;
    }
}

// What libpng filters an RGBA picture to, trying every filter on each row.
Bytes libpng_rgba_rows(const Bytes& rgba, std::uint32_t w, std::uint32_t h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    png_set_write_fn(png, &out, append_to, nullptr);
    // The level has no effect on the rows returned, since the choice of filter works on the
    // unpacked bytes and png_rows inflates the result.
    png_set_compression_level(png, png_level);
    // Has to be set before the first row is written. With several filters allowed, libpng picks
    // one per row by its sum of signed bytes.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < h; ++y) png_write_row(png, rgba.data() + std::size_t{y} * w * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Returns the filtered rows and not the file, because stripes deflated apart and one
    // continuous stream differ in their bytes while holding the same rows.
    return png_rows(out);
}

// Each row of a large picture takes the filter libpng would choose (the least sum of bytes read
// as signed, the first on a tie), the same filtered bytes: rows where one filter wins throughout
// and rows where the lead changes late, widths around the block a trial is given up at, the first
// row (nothing above) and rows past a stripe's edge.
TEST(PdfImportImage, LargePicturesChooseEachRowsFilterAsLibpngDoes) {
    struct Case {
        std::uint32_t w, h;
        int kind;  // 0 smooth ramps, 1 noise, 2 flat left and noisy right, 3 noisy left and ramps right
    };
    // At 4 bytes a pixel the widths 63, 64 and 65 make rows of 252, 256 and 260 bytes. The heights
    // are large enough to pass the size at which stripes begin.
    const Case cases[] = {{63, 2100, 0}, {64, 2100, 1}, {65, 2100, 2}, {700, 180, 3},
                          {1000, 121, 0}, {257, 600, 2},  {2000, 40, 3}, {129, 1100, 1}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " kind " + std::to_string(c.kind);
        Bytes rgba(std::size_t{c.w} * c.h * 4);
        // Includes the kind, so two cases of one size would still get different noise.
        std::uint32_t seed = c.w * 131u + c.h + static_cast<std::uint32_t>(c.kind);
        for (std::uint32_t y = 0; y < c.h; ++y)
            for (std::uint32_t x = 0; x < c.w; ++x)
                for (int k = 0; k < 4; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    const bool left = x < c.w / 2;
                    // Four channels with different slopes, wrapping at 256. In every second band
                    // of 17 rows a term of x² / 7 bends the ramp, which changes the filter that
                    // wins. For x = 7, y = 17, k = 0 it is 7 + 51 + 7 = 65.
                    const auto ramp = std::uint8_t(x * (k + 1) + y * (3 - k) + ((y / 17) % 2) * x * x / 7);
                    const auto noise = std::uint8_t(seed >> 24);
                    std::uint8_t v = ramp;
                    // In the mixed kinds the halves favour different filters, so the one that
                    // leads at the middle of a row may lose by its end. Giving up on a filter too
                    // early would show.
                    if (c.kind == 1) v = noise;
                    else if (c.kind == 2) v = left ? std::uint8_t(60 + k) : noise;
                    else if (c.kind == 3) v = left ? noise : ramp;
                    rgba[(std::size_t{y} * c.w + x) * 4 + std::size_t(k)] = v;
                }
        const Bytes png = encode_png(rgba, c.w, c.h);
        ASSERT_FALSE(png.empty()) << name;
        const Bytes ours = png_rows(png);
        // A row is one filter byte and w × 4 filtered bytes. This also catches the empty result of
        // a failed inflate.
        ASSERT_EQ(ours.size(), std::size_t{c.h} * (std::size_t{c.w} * 4 + 1)) << name;
        // Compares the type bytes along with the data, so the same picture with another choice of
        // filter fails.
        EXPECT_TRUE(ours == libpng_rgba_rows(rgba, c.w, c.h)) << name;
    }
}

// Black-and-white rows of every length around a byte, and rows that are nearly so, through the
// stored PNG and back: bit order, the last partial byte and the choice of depth.
TEST(PdfImportImage, BlackAndWhiteGrayImagesStoreOneBitPngs) {
    // A picture of random black and white pixels, with one pixel of another gray where `odd` is
    // neither 0 nor 255.
    struct Case {
        std::uint32_t w, h;
        std::uint8_t odd;  // 0 or 255: black and white throughout; else one pixel of this gray
        int depth;         // of the stored PNG
    };
    // Widths 7, 8 and 9 surround one byte, and 64 and 67 surround a whole machine word. The grays
    // 1 and 254 are the nearest to black and white and must still force 8 bits, since one bit
    // would change them.
    const std::vector<Case> cases = {
        {1, 3, 0, 1}, {7, 2, 0, 1}, {8, 2, 0, 1}, {9, 3, 0, 1}, {17, 2, 0, 1}, {64, 3, 255, 1},
        {67, 2, 0, 1}, {67, 2, 128, 8}, {16, 2, 1, 8}, {16, 2, 254, 8},
    };
    for (const Case& c : cases) {
        Bytes g(std::size_t{c.w} * c.h);
        std::uint32_t s = c.w * 31 + c.h;
        // The generator's top bit decides between white and black, so the pixels follow no regular
        // pattern that could hide a wrong bit order.
        for (std::uint8_t& v : g) v = (s = s * 1664525u + 1013904223u) >> 31 ? 255 : 0;
        // Near the end, where a word at a time gives way to the tail.
        if (c.odd != 0 && c.odd != 255) g[g.size() - 2] = c.odd;
        const ImageRecord r = gray_image(g, c.w, c.h);
        std::vector<Px> expect;
        for (const std::uint8_t v : g) expect.push_back(gray(v));
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " odd " + std::to_string(c.odd);
        EXPECT_EQ(pixels(r.image), expect) << name;
        // Bytes up to index 25 belong to the PNG header, so the access below is inside the file.
        ASSERT_GT(r.data->size(), 25u) << name;
        EXPECT_EQ((*r.data)[24], c.depth) << name;  // the header's bit depth
        const auto back = image_io::decode(*r.data);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(pixels(*back), expect) << name;
    }
}

// Group 4 and Group 3 strips that libtiff reads at the image's width go to the pixels and the
// stored PNG without gray in between: the same picture and the same file as through gray, with
// BlackIs1, rows the strip lacks, a width that ends inside a byte, and a strip of other columns.
TEST(PdfImportImage, FaxStripsGiveTheSamePictureAndFileWithoutGray) {
    // 21 columns use two bytes and five bits of a third, which leaves 3 padding bits in a row.
    const std::uint32_t w = 21, h = 6;
    const Bytes px = fax_fixture::pattern(w, h, 3);
    // A strip of 24 columns for an image of 21; its last three columns must be dropped.
    const Bytes wide = fax_fixture::pattern(24, h, 3);
    const std::string dims = "/Width 21 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode ";
    Bytes four_rows = fax_fixture::gray_of(px);
    // The case with four rows leaves rows 4 and 5 without data, and these are expected white.
    std::fill(four_rows.begin() + 4 * w, four_rows.end(), 255);
    Bytes wide_cut;
    // Takes the first 21 of each row's 24 columns. In the pattern a nonzero value is black, so it
    // becomes gray 0.
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) wide_cut.push_back(wide[y * 24 + x] ? 0 : 255);
    struct Case {
        const char* name;
        Bytes strip;
        std::string parms;
        Bytes want;  // gray
    };
    // The expected gray comes from the pattern for all cases. With /Rows 4 the strip still holds
    // six rows, and the parameter limits what is read.
    const std::vector<Case> cases = {
        {"Group 4", fax_fixture::encode(px, w, h, 4), "/K -1 /Columns 21", fax_fixture::gray_of(px)},
        {"BlackIs1", fax_fixture::encode(px, w, h, 4), "/K -1 /Columns 21 /BlackIs1 true",
         fax_fixture::gray_of(px, true)},
        {"four rows of six", fax_fixture::encode(px, w, h, 4), "/K -1 /Columns 21 /Rows 4", four_rows},
        {"Group 3 with end-of-line codes", fax_fixture::encode(px, w, h, 3), "/K 0 /Columns 21 /EndOfLine true",
         fax_fixture::gray_of(px)},
        {"strip wider than the image", fax_fixture::encode(wide, 24, h, 4), "/K -1 /Columns 24", wide_cut},
    };
    for (const Case& c : cases) {
        // The dictionary keeps 21 × 6 in all cases; the parameters describe the strip, whose
        // columns may differ from that.
        ImageRun r(image(str(c.strip), dims + "/DecodeParms << " + c.parms + " >>"));
        const auto* img = r.place();
        ASSERT_NE(img, nullptr) << c.name;
        std::vector<Px> expect;
        for (const std::uint8_t g : c.want) expect.push_back(gray(g));
        EXPECT_EQ(pixels(img->image), expect) << c.name;
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(pixels(*back), expect) << c.name;
        // The file must equal the one made from expected gray bytes, so the way without gray may
        // not change the depth, the filters or the compression.
        EXPECT_EQ(*img->data, *gray_image(c.want, w, h).data) << c.name;
    }
}

// ---- /Decode arrays ---------------------------------------------------------------------------

// A 256-entry RGB palette, entry e = (e, 0, 255 − e), as the hex string of an Indexed space.
std::string ramp_palette() {
    std::string hex = "<";
    // Six hex digits and the closing zero need 7 bytes.
    char b[8];
    for (int e = 0; e < 256; ++e) {
        // Entry 1 is written as 0100FE. Two digits for each byte matter: a dropped zero would
        // shift all later entries.
        std::snprintf(b, sizeof b, "%02X00%02X", e, 255 - e);
        hex += b;
    }
    return hex + ">";
}

// Each sample is read through its component's /Decode pair: a value s of the greatest G maps to
// lo + s × (hi − lo) / G, then through the colour space. Every expected pixel is worked by hand.
TEST(PdfImportImage, DecodeArraysMapEachSample) {
    // Uses the program's own ink conversion, since the point here is which inks reach it and not
    // the conversion itself.
    const auto cmyk = [](std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
        const auto rgb = image_io::cmyk_to_rgb(c, m, y, k);
        return Px{rgb[0], rgb[1], rgb[2], 255};
    };
    const Px red = {255, 0, 0, 255}, green = {0, 255, 0, 255}, blue = {0, 0, 255, 255}, white = gray(255);
    // Four entries: red, green, blue, white, so the highest valid index is 3.
    const std::string four = "[/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF FFFFFF>]";
    const std::string ramp = "[/Indexed /DeviceRGB 255 " + ramp_palette() + "]";
    // The colour of entry e in the ramp, so a case can name the index it expects.
    const auto ramp_px = [](int e) { return Px{std::uint8_t(e), 0, std::uint8_t(255 - e), 255}; };
    struct Case {
        const char* name;
        std::string data;
        std::string dict;
        std::vector<Px> want;
    };
    const std::string gray8 = "/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8";
    // Gray 64 inverted is 191, and [0.2 0.6] maps to 51 and 153. For an index, [3 0] at 8 bits
    // gives 3 - 3s/255: s = 1 is 2.99, rounded to 3, and s = 128 is 1.49, rounded to 1. With
    // [65535 0] the sample FFFE becomes 1, and 0 becomes 65535, held to entry 3. Arrays of the
    // wrong length or type leave the samples as stored.
    const std::vector<Case> cases = {
        {"gray 8 bits inverted", bin({0, 64, 255}), gray8 + " /Decode [1 0]", {gray(255), gray(191), gray(0)}},
        {"gray 8 bits, a narrower range", bin({0, 255}),
         "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [0.2 0.6]", {gray(51), gray(153)}},
        {"gray 1 bit inverted", bin({0xA0}), "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         {gray(0), gray(255), gray(0), gray(255)}},
        {"gray 2 bits inverted", bin({0x1B}), "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2 /Decode [1 0]",
         {gray(255), gray(170), gray(85), gray(0)}},
        {"gray 16 bits inverted: the high byte", bin({0x12, 0x34}),
         "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16 /Decode [1 0]", {gray(255 - 0x12)}},
        {"RGB, only red inverted", bin({10, 20, 30, 200, 100, 0}),
         "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 0 1]",
         {{245, 20, 30, 255}, {55, 100, 0, 255}}},
        {"RGB, red and blue inverted", bin({10, 20, 30, 200, 100, 0}),
         "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 1 0]",
         {{245, 20, 225, 255}, {55, 100, 255, 255}}},
        {"a profile of three components by its /N", bin({10, 20, 30}),
         "/Width 1 /Height 1 /ColorSpace [/ICCBased 3 0 R] /BitsPerComponent 8 /Decode [1 0 1 0 1 0]",
         {{245, 235, 225, 255}}},
        {"CalGray inverted", bin({40}), "/Width 1 /Height 1 /ColorSpace [/CalGray << /WhitePoint [1 1 1] >>] /Decode [1 0]",
         {gray(215)}},
        {"CMYK in Flate, every ink inverted", pdf_fixture::zlib_deflated(bin({255, 255, 255, 255, 255, 0, 255, 255, 0, 255, 255, 255})),
         "/Width 3 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /FlateDecode /Decode [1 0 1 0 1 0 1 0]",
         {cmyk(0, 0, 0, 0), cmyk(0, 255, 0, 0), cmyk(255, 0, 0, 0)}},
        {"Indexed 8 bits, [255 0] on 256 entries", bin({0, 10, 255}), "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace " +
         ramp + " /Decode [255 0]", {ramp_px(255), ramp_px(245), ramp_px(0)}},
        {"Indexed 8 bits, [3 0] on 4 entries: rounded", bin({0, 1, 128, 255}), "/Width 4 /Height 1 /BitsPerComponent 8 "
         "/ColorSpace " + four + " /Decode [3 0]", {white, white, green, red}},
        {"Indexed 8 bits, past the palette: held to its last entry", bin({0, 255}),
         "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace " + four + " /Decode [0 1000]", {red, white}},
        {"Indexed 2 bits, [3 0]", bin({0x1B}), "/Width 4 /Height 1 /BitsPerComponent 2 /ColorSpace " + four +
         " /Decode [3 0]", {white, blue, green, red}},
        {"Indexed 16 bits, [65535 0]", bin({0xFF, 0xFF, 0xFF, 0xFE, 0, 0}),
         "/Width 3 /Height 1 /BitsPerComponent 16 /ColorSpace " + four + " /Decode [65535 0]", {red, green, white}},
        {"a soft mask's samples inverted", bin({10, 20, 30}), "/Width 1 /Height 1 /ColorSpace /DeviceRGB /SMask 4 0 R",
         {{10, 20, 30, 255 - 0x40}}},
        // Arrays a reader takes as none: the samples as stored.
        {"an array one number short", bin({0, 64, 255}), gray8 + " /Decode [1 0 0]", {gray(0), gray(64), gray(255)}},
        {"a name inside", bin({0, 64, 255}), gray8 + " /Decode [1 /Zero]", {gray(0), gray(64), gray(255)}},
        {"one pair for three components", bin({10, 20, 30}), "/Width 1 /Height 1 /ColorSpace /DeviceRGB /Decode [1 0]",
         {{10, 20, 30, 255}}},
        {"not an array", bin({0, 64, 255}), gray8 + " /Decode 1", {gray(0), gray(64), gray(255)}},
        // A space's own ranges are no change.
        {"Lab with its own ranges", bin({10, 20, 30}),
         "/Width 1 /Height 1 /ColorSpace [/Lab << /WhitePoint [1 1 1] /Range [-128 127 -128 127] >>] "
         "/Decode [0 100 -128 127 -128 127]",
         {{10, 20, 30, 255}}},
        {"Lab, its lightness inverted", bin({10, 20, 30}),
         "/Width 1 /Height 1 /ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /Decode [100 0 -100 100 -100 100]",
         {{245, 20, 30, 255}}},
    };
    // Only /N counts here: it says three components. The contents are no real profile.
    const std::string profile = pdf_fixture::stream("profile", "/N 3");
    // The mask's sample 0x40 passes through the mask's own /Decode, so the alpha is 255 - 64 =
    // 191.
    const std::string mask = image(bin({0x40}), "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is object 3 and the mask object 4 in all cases, whether used or not.
        ImageRun r(image(c.data, c.dict), {profile, mask});
        const auto* img = r.place();
        ASSERT_NE(img, nullptr);
        expect_pixels(*img, c.want);
    }
}

// A Flate picture whose rows carry PNG predictors keeps its own zlib data while its /Decode array
// is its space's own; one that changes the samples is decoded and written again.
TEST(PdfImportImage, DecodeArraysAndTheStoredZlibData) {
    // 60 bytes: 4 rows of 5 RGB pixels. The gray case takes the first 20 as 4 rows of 5.
    std::string samples(15 * 4, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i * 53 + i / 7) & 0xFF);
    // Four filter types, one for each row; type 3 is left out here.
    const std::string rgb_zlib = pdf_fixture::zlib_deflated(png_predicted(samples, 15, 3, {0, 1, 2, 4}));
    const std::string rgb = "/Width 5 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                            "/DecodeParms << /Predictor 15 /Colors 3 /Columns 5 >>";
    const std::string gray_zlib = pdf_fixture::zlib_deflated(png_predicted(samples.substr(0, 20), 5, 1, {2}));
    const std::string gray5 = "/Width 5 /Height 4 /ColorSpace /DeviceGray /Filter /FlateDecode "
                              "/DecodeParms << /Predictor 12 /Columns 5 >>";
    const std::string indices = bin({0, 1, 2, 3, 2, 1});
    // One row of type 0, so the indices stand unchanged behind their type byte.
    const std::string index_zlib = pdf_fixture::zlib_deflated(png_predicted(indices, 6, 1, {0}));
    const std::string palette = "/Width 6 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 3 "
                                "<FF0000 00FF00 0000FF FFFFFF>] /Filter /FlateDecode /DecodeParms << /Predictor 10 /Columns 6 >>";
    const auto sample = [&](std::size_t i) { return static_cast<std::uint8_t>(samples[i]); };
    std::vector<Px> rgb_px, rgb_flipped, gray_px, gray_flipped;
    // Both pictures have 20 pixels, so one loop makes the four expected lists.
    for (std::size_t i = 0; i < 20; ++i) {
        rgb_px.push_back({sample(3 * i), sample(3 * i + 1), sample(3 * i + 2), 255});
        // Green alone is inverted, the middle pair of the array, so a mix-up in the order of the
        // pairs would show.
        rgb_flipped.push_back({sample(3 * i), std::uint8_t(255 - sample(3 * i + 1)), sample(3 * i + 2), 255});
        gray_px.push_back(gray(sample(i)));
        gray_flipped.push_back(gray(std::uint8_t(255 - sample(i))));
    }
    const Px r = {255, 0, 0, 255}, g = {0, 255, 0, 255}, b = {0, 0, 255, 255}, w = {255, 255, 255, 255};
    struct Case {
        const char* name;
        std::string zlib, dict, decode;  // decode: the entry, if any
        bool kept;
        std::vector<Px> want;
    };
    // An array equal to the space's own range, or a malformed one, changes nothing and keeps the
    // zlib data. For the palette [255 0] sends the indices 0 to 3 to 255 to 252, which are held to
    // entry 3, white. [3 -252] is 3 - s, so 0 1 2 3 2 1 becomes 3 2 1 0 1 2.
    const std::vector<Case> cases = {
        {"RGB without an array", rgb_zlib, rgb, "", true, rgb_px},
        {"RGB with its own ranges", rgb_zlib, rgb, "/Decode [0 1 0 1 0 1]", true, rgb_px},
        {"RGB with an array too short", rgb_zlib, rgb, "/Decode [0 1 1 0]", true, rgb_px},
        {"RGB, green inverted", rgb_zlib, rgb, "/Decode [0 1 1 0 0 1]", false, rgb_flipped},
        {"gray with its own range", gray_zlib, gray5, "/Decode [0 1]", true, gray_px},
        {"gray inverted", gray_zlib, gray5, "/Decode [1 0]", false, gray_flipped},
        {"a palette with its own range", index_zlib, palette, "/Decode [0 255]", true, {r, g, b, w, b, g}},
        {"a palette reversed", index_zlib, palette, "/Decode [255 0]", false, {w, w, w, w, w, w}},
        {"a palette's first four reversed", index_zlib, palette, "/Decode [3 -252]", false, {w, b, g, r, g, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRun run(image(c.zlib, c.dict + " " + c.decode));
        const auto* img = run.place();
        ASSERT_NE(img, nullptr);
        expect_pixels(*img, c.want);
        // The stream's bytes must be in the asset when the samples are unchanged, and must be gone
        // when they were rewritten.
        EXPECT_EQ(str(*img->data).find(c.zlib) != std::string::npos, c.kept);
        if (c.kept) {
            // The very file the picture without an array gives.
            ImageRun plain(image(c.zlib, c.dict));
            const auto* same = plain.place();
            ASSERT_NE(same, nullptr);
            // Equal bytes and not merely equal pixels: an array without effect may leave no trace
            // in the file.
            EXPECT_EQ(*img->data, *same->data);
        }
    }
}

// JPEGs of one or three components are read through their /Decode arrays into a PNG; those of
// four take an array, [0 1 ...] too, as the account of how their values are stored, in place of
// Adobe's inversion.
TEST(PdfImportImage, DecodeArraysOfJpegs) {
    const Bytes cmyk_adobe = tj_jpeg(8, 8, {255, 0, 0, 255});  // stored inverted: ink 0 255 255 0
    // The expected colours go through the same conversion as the import, so a case fails for wrong
    // inks and not for rounding in a copy of the formula.
    const auto rgb_of = [](std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k) {
        const auto v = image_io::cmyk_to_rgb(c, m, y, k);
        return Px{v[0], v[1], v[2], 255};
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string dict;
        std::string ext;
        Px want;
    };
    // Gray 90 inverted is 165, and red 200 becomes 55. The Adobe file stores 255 0 0 255: with [1
    // 0 ...] the inks are 0 255 255 0, with [0 1 ...] they are the stored values, and a malformed
    // array falls back to the marker's inversion. For stored zeros without the marker, [1 0 0 1 0
    // 1 0 1] makes the first ink full and leaves the rest at 0.
    const std::vector<Case> cases = {
        {"gray inverted", tj_jpeg(8, 8, {90}), "/ColorSpace /DeviceGray /Decode [1 0]", "png", gray(165)},
        {"gray with its own range keeps its file", tj_jpeg(8, 8, {90}), "/ColorSpace /DeviceGray /Decode [0 1]", "jpg",
         gray(90)},
        {"RGB, red inverted", tj_jpeg(8, 8, {200, 30, 40}), "/ColorSpace /DeviceRGB /Decode [1 0 0 1 0 1]", "png",
         Px{55, 30, 40, 255}},
        {"RGB with a malformed array keeps its file", tj_jpeg(8, 8, {200, 30, 40}),
         "/ColorSpace /DeviceRGB /Decode [1 0 0 1 0]", "jpg", Px{200, 30, 40, 255}},
        {"CMYK with Adobe's marker and [1 0 ...]: inverted once", cmyk_adobe,
         "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]", "png", rgb_of(0, 255, 255, 0)},
        {"CMYK with Adobe's marker and [0 1 ...]: as stored", cmyk_adobe,
         "/ColorSpace /DeviceCMYK /Decode [0 1 0 1 0 1 0 1]", "png", rgb_of(255, 0, 0, 255)},
        {"CMYK without the marker and [1 0 ...]: inverted", stored_jpeg(Bytes(64 * 4, 0), 8, 8, 4, false),
         "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]", "png", rgb_of(255, 255, 255, 255)},
        {"CMYK without the marker and [1 0 0 1 0 1 0 1]", stored_jpeg(Bytes(64 * 4, 0), 8, 8, 4, false),
         "/ColorSpace /DeviceCMYK /Decode [1 0 0 1 0 1 0 1]", "png", rgb_of(255, 0, 0, 0)},
        {"CMYK as stored, without the marker and [1 0 ...]", stored_jpeg([] {
             Bytes b;
             for (int i = 0; i < 64; ++i) b.insert(b.end(), {255, 0, 0, 255});
             return b;
         }(), 8, 8, 4, false),
         "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]", "png", rgb_of(0, 255, 255, 0)},
        {"CMYK, a malformed array: Adobe's inversion", cmyk_adobe, "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 /X]",
         "png", rgb_of(0, 255, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRun r(image(str(c.file), "/Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode " + c.dict));
        const auto* img = r.place();
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->ext, c.ext);
        // A kept file must be untouched. That holds for the cases whose array is malformed or
        // names the usual range.
        if (c.ext == "jpg") EXPECT_EQ(*img->data, c.file);
        const std::vector<Px> got = pixels(img->image);
        ASSERT_EQ(got.size(), 64u);
        // The pictures are one flat colour, so all 64 pixels are held to the same value, within 3
        // levels of JPEG loss.
        for (const Px& p : got) ASSERT_TRUE(near(p, c.want, 3)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        const auto back = image_io::decode(*img->data);
        ASSERT_TRUE(back);
        // Exact for both formats: the asset must decode to the very pixels the page shows, lossy
        // or not.
        EXPECT_EQ(pixels(*back), got);
    }
}

// Faxes and JBIG2 pictures are one bit a sample: [1 0] swaps black and white, other ranges give
// two grays.
TEST(PdfImportImage, DecodeArraysOfFaxAndJbig2) {
    // Again a width that ends inside a byte, so inverting the padding bits must not reach the
    // pixels.
    const std::uint32_t w = 21, h = 6;
    const Bytes px = fax_fixture::pattern(w, h, 5);
    const std::string g4 = str(fax_fixture::encode(px, w, h, 4));
    const std::string jbig2 = str(fax_fixture::jbig2_page(px, w, h));
    const std::string dims = "/Width 21 /Height 6 /ColorSpace /DeviceGray /BitsPerComponent 1 ";
    const std::string fax = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 21 >> ";
    // Builds the expected picture from the pattern with a gray for its black pixels and one for
    // its white, so a case states just the two values.
    const auto grays = [&](std::uint8_t black, std::uint8_t white) {
        std::vector<Px> out;
        for (const std::uint8_t p : px) out.push_back(gray(p ? black : white));
        return out;
    };
    struct Case {
        const char* name;
        std::string data, dict;
        std::vector<Px> want;
    };
    // BlackIs1 swaps the samples and [1 0] swaps them back, so that case shows the plain picture.
    // [0.2 0.6] sends sample 0 to 51 and sample 1 to 153.
    const std::vector<Case> cases = {
        {"Group 4", g4, dims + fax, grays(0, 255)},
        {"Group 4 inverted", g4, dims + fax + "/Decode [1 0]", grays(255, 0)},
        {"Group 4 with BlackIs1, inverted", g4, dims + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 21 "
         "/BlackIs1 true >> /Decode [1 0]", grays(0, 255)},
        {"Group 4 in two grays", g4, dims + fax + "/Decode [0.2 0.6]", grays(51, 153)},
        {"Group 4, a malformed array", g4, dims + fax + "/Decode [1 0 1]", grays(0, 255)},
        {"JBIG2 inverted", jbig2, dims + "/Filter /JBIG2Decode /Decode [1 0]", grays(255, 0)},
        {"JBIG2 in two grays", jbig2, dims + "/Filter /JBIG2Decode /Decode [0.2 0.6]", grays(51, 153)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRun r(image(c.data, c.dict));
        const auto* img = r.place();
        ASSERT_NE(img, nullptr);
        expect_pixels(*img, c.want);
        // The file the same gray pixels make, whichever way they were read.
        Bytes gray_px;
        // Gray pixels have equal channels, so the first one gives back the gray byte.
        for (const Px& p : c.want) gray_px.push_back(p[0]);
        // Holds for the two-gray cases too, where the stored PNG can no longer be black and white.
        EXPECT_EQ(*img->data, *gray_image(gray_px, w, h).data);
    }
}

// An image mask paints the fill colour where its samples read 0 through /Decode ([0 1], the
// default: the 0 samples; [1 0]: the 1 samples) and leaves the page showing elsewhere, whatever
// its filter.
TEST(PdfImportImage, ImageMasksPaintTheFillColourWhereTheirDecodeSays) {
    const std::uint32_t w = 21, h = 6;
    const Bytes px = fax_fixture::pattern(w, h, 9);  // 1 black: the fax's sample 0
    const std::string g4 = str(fax_fixture::encode(px, w, h, 4));
    const std::string jbig2 = str(fax_fixture::jbig2_page(px, w, h));
    const std::string mask = "/Width 21 /Height 6 /ImageMask true ";
    // Four pixels from the high half of one byte; 0xA0 holds the samples 1 0 1 0.
    const std::string raw = "/Width 4 /Height 1 /ImageMask true /BitsPerComponent 1 ";
    // Black is the fill colour in force when nothing has set another. Clear pixels have the same
    // colour with alpha 0.
    const Px clear = {0, 0, 0, 0}, ink = {0, 0, 0, 255};
    // A pixel is painted when its being black equals `black_paints`, so one lambda serves the
    // default array and the reversed one.
    const auto fax_paint = [&](bool black_paints) {
        std::vector<Px> out;
        for (const std::uint8_t p : px) out.push_back((p != 0) == black_paints ? ink : clear);
        return out;
    };
    struct Case {
        const char* name;
        std::string data, dict;
        std::vector<Px> want;
    };
    // With the default array 1 0 1 0 paints pixels 1 and 3, with [1 0] pixels 0 and 2, and a
    // malformed array acts as the default. Fax and JBIG2 masks follow the same rule, with black as
    // sample 0.
    const std::vector<Case> cases = {
        {"samples, no array: the 0 samples paint", bin({0xA0}), raw, {clear, ink, clear, ink}},
        {"samples, [0 1]", bin({0xA0}), raw + "/Decode [0 1]", {clear, ink, clear, ink}},
        {"samples, [1 0]: the 1 samples paint", bin({0xA0}), raw + "/Decode [1 0]", {ink, clear, ink, clear}},
        {"samples, a malformed array", bin({0xA0}), raw + "/Decode [1 0 0]", {clear, ink, clear, ink}},
        {"Flate samples, [1 0]", pdf_fixture::zlib_deflated(bin({0xA0})), raw + "/Filter /FlateDecode /Decode [1 0]",
         {ink, clear, ink, clear}},
        {"Group 4: black paints", g4, mask + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 21 >>",
         fax_paint(true)},
        {"Group 4, [1 0]: white paints", g4,
         mask + "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 21 >> /Decode [1 0]", fax_paint(false)},
        {"JBIG2: black paints", jbig2, mask + "/Filter /JBIG2Decode", fax_paint(true)},
        {"JBIG2, [1 0]", jbig2, mask + "/Filter /JBIG2Decode /Decode [1 0]", fax_paint(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRun r(image(c.data, c.dict));
        const auto* img = r.place();
        ASSERT_NE(img, nullptr);
        expect_pixels(*img, c.want);
    }

    // Placed in each fill colour in turn: one decoding, a record for each colour.
    ImageRun r(image(bin({0xA0}), raw + "/Decode [1 0]"));
    // The fill has to be set before place(), because the mask takes the colour in force at that
    // moment. The pixels are copied out, so later placements cannot affect a result already
    // returned.
    const auto placed_in = [&](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        (*r.run)->gs.fill = color::Hsva::from_srgb(red, green, blue);
        const auto* img = r.place();
        return img ? pixels(img->image) : std::vector<Px>{};
    };
    // Transparent pixels carry the fill colour too. Blending at the edges of a scaled mask would
    // otherwise pull in black.
    const Px red_ink = {200, 0, 0, 255}, red_clear = {200, 0, 0, 0};
    // Red, black, red: the third placement shows that a record made for one colour is neither
    // overwritten by another nor recoloured.
    EXPECT_EQ(placed_in(200, 0, 0), (std::vector<Px>{red_ink, red_clear, red_ink, red_clear}));
    EXPECT_EQ(placed_in(0, 0, 0), (std::vector<Px>{ink, clear, ink, clear}));
    EXPECT_EQ(placed_in(200, 0, 0), (std::vector<Px>{red_ink, red_clear, red_ink, red_clear}));
    // The last object is the third placement and the first object the first one, both in red.
    const auto* red = (*r.run)->objects.back().object.get_if<document::ImageObject>();
    const auto* first = (*r.run)->objects.front().object.get_if<document::ImageObject>();
    ASSERT_TRUE(red && first);
    EXPECT_EQ(red->data, first->data);  // the same record again
    // The stored file holds the red fill itself, so the asset shows the right picture without
    // knowing that it came from a mask.
    const auto back = image_io::decode(*red->data);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels(*back), (std::vector<Px>{red_ink, red_clear, red_ink, red_clear}));
}

}  // namespace
