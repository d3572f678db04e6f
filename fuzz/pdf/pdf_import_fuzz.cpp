// Whole PDF files through the import: the embedded project or every page interpreted on the
// worker pool, the page layout, headings and running headers moved onto a master.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "model/document_style.h"
#include "pdf/pdf_import_project.h"
#include "text/text.h"

namespace {

// Every run of the objects names a slot of `fonts` or none.
bool slots_hold(std::vector<document::Object> objects, std::size_t fonts) {
    bool ok = true;
    document::walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paragraphs) {
        for (const auto& p : paragraphs)
            for (const auto& r : p.runs)
                if (r.embedded && *r.embedded >= fonts) ok = false;
    });
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const text::FontLibrary library;
    const auto result = pdf_import::import_project(std::vector<std::uint8_t>(data, data + size), library);
    if (!result) return 0;
    if (result->pages.empty()) __builtin_trap();
    if (result->restored) return 0;
    if (result->layout.size != page::PageSize::Custom || result->masters.size() > 1) __builtin_trap();
    for (std::size_t i = 0; i < result->pages.size(); ++i) {
        const document::Document& page = result->pages[i];
        if (page.page_size != page::PageSize::Custom) __builtin_trap();
        if (page.page_custom.first > page.page_custom.second) __builtin_trap();
        // Only the first page names the master; the others follow it.
        if (page.master && (i != 0 || result->masters.empty())) __builtin_trap();
        if (!slots_hold(page.objects, page.embedded_fonts.size())) __builtin_trap();
    }
    for (const auto& [name, master] : result->masters) {
        std::set<std::uint32_t> seqs;
        for (const auto& o : master.page.objects)
            if (!seqs.insert(o.seq()).second || o.seq() >= master.page.next_seq) __builtin_trap();
        if (!slots_hold(master.page.objects, master.page.embedded_fonts.size())) __builtin_trap();
    }
    return 0;
}
