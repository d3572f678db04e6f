// The ToUnicode CMap reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/utf8.h"
#include "pdf/pdf_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto map = pdf_import::parse_tounicode(std::span(data, size));
    // Every entry is some text, as valid UTF-8.
    for (const auto& [code, text] : map)
        if (text.empty() || !utf8::is_valid(text)) __builtin_trap();
    return 0;
}
