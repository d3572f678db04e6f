// The character-style half of the Styles window: a style is captured from the selected text as
// the way that text differs from its paragraph style's look, and stamped back onto selections.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/richtext.h"

namespace document {
struct Document;
}

namespace ui {

struct Page;
struct Shell;
struct StylesDlgState;

// The run a capture is made against: the caret paragraph's named style's run when the page holds
// that style, else a default run in the page's current font, size and colour.
richtext::TextRun char_style_base(const document::Document& doc);
// The caret run's differences from that base under the name; none without a caret run.
std::optional<richtext::CharStyle> capture_char_style(const document::Document& doc, std::string name);
// Stamps the first style of the page's registry of that name onto the selection (or the
// pending typing style); false when the page has none of that name.
bool stamp_char_style(document::Document& doc, std::string_view name);

// The name form's OK: a rename, or a new style captured from the selection and stamped onto it.
// A name held by the current page or any other page, an empty name and a new style without a
// caret run close the form and change nothing. The form is closed in every case.
void char_name_form_ok(StylesDlgState& state, std::vector<Page>& pages, std::size_t current, Shell& shell);

// "Redefine from Selection": the selected style captured again from the caret run and spread
// everywhere; the selection itself is not tagged. Nothing without a caret run.
void redefine_char_style(const StylesDlgState& state, std::vector<Page>& pages, std::size_t current, Shell& shell);

// The list's label: "Aa  {name}", then " *" when it is the caret run's style.
std::string char_style_label(const std::string& name, const std::optional<std::string>& caret_style);

}  // namespace ui
