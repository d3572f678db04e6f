/*
 * Checks PDF output from single numbers up to whole files. Value and Content build text that is
 * compared character by character, while Writer collects numbered objects and streams until
 * finish(), called on a moved-from writer with the root's object number, yields the bytes. Those
 * bytes are then searched for exact text, passed to pdf_check, or opened again with pdf_reader to
 * compare what comes back. A refused object shows up only in the result of finish(), so the
 * failure tests look there and not at the call that wrote it.
 */
#include "pdf/pdf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_reader.h"
#include "pdf_check.h"

namespace {

using pdf_writer::Value;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A number as PDF reads it: digits, at most one point, an optional leading minus; no
// exponent, no letters.
bool is_pdf_number(const std::string& s) {
    // A trailing point is refused here, so "12." fails while "12.0" and ".5" pass. The empty test
    // must come first, because the next line reads s[0].
    if (s.empty() || s.ends_with('.')) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digit = true;
        else if (s[i] == '.' && !point) point = true;
        else return false;
    }
    // Without this a lone "-" would pass, since the loop then has nothing to look at.
    return digit;
}

TEST(PdfWriterNumber, ShortestFixedFormOfTheFloat) {
    struct Case {
        float v;
        const char* text;
    };
    // Expected texts are the fewest digits that still give the same float: 600.09765625 is held
    // exactly, yet 600.09766 already reads back to it. The literal 16777217 needs 25 significant
    // bits and a float has 24, so it is 16777216 before number() sees it. 2147483648, one past the
    // largest signed 32-bit integer, is expected with ".0", while -16777216 has no point. Negative
    // zero loses its sign, and NaN and the infinities become 0.
    const Case cases[] = {
        {612.0f, "612"},
        {0.33333334f, "0.33333334"},
        {1.0f / 3.0f, "0.33333334"},
        {-0.0f, "0"},
        {0.0f, "0"},
        {-2.5f, "-2.5"},
        {600.09765625f, "600.09766"},
        {53.851646f, "53.851646"},
        {0.1f, "0.1"},
        {1e-7f, "0.0000001"},
        {1e10f, "10000000000.0"},
        {2147483648.0f, "2147483648.0"},
        {-16777216.0f, "-16777216"},
        {16777217.0f, "16777216"},
        {kNaN, "0"},
        {kInf, "0"},
        {-kInf, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_writer::number(c.v), c.text) << c.v;
}

TEST(PdfWriterNumber, EveryFiniteFloatReadsBackExactlyWithoutExponent) {
    // Extremes and a spread of magnitudes, both signs.
    std::vector<float> vs = {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::denorm_min(), 1.17549435e-38f, 3.0e38f};
    // The sweep starts below the smallest normal float (about 1.18e-38), so its first values are
    // subnormal, and ends at about 1.23e38, under the float maximum, so none is infinite.
    for (int e = -40; e <= 38; ++e) vs.push_back(1.2345678f * std::pow(10.0f, static_cast<float>(e)));
    for (float v : vs)
        for (float s : {v, -v}) {
            const std::string t = pdf_writer::number(s);
            // strtof also accepts exponents, so the round trip alone would let "1e-07" through;
            // this check is what rules it out.
            ASSERT_TRUE(is_pdf_number(t)) << t;
            EXPECT_EQ(std::strtof(t.c_str(), nullptr), s) << t;
        }
}

TEST(PdfWriterValue, NamesAndStringsAreEscapedAndBalanced) {
    Value v;
    // Names and strings escape differently: a name uses # and two hex digits, including for #
    // itself (#23), and a string uses a backslash, with octal for the newline (\012) and byte 0x80
    // (\200).
    v.dict()
        .key("Type").name("A B#(x)/")
        .key("T").text("a(b)c\\d\n\x80")
        .key("H").hex(std::vector<std::uint8_t>{0x00, 0xAB, 0xFF})
        .key("R").ref(12)
        .key("A").array().num(1.5f).integer(-3).boolean(true).null().end_array()
        .end_dict();
    EXPECT_TRUE(v.balanced());
    EXPECT_EQ(v.str(), "<</Type /A#20B#23#28x#29#2F /T (a\\(b\\)c\\\\d\\012\\200) /H <00ABFF> /R 12 0 R "
                       "/A [1.5 -3 true null] >>");

    // Balance fails in both directions: containers left open here, and below an end with no
    // matching start.
    Value open;
    open.dict().key("A").array();
    EXPECT_FALSE(open.balanced());
    Value extra;
    extra.end_array();
    EXPECT_FALSE(extra.balanced());
}

TEST(PdfWriterContent, OperatorsWithDamagedOperandsStayNumbers) {
    pdf_writer::Content c;
    // Non-finite operands turn into 0 instead of being dropped, so "m" and "l" keep their two
    // operands. Codes are written as four hex digits each, so 0x0028 and 0x005C, a parenthesis and
    // a backslash as characters, need no escaping.
    c.op("cm", {1, 0, 0, -1, 0, 792})
        .op("m", {kNaN, kInf})
        .op("l", {-kInf, 1e-30f})
        .name_op("GA f500", "gs")
        .font("RF0", 12)
        .codes(std::vector<std::uint16_t>{0x0028, 0xD83D, 0x005C}, "Tj");
    EXPECT_EQ(c.str(),
              "1 0 0 -1 0 792 cm\n0 0 m\n0 0.000000000000000000000000000001 l\n/GA#20f500 gs\n"
              "/RF0 12 Tf\n<0028D83D005C> Tj\n");
}

// A one-page file with objects written out of numeric order, a compressed content stream, an
// image, a shading with its function and a graphics state.
pdf_writer::Bytes sample_file() {
    pdf_writer::Writer w;
    Value catalog;
    catalog.dict().key("Type").name("Catalog").key("Pages").ref(2).key("Extra").ref(8).end_dict();
    w.object(1, catalog);
    // Object 8 follows object 1 directly, so file offsets do not rise with object numbers. Its
    // data has a newline and an unmatched parenthesis, which must come back unchanged because
    // stream data is not escaped like a string.
    w.stream(8, Value{}, std::string_view("project bytes\n(unbalanced"));
    Value pages;
    pages.dict().key("Type").name("Pages").key("Kids").array().ref(3).end_array().key("Count").integer(1).end_dict();
    w.object(2, pages);
    Value page;
    page.dict().key("Type").name("Page").key("Parent").ref(2);
    page.key("MediaBox").num_array(std::vector<float>{0, 0, 612, 792}).key("Contents").ref(4);
    page.key("Resources").dict();
    page.key("XObject").dict().key("Im0").ref(5).end_dict();
    page.key("Shading").dict().key("Sh0").ref(7).end_dict();
    page.key("ExtGState").dict().key("GAf500").ref(9).end_dict();
    // The first end_dict() closes Resources, the second the page itself.
    page.end_dict().end_dict();
    w.object(3, page);
    pdf_writer::Content c;
    c.op("cm", {1, 0, 0, -1, 0, 792}).op("q").name_op("GAf500", "gs").op("cm", {2, 0, 0, -2, 10, 20});
    c.name_op("Im0", "Do").op("Q").name_op("Sh0", "sh");
    const std::string text = c.take();
    const auto packed = pdf_writer::deflate(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 7);
    Value cd;
    // Stream dictionaries are passed as bare entries, without dict() and end_dict(), unlike the
    // values given to object().
    cd.key("Filter").name("FlateDecode");
    w.stream(4, cd, packed);
    Value im;
    im.key("Type").name("XObject").key("Subtype").name("Image").key("Width").integer(2).key("Height").integer(2);
    im.key("BitsPerComponent").integer(8).key("ColorSpace").name("DeviceRGB");
    // 2 × 2 pixels of three 8-bit components make 12 bytes.
    w.stream(5, im, std::vector<std::uint8_t>(12, 0x7F));
    Value fn;
    // With exponent N = 1 the colour runs linearly from red to blue. The shading below maps this
    // onto x from 10 to 110, so x = 60 gives (0.5, 0, 0.5).
    fn.dict().key("FunctionType").integer(2).key("Domain").num_array(std::vector<float>{0, 1});
    fn.key("C0").num_array(std::vector<float>{1, 0, 0}).key("C1").num_array(std::vector<float>{0, 0, 1});
    fn.key("N").integer(1).end_dict();
    w.object(6, fn);
    Value sh;
    sh.dict().key("ShadingType").integer(2).key("ColorSpace").name("DeviceRGB");
    sh.key("Coords").num_array(std::vector<float>{10, 40, 110, 40}).key("Function").ref(6);
    sh.key("Extend").array().boolean(true).boolean(true).end_array().end_dict();
    w.object(7, sh);
    Value gs;
    gs.dict().key("Type").name("ExtGState").key("ca").num(0.5f).end_dict();
    w.object(9, gs);
    return std::move(w).finish(1).value();
}

TEST(PdfWriterFile, OutOfOrderObjectsReopenWithoutWarningAndPassTheCheck) {
    const auto bytes = sample_file();
    // The header is 16 bytes: nine for the version line, five for % and four high bytes, and two
    // newlines.
    const std::string head(bytes.begin(), bytes.begin() + 16);
    EXPECT_EQ(head, "%PDF-1.7\n%\x80\x80\x80\x80\n\n");
    EXPECT_EQ(pdf_check::problems(bytes), "");

    auto doc = pdf_reader::Doc::open(std::make_shared<const pdf_reader::Bytes>(bytes));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages().size(), 1u);
    EXPECT_EQ(doc->root().get("Extra").raw_stream_data(), std::optional<pdf_reader::Bytes>(
        pdf_reader::Bytes{std::string_view("project bytes\n(unbalanced").begin(),
                          std::string_view("project bytes\n(unbalanced").end()}));
    auto contents = doc->pages()[0].get("Contents").stream_data();
    ASSERT_TRUE(contents);
    EXPECT_EQ(std::string(contents->begin(), contents->end()).substr(0, 18), "1 0 0 -1 0 792 cm\n");
    EXPECT_EQ(doc->object({9, 0}).get("ca").number(), 0.5);

    if (auto check = pdf_check::qpdf_check(bytes)) {
        EXPECT_EQ(check->first, 0) << check->second;
        EXPECT_EQ(check->second.find("WARNING"), std::string::npos) << check->second;
    } else {
        // The checks above have already run, so a failure among them still counts when this one is
        // skipped.
        GTEST_SKIP() << "qpdf is not installed";
    }
}

