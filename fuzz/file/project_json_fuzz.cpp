// The project file's JSON records, read from hostile text: every record reader
// must fail cleanly or give a record that writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "file/file_io.h"

namespace {

template <class T>
void round_trip(std::string_view text) {
    auto first = json::parse<T>(text);
    if (!first) return;
    const std::string written = json::to_text(*first);
    auto second = json::parse<T>(written);
    if (!second) std::abort();  // what we write must read back
    if (!(*second == *first)) std::abort();  // as the same record (a parse never gives NaN)
    if (json::to_text(*second) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the record so one corpus covers them all.
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: round_trip<richtext::RichText>(text); break;
        case 1: round_trip<richtext::TextRun>(text); break;
        case 2: round_trip<richtext::ParagraphStyle>(text); break;
        case 3: round_trip<document::FillStyle>(text); break;
        case 4: round_trip<richtext::NamedStyle>(text); break;
        case 5: round_trip<richtext::CharStyle>(text); break;
    }
    return 0;
}
