// Reading back what the PDF writer wrote, with the parsing library (qpdf) directly: whether it
// opens without a single warning, and what `qpdf --check` says of it.
#pragma once

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "pdf/pdf_writer.h"

namespace pdf_check {

// The catalog (object 1), the page tree (2) and one 300 × 300 page `page` showing `content`,
// its /Resources left open: the caller adds the entries and closes the page with
// end_dict().end_dict() before writing it as object `page`.
inline pdf_writer::Value page_tree(pdf_writer::Writer& w, pdf_writer::ObjNum page, pdf_writer::ObjNum content) {
    using pdf_writer::Value;
    Value cat;
    cat.dict().key("Type").name("Catalog").key("Pages").ref(2).end_dict();
    w.object(1, cat);
    Value pages;
    pages.dict().key("Type").name("Pages").key("Kids").array().ref(page).end_array().key("Count").integer(1).end_dict();
    w.object(2, pages);
    Value pg;
    pg.dict().key("Type").name("Page").key("Parent").ref(2).key("MediaBox").num_array(std::vector<float>{0, 0, 300, 300});
    pg.key("Contents").ref(content).key("Resources").dict();
    return pg;
}

// Opens the bytes from memory, loads every object and decodes every stream; the warnings
// and the error, if any, joined (empty when the file reads cleanly).
inline std::string problems(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("written", reinterpret_cast<const char*>(bytes.data()), bytes.size());
        for (auto& o : q.getAllObjects())
            if (o.isStream()) (void)o.getStreamData(qpdf_dl_generalized);
        (void)q.getAllPages();
        for (const auto& w : q.getWarnings()) out += std::string(w.what()) + "\n";
    } catch (const std::exception& e) {
        out += std::string("error: ") + e.what() + "\n";
    }
    return out;
}

// `qpdf --check` over the bytes: its exit code and output; none when qpdf is not installed.
inline std::optional<std::pair<int, std::string>> qpdf_check(const std::vector<std::uint8_t>& bytes) {
    if (std::system("command -v qpdf >/dev/null 2>&1") != 0) return std::nullopt;
    const auto dir = std::filesystem::temp_directory_path();
    const auto file = dir / ("pagera-check-" + std::to_string(::getpid()) + ".pdf");
    const auto log = dir / ("pagera-check-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const int rc = std::system(("qpdf --check '" + file.string() + "' >'" + log.string() + "' 2>&1").c_str());
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    std::filesystem::remove(log);
    return std::pair{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text};
}

}  // namespace pdf_check
