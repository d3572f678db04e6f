// Text files of any encoding are outside data: detection always names an encoding, every
// encoding decodes any bytes into valid UTF-8, UTF-8 decoding agrees with the program's own
// repair of malformed text, and the preview is the start of the decoded text with its line ends
// made line feeds.
#include "base/utf8.h"
#include "exchange/text_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The bytes before the first 1A, the old end-of-file mark.
std::span<const std::uint8_t> before_mark(std::span<const std::uint8_t> b) {
    const void* eof = b.empty() ? nullptr : std::memchr(b.data(), 0x1A, b.size());
    return eof ? b.first(std::size_t(static_cast<const std::uint8_t*>(eof) - b.data())) : b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using text_encoding::TextEncoding;
    const std::span<const std::uint8_t> bytes(data, size);
    const TextEncoding detected = text_encoding::detect(bytes);
    if (detected == TextEncoding::Auto || std::size_t(detected) >= text_encoding::kEncodingCount) std::abort();
    if (text_encoding::decode(bytes, TextEncoding::Auto) != text_encoding::decode(bytes, detected)) std::abort();

    // Before the end-of-file mark and without the mark of UTF-8, decoding is repairing.
    const bool marked = size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    const auto utf8_body = before_mark(marked ? bytes.subspan(3) : bytes);
    const std::string_view raw(reinterpret_cast<const char*>(utf8_body.data()), utf8_body.size());
    if (text_encoding::decode(bytes, TextEncoding::Utf8) != utf8::repair(raw)) std::abort();

    for (const auto& e : text_encoding::encodings()) {
        const std::string text = text_encoding::decode(bytes, e.value);
        if (!utf8::is_valid(text) || text.find('\x1A') != std::string::npos) std::abort();
        // A single-byte page gives one character per byte before the mark.
        if (std::size_t(e.value) >= std::size_t(TextEncoding::Win1251) && utf8::len(text) != before_mark(bytes).size())
            std::abort();
        const std::string p = text_encoding::preview(bytes, e.value, 3);
        if (!utf8::is_valid(p) || p.find('\r') != std::string::npos) std::abort();
        if (std::count(p.begin(), p.end(), '\n') > 2) std::abort();
    }
    return 0;
}
