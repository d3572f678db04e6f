/*
 * Compares and shows file paths, reads the stored autocorrect number, and keeps the shell's start
 * values, window title, failure line and recent list. Paths are split as plain text without asking
 * the file system. Both the comparison and the shown name rest on that one split, so two spellings
 * judged equal also show the same name. A path noted as recent is written out at once.
 */
#include "ui/shell/shell.h"

#include "base/utf8.h"
#include "text/text_detail.h"
#include "ui/files/recent.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace ui {

namespace {

// The parts are views into the string that was split, so that string must outlive them.
struct Components {
    bool absolute = false;
    std::vector<std::string_view> parts;
};

// The components as compared: separators collapse, a trailing one adds nothing, and "." counts
// only where it starts a relative path.
Components components(std::string_view s) {
    Components c;
    c.absolute = !s.empty() && s.front() == '/';
    std::size_t i = 0;
    while (i <= s.size()) {
        const std::size_t j = std::min(s.find('/', i), s.size());
        const std::string_view part = s.substr(i, j - i);
        // "/a//./b/" gives a and b, while "./a" keeps its dot as a first part and so differs from
        // "a".
        if (!part.empty() && !(part == "." && (c.absolute || !c.parts.empty() || i != 0))) c.parts.push_back(part);
        i = j + 1;
    }
    return c;
}

// The last component when it names something: none for a root, an empty path or "..".
std::optional<std::string_view> file_name(const std::filesystem::path& p) {
    const Components c = components(p.native());
    if (c.parts.empty() || c.parts.back() == ".." || c.parts.back() == ".") return std::nullopt;
    return c.parts.back();
}

}  // namespace

std::optional<std::string> display_file_name(const std::filesystem::path& p) {
    if (auto name = file_name(p)) return utf8::repair(*name);
    return std::nullopt;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    const Components ca = components(a.native()), cb = components(b.native());
    return ca.absolute == cb.absolute && ca.parts == cb.parts;
}

std::uint8_t parse_autocorrect_bits(std::string_view text) {
    const std::string t = text::detail::trim_unicode(text);
    std::string_view digits = t;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return kAutocorrectAll;
    unsigned value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return kAutocorrectAll;
        value = value * 10 + unsigned(ch - '0');
        // Stopping here keeps `value` from overflowing however many digits come. "256" gives 15,
        // "0" gives 0 with all options off, and 16 to 255 pass through as they are.
        if (value > 255) return kAutocorrectAll;
    }
    return std::uint8_t(value);
}

Shell Shell::make_default() {
    Shell s;
    s.recent = recent::load();
    s.outlets = notes::default_outlets();
    s.autocorrect = load_autocorrect_bits();
    // The font editor starts with its point tool.
    s.glyph_editor.mode = font_edit::EditMode::Points;
    return s;
}

std::string Shell::window_title() const {
    std::string t = unsaved ? "\u2022 Pagera" : "Pagera";
    if (path) {
        if (auto name = display_file_name(*path)) {
            t += " \u2014 ";
            t += *name;
        }
    }
    return t;
}

void Shell::note_failure(std::string_view what, std::string_view message) {
    file_failure.assign(what);
    file_failure.append(message);
    std::fprintf(stderr, "%s\n", file_failure.c_str());
}

void Shell::note_recent(const std::filesystem::path& p) {
    // Dropping the old forms first keeps a reopened path from appearing twice: ten entries that
    // include it stay ten, while a new path makes eleven and the last one goes.
    std::erase_if(recent, [&](const std::filesystem::path& r) { return same_path(r, p); });
    recent.insert(recent.begin(), p);
    if (recent.size() > kMaxRecent) recent.resize(kMaxRecent);
    recent::save(recent);
}

}  // namespace ui
