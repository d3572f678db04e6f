// The labels of the menus as shown: shortcut glyphs spelt out, made once per label, and the
// labels of Open Recent, made again only when the list changes.
#include "ui/menus/menus.h"

#include "base/utf8.h"
#include "ui/menus/document_menus.h"

#include <algorithm>

namespace ui {

namespace {

constexpr std::string_view kControl = "\u2303";
constexpr std::string_view kCommand = "\u2318";
constexpr std::string_view kOption = "\u2325";
constexpr std::string_view kShift = "\u21E7";
// Glyphs must be compared whole: in UTF-8 the four share their first byte, E2, with each other and
// with the ellipsis that many labels contain.
constexpr std::array<std::string_view, 4> kGlyphs = {kControl, kCommand, kOption, kShift};

// The glyph that starts at `at`, if any.
std::optional<std::string_view> glyph_at(std::string_view s, std::size_t at) {
    // `at` must not be past the end of `s`, or substr throws.
    for (std::string_view g : kGlyphs)
        if (s.substr(at).starts_with(g)) return g;
    return std::nullopt;
}

}  // namespace

std::string sc(std::string_view label) {
    std::size_t first = std::string_view::npos;
    // npos is the largest value, so a glyph that is absent loses the min without a test of its
    // own.
    for (std::string_view g : kGlyphs) first = std::min(first, label.find(g));
    if (first == std::string_view::npos) return std::string(label);
    const std::string_view rest = label.substr(first);
    const auto has = [&](std::string_view g) { return rest.find(g) != std::string_view::npos; };
    std::string out(label.substr(0, first));
    // Command and Control share one name, so a label with both gets a single "Ctrl+".
    if (has(kCommand) || has(kControl)) out += "Ctrl+";
    if (has(kShift)) out += "Shift+";
    if (has(kOption)) out += "Alt+";
    for (std::size_t i = 0; i < rest.size();) {
        if (const auto g = glyph_at(rest, i)) {
            i += g->size();
            continue;
        }
        // Copying byte by byte keeps other multi-byte characters intact, since their bytes go out
        // in order.
        out += rest[i++];
    }
    return out;
}

// The pointer leads into the text held by the map, so it lives no longer than that entry.
const char* MenuLabels::operator()(std::string_view stored) {
    auto it = shown.find(stored);
    if (it == shown.end()) it = shown.emplace(stored, sc(stored)).first;
    return it->second.c_str();
}

// A path without a display name is shown whole, with invalid UTF-8 replaced.
std::string recent_menu_label(const std::filesystem::path& path) {
    if (auto name = display_file_name(path)) return std::move(*name);
    return utf8::repair(path.native());
}

void RecentLabels::follow(const std::vector<std::filesystem::path>& recent) {
    // Paths compare by their bytes: a list written another way is a new list.
    const bool same = std::ranges::equal(paths, recent, [](const auto& a, const auto& b) {
        return a.native() == b.native();
    });
    if (same) return;
    // The three lists are rebuilt together and stay parallel: labels[i] and hovers[i] belong to
    // paths[i].
    paths = recent;
    labels.clear();
    hovers.clear();
    for (const auto& p : recent) {
        labels.push_back(recent_menu_label(p));
        hovers.push_back(utf8::repair(p.native()));
    }
}

// Collects the menus' texts in their shown spelling, without removing duplicates. Texts that stand
// in no table are listed by hand below, so a new one has to be added there as well.
std::vector<std::string> shown_menu_texts() {
    std::vector<std::string> out;
    const auto add = [&](std::span<const MenuItem> items) {
        for (const MenuItem& it : items) {
            // Separators have no label, and one that starts with "##" is a toolkit id that shows
            // no text.
            if (!it.label.empty() && !it.label.starts_with("##")) out.push_back(sc(it.label));
            if (it.hover) out.push_back(sc(it.hover));
        }
    };
    add(file_menu_items());
    add(export_menu_items());
    add(edit_menu_items());
    add(view_menu_items());
    add(help_menu_items());
    for (const auto items : {object_menu_items(), arrange_menu_items(), offset_path_menu_items(),
                             pathfinder_menu_items(), align_menu_items(), distribute_menu_items(),
                             format_menu_items(), autocorrect_menu_items(), wrap_mode_menu_items(),
                             text_menu_items(), page_menu_items(), body_template_menu_items()})
        add(items);
    for (const TableMenuItem& it : table_menu_items()) out.emplace_back(it.label);
    for (const char* t : {"New table", "Drag on the canvas to place it.", "Different even pages",
                          "Different first page", "Inherit",
                          "Use the master flowing from earlier pages (or the first master)",
                          "Update \u201C\u201D from Current Page"})
        out.emplace_back(t);
    for (std::string_view t : kMenuTitles) out.emplace_back(t);
    for (const ViewControl& c : view_controls()) {
        if (!c.label.empty()) out.push_back(sc(c.label));
        if (c.hover) out.push_back(sc(c.hover));
    }
    out.emplace_back("Clear Menu");
    return out;
}

}  // namespace ui
