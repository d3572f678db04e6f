/*
 * Turns rich text into one Markdown string. Each paragraph gets a heading or list prefix, and its
 * runs are gathered into groups of equal bold and italic, escaped, and put between asterisks.
 * Paragraphs are parted by an empty line. Formatting other than bold and italic is not written,
 * and nothing is kept between calls.
 */
#include "exchange/markdown.h"

#include <string_view>

namespace markdown {

namespace {

// The same steps as heading_level in the EPUB export: Title is the top level, so "Heading 1" gets
// two marks.
std::string_view heading_prefix(const std::optional<std::string>& style) {
    if (!style) return {};
    if (*style == "Title") return "# ";
    if (*style == "Heading 1") return "## ";
    if (*style == "Heading 2") return "### ";
    if (*style == "Heading 3") return "#### ";
    return {};
}

std::string_view list_prefix(richtext::ListKind k) {
    switch (k) {
        case richtext::ListKind::Bullet: return "- ";
        // Readers number the items themselves.
        case richtext::ListKind::Numbered: return "1. ";
        case richtext::ListKind::None: break;
    }
    return {};
}

constexpr std::string_view kLineSep = "\u2028";

// Markdown's own characters get a backslash; a line separator becomes a hard line break.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '#': case '*': case '[': case ']': case '\\': case '_': case '`':
                out.push_back('\\');
                out.push_back(c);
                break;
            default:
                // Near the end compare sees fewer than three bytes and does not match. After a
                // match i moves on by two, and the loop adds the third.
                if (text.compare(i, kLineSep.size(), kLineSep) == 0) {
                    out.append("  \n");
                    i += kLineSep.size() - 1;
                } else {
                    out.push_back(c);
                }
        }
    }
}

constexpr std::string_view kSpace = " \t\n\r\f\v";

}  // namespace

std::string to_markdown(const richtext::RichText& rt) {
    std::string out;
    std::string group;
    for (std::size_t p = 0; p < rt.paragraphs.size(); ++p) {
        const richtext::Paragraph& para = rt.paragraphs[p];
        if (p > 0) out.append("\n\n");
        const std::string_view heading = heading_prefix(para.style_name);
        out.append(heading);
        out.append(list_prefix(para.style.list));
        const auto& runs = para.runs;
        // Runs that differ in something else, such as colour, share a group: two bold runs "a" and
        // "b" give "**ab**", not "**a****b**". The inner loop takes at least the run it starts
        // from, so the outer one moves on.
        for (std::size_t r = 0; r < runs.size();) {
            const bool bold = runs[r].bold, italic = runs[r].italic;
            group.clear();
            for (; r < runs.size() && runs[r].bold == bold && runs[r].italic == italic; ++r)
                append_escaped(group, runs[r].text);
            // Headings carry their own weight: emphasis inside them would only add asterisks.
            const std::string_view marker =
                !heading.empty() ? "" : bold && italic ? "***" : bold ? "**" : italic ? "*" : "";
            // Readers take markers next to a space, or around nothing but spaces, as literal
            // asterisks: the group's spaces go outside its markers.
            const std::size_t first = group.find_first_not_of(kSpace);
            if (marker.empty() || first == std::string::npos) {
                out.append(group);
                continue;
            }
            // For a bold " hi " first is 1 and last is 2, which gives " **hi** ". Without trailing
            // spaces last + 1 is the group's size, and the final append adds nothing.
            const std::size_t last = group.find_last_not_of(kSpace);
            out.append(group, 0, first);
            out.append(marker);
            out.append(group, first, last + 1 - first);
            out.append(marker);
            out.append(group, last + 1);
        }
    }
    return out;
}

}  // namespace markdown