TEST(PdfWriterFile, GapsInTheNumbersAreFreeEntries) {
    pdf_writer::Writer w;
    Value v;
    v.dict().key("Type").name("Catalog").key("Pages").ref(5).end_dict();
    w.object(1, v);
    Value pages;
    pages.dict().key("Type").name("Pages").key("Kids").array().end_array().key("Count").integer(0).end_dict();
    w.object(5, pages);
    const auto bytes = std::move(w).finish(1).value();
    const std::string s(bytes.begin(), bytes.end());
    // Free entries form a linked list through their first field: 0 points to 2, 2 to 3, 3 to 4,
    // and 4 back to 0. Object 1 lies at offset 16, right after the header. The space before each
    // newline keeps every entry at 20 bytes.
    EXPECT_NE(s.find("xref\n0 6\n0000000002 65535 f \n0000000016 00000 n \n0000000003 00001 f \n"
                     "0000000004 00001 f \n0000000000 00001 f \n"),
              std::string::npos);
    // Size is the highest object number plus one, gaps included.
    EXPECT_NE(s.find("/Size 6 /Root 1 0 R"), std::string::npos);
    EXPECT_EQ(pdf_check::problems(bytes), "");
}

TEST(PdfWriterFile, RefusedObjectsFailTheFile) {
    struct Case {
        const char* what;
        std::function<void(pdf_writer::Writer&)> write;
    };
    Value ok;
    ok.dict().end_dict();
    Value unbalanced;
    unbalanced.dict().key("A").array();
    const Case cases[] = {
        {"object 0", [&](pdf_writer::Writer& w) { w.object(0, ok); }},
        {"past the limit", [&](pdf_writer::Writer& w) { w.object(pdf_writer::kMaxObject + 1, ok); }},
        {"twice", [&](pdf_writer::Writer& w) { w.object(3, ok); w.object(3, ok); }},
        {"unbalanced", [&](pdf_writer::Writer& w) { w.object(3, unbalanced); }},
        {"unbalanced stream", [&](pdf_writer::Writer& w) { w.stream(3, unbalanced, std::string_view("x")); }},
    };
    for (const auto& c : cases) {
        pdf_writer::Writer w;
        // A valid root is written first, so that a missing root cannot be the reason finish(1)
        // fails.
        w.object(1, ok);
        c.write(w);
        EXPECT_FALSE(std::move(w).finish(1).has_value()) << c.what;
    }
    pdf_writer::Writer no_root;
    no_root.object(2, ok);
    EXPECT_FALSE(std::move(no_root).finish(1).has_value());
}

