// Collection headers and their members' name tables, read from a file as the
// scan does.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/text.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made on the first call and reused by later ones. The process id keeps fuzzers running side
    // by side from overwriting each other's file.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("pagera-fuzz-ttc-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    {
        // The enclosing block closes the stream, so all bytes are written out before the scan
        // reads them.
        std::ofstream f(dir / "Member.ttc", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<text::FontFace> faces;
    text::scan_font_dir(dir, 0, faces);
    // Even an unreadable file must yield a face.
    if (faces.empty() || faces.size() > text::kMaxCollectionMembers) __builtin_trap();
    return 0;
}
