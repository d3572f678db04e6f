// The first bytes of a stream's decoded contents: shorter, as long as and longer than the
// contents, and streams damaged past the bytes asked for.
#include "pdf/pdf_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pdf_fixture.h"

namespace {

using namespace pdf_fixture;

// zlib data of stored blocks, none of them the last, then bytes that are no deflate block.
std::string stored_then_garbage(const std::string& raw) {
    std::string out = "\x78\x01";
    for (std::size_t pos = 0; pos < raw.size();) {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        out += '\0';
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out.append(raw, pos, n);
        pos += n;
    }
    return out + "\xFF\xFF\xFF\xFF";
}

TEST(PdfReaderPrefix, TheFirstBytesOfTheDecodedContents) {
    const std::string a(1000, 'a');
    std::string b(200'000, 'b');
    for (std::size_t i = 0; i < b.size(); i += 7) b[i] = static_cast<char>(i >> 8);
    const std::string file = build_pdf({
        "<< /Type /Catalog /Whole 2 0 R /Damaged 3 0 R /Plain 4 0 R >>",
        stream(zlib_stored(a), "/Filter /FlateDecode"),
        stream(stored_then_garbage(b), "/Filter /FlateDecode"),
        stream("hello"),
    });
    testing::internal::CaptureStderr();
    const auto doc = pdf_reader::Doc::open(bytes_of(file));
    ASSERT_TRUE(doc);
    const pdf_reader::Obj root = doc->root();
    struct Case {
        const char* key;
        std::size_t limit;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"Whole", 10, a.substr(0, 10)},
        {"Whole", 999, a.substr(0, 999)},
        {"Whole", 1000, a},
        {"Whole", 5000, a},
        {"Whole", 0, ""},
        // Damage far past the bytes asked for leaves them whole; damage before their end gives
        // nothing.
        {"Damaged", 1000, b.substr(0, 1000)},
        {"Damaged", 200'001, std::nullopt},
        {"Plain", 5, "hello"},
        {"Plain", 3, "hel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.limit));
        const auto got = root.get(c.key).stream_data_prefix(c.limit);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) EXPECT_EQ(std::string(got->begin(), got->end()), *c.want);
    }
    EXPECT_FALSE(root.get("Damaged").stream_data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
