// Whole one-page files through the page set-up: fonts (embedded programs wrapped and repaired),
// forms and their fonts, resources and content. The input is the file's objects as PDF text,
// separated by lines "%%", numbered from 2 (1 is the catalog); object 2 is the page, and the
// input's length picks its rotation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/pdf_fixture.h"
#include "pdf/pdf_import.h"
#include "text/char_map.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const text::FontLibrary library;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string file = pdf_fixture::build_pdf(pdf_fixture::objects_from_text(text, 64));
    auto doc = pdf_reader::Doc::open(pdf_fixture::bytes_of(file));
    if (!doc) return 0;
    document::Document page;
    pdf_import::interpret_page(*doc, 2, 0, {0, 0, 200, 300}, static_cast<std::int64_t>(size % 5) * 90, library, page,
                               {});
    // Objects are numbered in order, and every embedded program is a font with characters.
    std::uint32_t seq = 1;
    for (const auto& o : page.objects)
        if (o.seq() != seq++) __builtin_trap();
    if (page.next_seq != seq) __builtin_trap();
    for (const auto& f : page.embedded_fonts) {
        if (!f) __builtin_trap();
        const auto program = char_map::read_program(*f);
        if (!program || program->map.pairs.empty()) __builtin_trap();
    }
    return 0;
}
