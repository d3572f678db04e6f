/*
 * Carries a change to one paragraph or character style into every place that holds it. Two walkers
 * do the visiting: page Documents have both registry and tagged text changed, master Documents
 * only their text. Each define, rename or delete is a page pass followed by a master pass making
 * the matching `document::` call, so its two lambdas have to be kept in step. The paragraph
 * operations end by setting `shell.unsaved`. The name queries use the const page walker and read
 * registries only.
 */
#include "ui/styles/style_propagation.h"

#include <algorithm>

#include "model/document.h"
#include "ui/shell/shell.h"

namespace ui {

std::string trim_name(std::string_view typed) {
    // Only these six characters count as white space. A tab, "Body Text" and a blank give first 1
    // and last 9, so 9 - 1 + 1 = 9 characters are kept.
    const auto first = typed.find_first_not_of(" \t\r\n\f\v");
    // Empty or all-blank text has no first character; returning here keeps npos out of the
    // arithmetic below.
    if (first == std::string_view::npos) return {};
    const auto last = typed.find_last_not_of(" \t\r\n\f\v");
    return std::string(typed.substr(first, last - first + 1));
}

void for_each_page_doc(std::vector<Page>& pages, Shell& shell, const std::function<void(document::Document&)>& fn) {
    for (Page& p : pages) fn(p.doc);
    // Both tests count: a parked page is passed over unless a master is being edited, and the
    // pointer is dereferenced here.
    if (shell.master_edit && shell.parked_page) fn(shell.parked_page->doc);
}

void for_each_page_doc(const std::vector<Page>& pages, const Shell& shell,
                       const std::function<void(const document::Document&)>& fn) {
    for (const Page& p : pages) fn(p.doc);
    if (shell.master_edit && shell.parked_page) fn(shell.parked_page->doc);
}

void for_each_master_doc(Shell& shell, const std::function<void(document::Document&)>& fn) {
    for (auto& [name, master] : shell.masters)
        for (document::Document* d : master.documents_mut()) fn(*d);
}

namespace {

template <class Style>
void upsert(std::vector<Style>& registry, const Style& style) {
    // Replacing in place keeps the style's position in the registry, and so in lists drawn from
    // it.
    auto it = std::ranges::find(registry, style.name, &Style::name);
    if (it != registry.end()) *it = style;
    else registry.push_back(style);
}

template <class Style>
void erase_named(std::vector<Style>& registry, std::string_view name) {
    std::erase_if(registry, [&](const Style& s) { return s.name == name; });
}

void rename_ref(std::optional<std::string>& ref, std::string_view old_name, std::string_view new_name) {
    if (ref && *ref == old_name) *ref = std::string(new_name);
}

}  // namespace

// `style` is the function's own copy, so a caller may pass an entry of a registry that is
// overwritten or reallocated here.
void define_style_everywhere(std::vector<Page>& pages, Shell& shell, richtext::NamedStyle style) {
    for_each_page_doc(pages, shell, [&](document::Document& d) {
        upsert(d.named_styles, style);
        document::reapply_style(d.objects, style);
    });
    for_each_master_doc(shell, [&](document::Document& d) { document::reapply_style(d.objects, style); });
    shell.unsaved = true;
}

void rename_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view old_name,
                             std::string_view new_name) {
    if (new_name.empty() || new_name == old_name) return;
    for_each_page_doc(pages, shell, [&](document::Document& d) {
        // Any entry may refer to the renamed one. Renaming "Body" to "Text" leaves a style "Quote"
        // its own name but turns its based-on "Body" into "Text".
        for (richtext::NamedStyle& s : d.named_styles) {
            if (s.name == old_name) s.name = std::string(new_name);
            rename_ref(s.based_on, old_name, new_name);
            rename_ref(s.next_style, old_name, new_name);
        }
        document::retag_style(d.objects, old_name, new_name);
    });
    for_each_master_doc(shell, [&](document::Document& d) { document::retag_style(d.objects, old_name, new_name); });
    shell.unsaved = true;
}

void delete_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view name) {
    for_each_page_doc(pages, shell, [&](document::Document& d) {
        // `name` is still read after this erase, so the view must not point into a registry entry.
        erase_named(d.named_styles, name);
        for (richtext::NamedStyle& s : d.named_styles) {
            // An unset reference compares unequal to any name, so no separate test for a value is
            // needed.
            if (s.based_on == name) s.based_on.reset();
            if (s.next_style == name) s.next_style.reset();
        }
        document::untag_style(d.objects, name);
    });
    for_each_master_doc(shell, [&](document::Document& d) { document::untag_style(d.objects, name); });
    shell.unsaved = true;
}

void upsert_char_style_everywhere(std::vector<Page>& pages, Shell& shell, richtext::CharStyle style) {
    for_each_page_doc(pages, shell, [&](document::Document& d) {
        upsert(d.char_styles, style);
        document::reapply_char_style(d.objects, style);
    });
    for_each_master_doc(shell, [&](document::Document& d) { document::reapply_char_style(d.objects, style); });
}

void rename_char_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view old_name,
                                  std::string_view new_name) {
    for_each_page_doc(pages, shell, [&](document::Document& d) {
        auto it = std::ranges::find(d.char_styles, old_name, &richtext::CharStyle::name);
        if (it != d.char_styles.end()) it->name = std::string(new_name);
        // Runs even on a page whose registry lacks the old name, so tagged text there follows too.
        document::retag_char_style(d.objects, old_name, new_name);
    });
    for_each_master_doc(shell,
                        [&](document::Document& d) { document::retag_char_style(d.objects, old_name, new_name); });
}

void delete_char_style_everywhere(std::vector<Page>& pages, Shell& shell, std::string_view name) {
    for_each_page_doc(pages, shell, [&](document::Document& d) {
        erase_named(d.char_styles, name);
        document::untag_char_style(d.objects, name);
    });
    for_each_master_doc(shell, [&](document::Document& d) { document::untag_char_style(d.objects, name); });
}

bool para_style_name_taken(const std::vector<Page>& pages, const Shell& shell, std::string_view name) {
    bool taken = false;
    for_each_page_doc(pages, shell, [&](const document::Document& d) {
        // The walker cannot stop early; once a page has matched, `||` skips the search on the
        // remaining ones.
        taken = taken || std::ranges::find(d.named_styles, name, &richtext::NamedStyle::name) != d.named_styles.end();
    });
    return taken;
}

bool char_style_name_taken(const std::vector<Page>& pages, const Shell& shell, std::string_view name) {
    bool taken = false;
    for_each_page_doc(pages, shell, [&](const document::Document& d) {
        taken = taken || std::ranges::find(d.char_styles, name, &richtext::CharStyle::name) != d.char_styles.end();
    });
    return taken;
}

}  // namespace ui
