// Text written into XML, XHTML and SVG by the exporters. Characters that XML 1.0 does not allow
// anywhere (C0 controls other than tab, line feed and carriage return, U+FFFE and U+FFFF) are
// dropped rather than written: one of them makes the whole file unreadable to a strict reader,
// and plain-text import keeps form feeds on purpose. Broken UTF-8 becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace xml_escape {

// "&", "<" and ">" escaped; quotes left as they are (element content).
std::string text(std::string_view s);
void append_text(std::string& out, std::string_view s);

// As `text`, and '"' as "&quot;" (a double-quoted attribute value).
std::string attribute(std::string_view s);

// Whether XML 1.0 allows the character in a document.
constexpr bool allowed(char32_t c) noexcept {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

}  // namespace xml_escape
