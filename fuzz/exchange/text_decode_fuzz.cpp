// Text files of any encoding are outside data: every encoding decodes any bytes into valid
// UTF-8, and the preview is the start of the decoded text with its line ends made line feeds.
#include "base/utf8.h"
#include "exchange/text_encoding.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto& e : text_encoding::encodings()) {
        const std::string text = text_encoding::decode(bytes, e.value);
        if (!utf8::is_valid(text)) std::abort();
        const std::string p = text_encoding::preview(bytes, e.value, 3);
        if (!utf8::is_valid(p) || p.find('\r') != std::string::npos) std::abort();
        if (std::count(p.begin(), p.end(), '\n') > 2) std::abort();
    }
    return 0;
}
