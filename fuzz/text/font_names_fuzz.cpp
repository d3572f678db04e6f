// Name tables as met in collection members and font files.
#include <cstddef>
#include <cstdint>
#include <span>

#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)text::parse_name_table(std::span(data, size));
    return 0;
}