TEST(PdfWriterCounter, StopsAtTheLargestObjectNumber) {
    pdf_writer::Counter c;
    EXPECT_EQ(c.next(), 3u);
    EXPECT_EQ(c.peek(), 4u);
    pdf_writer::Counter last(pdf_writer::kMaxObject);
    EXPECT_EQ(last.next(), pdf_writer::kMaxObject);
    // Once exhausted, the counter stays at 0 instead of wrapping round to numbers already given
    // out. Writer refuses object 0, so using this result fails the file.
    EXPECT_EQ(last.next(), 0u);
    EXPECT_EQ(last.next(), 0u);
    EXPECT_EQ(last.peek(), 0u);
    pdf_writer::Writer w;
    Value ok;
    ok.dict().end_dict();
    w.object(last.next(), ok);
    EXPECT_FALSE(std::move(w).finish(1).has_value());
}

TEST(PdfWriterDeflate, RoundTripsThroughTheReader) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{200000}}) {
        std::vector<std::uint8_t> data(n);
        // A repeatable byte pattern: i = 1 gives 7919 >> 5 = 247, and i = 2 gives 494, cut to 238.
        for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
        pdf_writer::Writer w;
        Value cat;
        cat.dict().key("Type").name("Catalog").key("S").ref(2).end_dict();
        w.object(1, cat);
        Value d;
        d.key("Filter").name("FlateDecode");
        w.stream(2, d, pdf_writer::deflate(data, 7));
        auto bytes = std::move(w).finish(1).value();
        auto doc = pdf_reader::Doc::open(std::make_shared<const pdf_reader::Bytes>(bytes));
        ASSERT_TRUE(doc);
        // For n = 0 the reader must return an empty buffer, not an empty optional.
        EXPECT_EQ(doc->root().get("S").stream_data(), std::optional<pdf_reader::Bytes>(data)) << n;
    }
}

}  // namespace
