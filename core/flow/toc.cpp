/*
 * Builds a table of contents in two steps: collect_toc_headings walks the pages in order and
 * gathers titles with their level and page, and build_toc_content turns such entries into one
 * paragraph each. A paragraph counts as a heading by its style name alone. Collection uses the
 * default levels, while building uses the config it is given, so an entry's level can lie past the
 * end of that config's list.
 */
#include "flow/toc.h"

#include "base/utf8.h"
#include "editing/autocorrect.h"
#include "model/document.h"

#include <fmt/format.h>

namespace document {
namespace {

constexpr double kLevelIndent = 16;
constexpr double kFallbackSize = 14;
constexpr double kMinTab = 40;

std::string trim_white(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e) {
        const utf8::Decoded d = utf8::decode(s, b);
        if (!autocorrect::is_white_space(d.cp)) break;
        b += d.len;
    }
    // Backwards: step to the start of the last character each time.
    while (e > b) {
        std::size_t start = e - 1;
        while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const utf8::Decoded d = utf8::decode(s, start);
        // The decoded character must end exactly at e, or the tail is not one whole character and
        // stays. A three-byte character ending at e = 9 is found at start = 6, and 6 + 3 == 9.
        if (start + d.len != e || !autocorrect::is_white_space(d.cp)) break;
        e = start;
    }
    return std::string(s.substr(b, e - b));
}

void collect(const Object& obj, std::uint32_t page, const TocConfig& levels, std::vector<TocEntry>& out) {
    // A contents frame is skipped, so its own entries are not collected as headings when their
    // entry style is also a heading style.
    if (const auto* f = obj.get_if<ParagraphText>(); f && f->toc) return;
    std::vector<const richtext::RichText*> texts;
    obj.rich_contents(texts);
    for (const richtext::RichText* rt : texts)
        for (const richtext::Paragraph& p : rt->paragraphs) {
            if (!p.style_name) continue;
            for (std::size_t level = 0; level < levels.levels.size(); ++level) {
                if (levels.levels[level].heading_style != *p.style_name) continue;
                std::string title = trim_white(p.plain_text());
                if (!title.empty()) out.push_back({std::move(title), static_cast<std::uint32_t>(level), page});
                // The first matching level wins, and a title of only white space ends the search
                // without an entry.
                break;
            }
        }
}

}  // namespace

TocConfig default_toc_config() {
    return TocConfig{{{"Heading 1", "Normal"}, {"Heading 2", "Normal"}, {"Heading 3", "Normal"}}};
}

richtext::RichText build_toc_content(std::span<const TocEntry> entries, const TocConfig& config,
                                     std::span<const richtext::NamedStyle> styles, double width, std::uint64_t font,
                                     const color::Hsva& colour) {
    // Width 300 puts the tab at 298; width 30 gives 40 rather than 28.
    const double tab = std::max(width - 2.0, kMinTab);
    if (entries.empty()) return richtext::RichText::plain("(no headings found)", font, kFallbackSize, colour);
    const richtext::RichText fallback = richtext::RichText::plain("", font, kFallbackSize, colour);
    richtext::RichText out;
    out.paragraphs.reserve(entries.size());
    for (const TocEntry& e : entries) {
        const std::string name = e.level < config.levels.size() ? config.levels[e.level].entry_style : "Normal";
        richtext::Paragraph p;
        richtext::TextRun run;
        const richtext::NamedStyle* style = nullptr;
        for (const richtext::NamedStyle& s : styles)
            if (s.name == name) {
                style = &s;
                break;
            }
        if (style) {
            p.style = style->paragraph;
            run = style->run;
        } else {
            p.style = fallback.paragraphs[0].style;
            run = fallback.paragraphs[0].runs[0];
        }
        // Adds to the style's own indent: level 2 moves the entry 32 further in.
        p.style.left_indent += kLevelIndent * e.level;
        // Replaces the style's tab stops, so the single tab in the text below leads straight to
        // the page number.
        p.style.tab_stops = {richtext::TabStop{tab, richtext::TabAlign::Right, richtext::TabLeader::Dots}};
        run.text = fmt::format("{}\t{}", trim_white(e.title), e.page);
        p.runs.push_back(std::move(run));
        // The name is kept even when no such style was found and the fallback look was used.
        p.style_name = name;
        out.paragraphs.push_back(std::move(p));
    }
    return out;
}

std::vector<TocEntry> collect_toc_headings(std::size_t page_count,
                                           const std::function<const Document&(std::size_t)>& page) {
    const TocConfig levels = default_toc_config();
    std::vector<TocEntry> out;
    // Pages are numbered from 1, so index 0 is listed as page 1.
    for (std::size_t i = 0; i < page_count; ++i)
        for (const Object& obj : page(i).objects) collect(obj, static_cast<std::uint32_t>(i + 1), levels, out);
    return out;
}

}  // namespace document
