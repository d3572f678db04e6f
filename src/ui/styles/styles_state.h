// The Styles window's state: the window is open exactly while a state is kept under
// `mem::kStylesDialog`; an opener stores a fresh one, replacing one that is open.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace document {
struct Document;
}

namespace ui {

class Memory;

struct StylesDlgState {
    std::string selected_para;  // the paragraph style highlighted in the list; empty: none
    std::string selected_char;  // the character style highlighted; empty: none
    // The character-style name row while shown: (renaming, the text typed).
    std::optional<std::pair<bool, std::string>> char_name_form;
    friend bool operator==(const StylesDlgState&, const StylesDlgState&) = default;
};

// Opens the window on the page with the caret paragraph's style selected, else the page's first
// style, else none.
void open_styles_window(Memory& memory, const document::Document& doc);

}  // namespace ui
