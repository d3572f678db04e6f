/*
 * Captures the look of the caret's run as a named character style and puts such styles onto text.
 * A capture compares the caret run with a base run and keeps the difference. The name form and the
 * redefine command share that capture and pass its result to the upsert over all pages; the form
 * then also stamps the new style on the current page.
 */
#include "ui/styles/char_styles.h"

#include <algorithm>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/shell.h"
#include "ui/styles/style_propagation.h"
#include "ui/styles/styles_state.h"

namespace ui {

richtext::TextRun char_style_base(const document::Document& doc) {
    if (const std::optional<std::string> name = para_edit::caret_style_name(doc)) {
        auto it = std::ranges::find(doc.named_styles, *name, &richtext::NamedStyle::name);
        if (it != doc.named_styles.end()) return it->run;
    }
    richtext::TextRun base;
    base.font = doc.current_font;
    base.size = doc.current_text_size;
    base.color = doc.current_text_color;
    return base;
}

std::optional<richtext::CharStyle> capture_char_style(const document::Document& doc, std::string name) {
    const richtext::TextRun* run = para_edit::caret_run(doc);
    if (!run) return std::nullopt;
    return richtext::CharStyle::from_diff(std::move(name), *run, char_style_base(doc));
}

bool stamp_char_style(document::Document& doc, std::string_view name) {
    auto it = std::ranges::find(doc.char_styles, name, &richtext::CharStyle::name);
    if (it == doc.char_styles.end()) return false;
    // A copy, so the style does not depend on the registry while set_run_attr changes the
    // document.
    const richtext::CharStyle style = *it;
    para_edit::set_run_attr(doc, para_edit::change::ApplyCharStyle{style});
    return true;
}

void char_name_form_ok(StylesDlgState& state, std::vector<Page>& pages, std::size_t current, Shell& shell) {
    // The exchange empties the form before any test, so each early return below leaves it closed.
    const std::optional<std::pair<bool, std::string>> form = std::exchange(state.char_name_form, std::nullopt);
    if (!form || current >= pages.size()) return;
    const std::string t = trim_name(form->second);
    if (t.empty() || char_style_name_taken(pages, shell, t)) return;
    document::Document& doc = pages[current].doc;
    // The flag picks the rename. selected_char must still hold the old name during the call and
    // takes the new one after it.
    if (form->first) {
        rename_char_style_everywhere(pages, shell, state.selected_char, t);
        state.selected_char = t;
        return;
    }
    std::optional<richtext::CharStyle> style = capture_char_style(doc, t);
    if (!style) return;
    upsert_char_style_everywhere(pages, shell, std::move(*style));
    // The stamp looks the name up in the page's own registry, so it has to follow the upsert.
    stamp_char_style(pages[current].doc, t);
    state.selected_char = t;
}

void redefine_char_style(const StylesDlgState& state, std::vector<Page>& pages, std::size_t current, Shell& shell) {
    if (current >= pages.size()) return;
    std::optional<richtext::CharStyle> style = capture_char_style(pages[current].doc, state.selected_char);
    if (style) upsert_char_style_everywhere(pages, shell, std::move(*style));
}

std::string char_style_label(const std::string& name, const std::optional<std::string>& caret_style) {
    std::string label = "Aa  " + name;
    // An empty optional equals no string, so without a caret style no label gets the star.
    if (caret_style == name) label += " *";
    return label;
}

}  // namespace ui
