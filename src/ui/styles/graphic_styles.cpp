/*
 * Changes the shell's list of graphic styles and then carries each change to the paths that hold
 * the style's name as their tag. Paths refer to a style by name alone, so a redefinition, rename
 * or deletion walks the objects of the page and master documents after the list has changed.
 * Applying a style or making one from the selection touches only one page's selected paths. The
 * window draws a row per style, notes what was clicked, and runs those edits once the rows are
 * done.
 */
#include "ui/styles/graphic_styles.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "model/document.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"
#include "ui/styles/style_propagation.h"

namespace ui {

namespace {

// With no index left out, the comparison is against an empty optional, which equals no index, so
// every name is returned.
std::vector<std::string> names_of(const std::vector<document::GraphicStyle>& styles,
                                  std::optional<std::size_t> left_out = std::nullopt) {
    std::vector<std::string> names;
    names.reserve(styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i)
        if (i != left_out) names.push_back(styles[i].name);
    return names;
}

// Null when nothing is primary, when the index is past the end of the objects, or when the object
// is not a path. The pointer leads into `doc.objects`, so it holds only until that list changes.
const document::VectorPath* primary_path(const document::Document& doc) {
    if (!doc.primary || *doc.primary >= doc.objects.size()) return nullptr;
    return doc.objects[*doc.primary].get_if<document::VectorPath>();
}

// `fn` gets a document's whole object list, so selections play no part in what it changes.
void everywhere(std::vector<Page>& pages, Shell& shell, const std::function<void(std::vector<document::Object>&)>& fn) {
    for_each_page_doc(pages, shell, [&](document::Document& d) { fn(d.objects); });
    for_each_master_doc(shell, [&](document::Document& d) { fn(d.objects); });
}

// Selected indices past the end of the objects and objects that are not paths are passed over.
void apply_to_selected_paths(document::Document& doc, const document::GraphicStyle& style) {
    for (std::size_t k : doc.selection)
        if (k < doc.objects.size())
            if (auto* path = doc.objects[k].get_if<document::VectorPath>()) style.apply_to(*path);
}

}  // namespace

// Only a field with no characters falls back to "Style"; one holding spaces goes on as typed.
std::string new_gstyle_name(std::string_view field, const std::vector<document::GraphicStyle>& styles) {
    const std::vector<std::string> names = names_of(styles);
    return document::uniquify_name(field.empty() ? std::string_view("Style") : field, names);
}

std::string current_gstyle_tag(const document::Document& doc) {
    const document::VectorPath* p = primary_path(doc);
    return p && p->gstyle ? *p->gstyle : std::string{};
}

bool primary_is_path(const document::Document& doc) { return primary_path(doc) != nullptr; }

void apply_gstyle(Shell& shell, document::Document& doc, std::size_t i) {
    if (i >= shell.gstyles.size()) return;
    const document::GraphicStyle style = shell.gstyles[i];
    apply_to_selected_paths(doc, style);
}

// The style is built as a value before any object is rewritten, because `path` points into one of
// the documents walked at the end. It keeps the entry's name, so existing tags still match.
void redefine_gstyle(std::vector<Page>& pages, std::size_t current, Shell& shell, std::size_t i) {
    if (current >= pages.size() || i >= shell.gstyles.size()) return;
    const document::VectorPath* path = primary_path(pages[current].doc);
    if (!path) return;
    document::GraphicStyle style = document::GraphicStyle::from_path(shell.gstyles[i].name, *path);
    shell.gstyles[i] = style;
    everywhere(pages, shell, [&](std::vector<document::Object>& objects) { document::reapply_gstyle(objects, style); });
}

void delete_gstyle(std::vector<Page>& pages, Shell& shell, std::size_t i) {
    if (i >= shell.gstyles.size()) return;
    // Copied before the erase, which moves the later styles down: after deleting 1 of 0, 1, 2,
    // index 1 holds what was style 2.
    const std::string name = shell.gstyles[i].name;
    shell.gstyles.erase(shell.gstyles.begin() + std::ptrdiff_t(i));
    everywhere(pages, shell, [&](std::vector<document::Object>& objects) { document::untag_gstyle(objects, name); });
}

void commit_gstyle_rename(std::vector<Page>& pages, Shell& shell) {
    // Taking the edit out first ends the rename on every way out, including an index past the list
    // and an unchanged name.
    const auto edit = std::exchange(shell.gstyle_edit, std::nullopt);
    if (!edit || edit->first >= shell.gstyles.size()) return;
    const std::size_t i = std::size_t(edit->first);
    // The style's own name is left out, otherwise confirming it unchanged would count as a
    // duplicate and alter it.
    const std::string name = document::uniquify_name(edit->second, names_of(shell.gstyles, i));
    const std::string old = shell.gstyles[i].name;
    if (name == old) return;
    shell.gstyles[i].name = name;
    everywhere(pages, shell,
               [&](std::vector<document::Object>& objects) { document::retag_gstyle(objects, old, name); });
}

// Without a path as primary selection nothing changes, and the typed name stays in the field.
void new_gstyle_from_selection(std::vector<Page>& pages, std::size_t current, Shell& shell) {
    if (current >= pages.size()) return;
    document::Document& doc = pages[current].doc;
    const std::string name = new_gstyle_name(shell.gstyle_name, shell.gstyles);
    const document::VectorPath* path = primary_path(doc);
    if (!path) return;
    document::GraphicStyle style = document::GraphicStyle::from_path(name, *path);
    // Applied before the push, since the move hands the style's contents to the list.
    apply_to_selected_paths(doc, style);
    shell.gstyles.push_back(std::move(style));
    shell.gstyle_name.clear();
}

// ---- The window ----------------------------------------------------------------------------

namespace {

// A style with neither fill nor stroke still takes up the 20 by 20 square, so the names stay
// aligned.
void swatch(const document::GraphicStyle& s) {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    ImGui::Dummy({20, 20});
    const ImVec2 b{a.x + 20, a.y + 20};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    auto col = [](const color::Hsva& c) {
        const auto v = c.to_srgba_unmultiplied();
        return IM_COL32(v[0], v[1], v[2], v[3]);
    };
    if (s.fill) {
        const auto& kind = s.fill->kind;
        // A fill kind with a `color` member shows that colour; any other shows its `a` colour,
        // flat over the whole square.
        const color::Hsva c = std::visit(
            [](const auto& f) -> color::Hsva {
                if constexpr (requires { f.color; }) return f.color;
                else return f.a;
            },
            kind);
        dl->AddRectFilled(a, b, col(c), 3);
    }
    // The width is held to 1 to 3 so that the outline stays visible and leaves room for the fill:
    // 0.25 draws as 1, 12 as 3.
    if (s.stroke) dl->AddRect(a, b, col(*s.stroke), 3, 0, float(std::clamp(s.stroke_width, 1.0, 3.0)));
}

}  // namespace

void graphic_styles_window(Pass& pass) {
    Shell& shell = pass.shell;
    document::Document& doc = pass.page();
    const std::string tag = current_gstyle_tag(doc);
    // Clicks are only noted inside the loop: deleting there would shift the list while `s` still
    // refers into it.
    std::optional<std::size_t> apply, redefine, remove;
    for (std::size_t i = 0; i < shell.gstyles.size(); ++i) {
        const document::GraphicStyle& s = shell.gstyles[i];
        // The row index keeps the menus apart, as every row uses the same popup id.
        ImGui::PushID(int(i));
        swatch(s);
        ImGui::SameLine();
        if (toggle_button((s.name + "##g").c_str(), s.name == tag)) apply = i;
        // Belongs to the item drawn just before it, so it has to follow the toggle button
        // directly.
        if (ImGui::BeginPopupContextItem("##gstyle_menu")) {
            if (ImGui::MenuItem("Apply")) apply = i;
            if (ImGui::MenuItem("Redefine from Selection")) redefine = i;
            ImGui::Separator();
            // Stores the row's index with its present name as the starting text; choosing it on
            // another row replaces the edit in progress.
            if (ImGui::MenuItem("Rename\u2026")) shell.gstyle_edit = std::pair{std::uint64_t(i), s.name};
            if (ImGui::MenuItem("Delete")) remove = i;
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }
    if (apply) apply_gstyle(shell, doc, *apply);
    if (redefine) redefine_gstyle(pass.pages, pass.current, shell, *redefine);
    // Runs last, so the indices noted for the other two still name the rows that were clicked.
    if (remove) delete_gstyle(pass.pages, shell, *remove);
    if (shell.gstyle_edit) {
        ImGui::TextUnformatted("Rename:");
        ImGui::SameLine();
        input_text("##gstyle_rename", shell.gstyle_edit->second);
        // Leaving the field also deactivates it, so Enter is tested too: clicking elsewhere does
        // not commit. The test has to come before the buttons, as it asks about the last item
        // drawn.
        bool commit = ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
        ImGui::SameLine();
        if (ImGui::Button("OK")) commit = true;
        ImGui::SameLine();
        // Cancel is tested first and wins over a commit noted in the same pass.
        if (ImGui::Button("Cancel")) shell.gstyle_edit.reset();
        else if (commit) commit_gstyle_rename(pass.pages, shell);
    }
    ImGui::Separator();
    input_text("##gstyle_name", shell.gstyle_name);
    ImGui::SameLine();
    // Uses the same test that makes new_gstyle_from_selection return early, so the button is live
    // only when it can act.
    ImGui::BeginDisabled(!primary_is_path(doc));
    if (ImGui::Button("+ New from Selection")) new_gstyle_from_selection(pass.pages, pass.current, shell);
    ImGui::EndDisabled();
    ImGui::TextDisabled("Styles are live: redefining restyles every tagged path.");
}

}  // namespace ui
