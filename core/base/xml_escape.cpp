/*
 * One pass over the UTF-8 input does the work for the three public functions, which differ only in
 * whether double quotes are escaped and whether the result is appended or returned.
 */
#include "base/xml_escape.h"

#include "base/utf8.h"

namespace xml_escape {

namespace {

void append(std::string& out, std::string_view s, bool quotes) {
    out.reserve(out.size() + s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            const utf8::Decoded d = utf8::decode(s, i);
            if (!d.valid) utf8::append(out, utf8::replacement);
            else if (allowed(d.cp)) out.append(s.substr(i, d.len));
            // Runs for broken and dropped characters too; the loop needs a length of at least 1
            // here to advance.
            i += d.len;
            continue;
        }
        switch (b) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (quotes) out += "&quot;";
                else out += '"';
                break;
            default:
                // Below 0x80 a byte is its own code point, so 0x0C is dropped and 0x09 kept.
                if (allowed(b)) out += char(b);
        }
        ++i;
    }
}

}  // namespace

void append_text(std::string& out, std::string_view s) { append(out, s, false); }

std::string text(std::string_view s) {
    std::string out;
    append(out, s, false);
    return out;
}

std::string attribute(std::string_view s) {
    std::string out;
    append(out, s, true);
    return out;
}

}  // namespace xml_escape
