// The bodies of footnotes and endnotes, read with the body's builder so that references inside
// them take ids after the body's.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_import.h"

namespace docx_import {

namespace {

// An optional sign and decimal digits only, within 64 bits.
std::optional<std::int64_t> parse_i64(std::string_view s) noexcept {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulated as a negative number, whose range holds the most negative value too.
    std::int64_t v = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (v < (kMin + digit) / 10) return std::nullopt;
        v = v * 10 - digit;
    }
    if (negative) return v;
    if (v == kMin) return std::nullopt;
    return -v;
}

}  // namespace

NoteBodies Builder::parse_notes(std::string_view xml, std::string_view container, std::string_view item) {
    NoteBodies out;
    const auto doc = parse_xml(xml);
    if (!doc) return out;
    const XmlNode top = is_named(doc->root(), container) ? doc->root() : find_first(doc->root(), container);
    if (!top) return out;
    for (XmlNode note = top.first_child(); note; note = note.next_sibling()) {
        if (!is_named(note, item)) continue;
        const auto id_text = attr(note, "id");
        const auto id = id_text ? parse_i64(*id_text) : std::nullopt;
        // Notes 0 and below are Word's separators; ids past 32 bits no reference can name.
        if (!id || *id < 1 || *id > std::numeric_limits<std::uint32_t>::max()) continue;
        std::vector<richtext::Paragraph> paras;
        for (XmlNode p = note.first_child(); p; p = p.next_sibling()) {
            if (!is_named(p, "p")) continue;
            for (richtext::Paragraph& para : build_paragraphs(p)) {
                const bool has_text = std::any_of(para.runs.begin(), para.runs.end(),
                                                  [](const richtext::TextRun& r) { return !r.text.empty(); });
                if (has_text) paras.push_back(std::move(para));
            }
        }
        if (!paras.empty()) out[static_cast<std::uint32_t>(*id)] = std::move(paras);
    }
    return out;
}

}  // namespace docx_import
