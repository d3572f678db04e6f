// Fragments and lines for the text reconstruction tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "pdf/pdf_import.h"
#include "text/text.h"

namespace recon_fixture {

// A fragment whose baseline starts at (x, y): half the size a character wide unless a width
// is given; ascent 0.8 of the size, height the size; black, no font data.
inline pdf_import::Frag frag(std::string text, double x, double y, double size = 10, double width = -1) {
    pdf_import::Frag f;
    f.width = width >= 0 ? width : 0.5 * size * static_cast<double>(utf8::len(text));
    f.text = std::move(text);
    f.x = x;
    f.y = y;
    f.size = size;
    f.ascent = 0.8 * size;
    f.height = size;
    return f;
}

inline pdf_import::Frag wide(std::string text, double x, double y, double width, double size = 10) {
    return frag(std::move(text), x, y, size, width);
}

inline std::vector<std::string> texts(const std::vector<pdf_import::TLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text());
    return out;
}

inline const std::filesystem::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline bool fonts_present() { return std::filesystem::exists(kSans) && std::filesystem::exists(kSerif); }
inline text::FontLibrary library() {
    return text::FontLibrary({text::FontFace{"DejaVu Sans", kSans, 0}, text::FontFace{"DejaVu Serif", kSerif, 0}});
}

}  // namespace recon_fixture
