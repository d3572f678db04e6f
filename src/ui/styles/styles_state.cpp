#include "ui/styles/styles_state.h"

#include <algorithm>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"
#include "ui/shell/shell.h"

namespace ui {

void open_styles_window(Memory& memory, const document::Document& doc) {
    StylesDlgState s;
    if (std::optional<std::string> name = para_edit::caret_style_name(doc)) s.selected_para = std::move(*name);
    else if (!doc.named_styles.empty()) s.selected_para = doc.named_styles.front().name;
    memory.set(mem::kStylesDialog, std::move(s));
}

void correct_para_selection(StylesDlgState& state, std::span<const richtext::NamedStyle> registry) {
    if (registry.empty()) state.selected_para.clear();
    else if (std::ranges::find(registry, state.selected_para, &richtext::NamedStyle::name) == registry.end())
        state.selected_para = registry.front().name;
}

std::size_t style_usage(const std::vector<Page>& pages, std::string_view name) {
    std::size_t n = 0;
    for (const Page& p : pages) n += document::count_style_tags(p.doc.objects, name);
    return n;
}

}  // namespace ui
