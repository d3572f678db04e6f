// The Styles window's state: the window is open exactly while a state is kept under
// `mem::kStylesDialog`; an opener stores a fresh one, replacing one that is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/styles/style_edit.h"

namespace document {
struct Document;
}
namespace text_layout {
struct LaidOut;
}

namespace ui {

class Memory;
struct Page;

struct StylesDlgState {
    std::string selected_para;  // the paragraph style highlighted in the list; empty: none
    std::string selected_char;  // the character style highlighted; empty: none
    std::optional<StyleEdit> editor;  // present while the style editor is open
    // The character-style name row while shown: (renaming, the text typed).
    std::optional<std::pair<bool, std::string>> char_name_form;
    friend bool operator==(const StylesDlgState&, const StylesDlgState&) = default;
};

// Opens the window on the page with the caret paragraph's style selected, else the page's first
// style, else none.
void open_styles_window(Memory& memory, const document::Document& doc);

// At the start of the window's frame: a selection the registry does not hold becomes its first
// style (none when the registry is empty).
void correct_para_selection(StylesDlgState& state, std::span<const richtext::NamedStyle> registry);

// Paragraphs tagged with the name on every page; masters are not counted.
std::size_t style_usage(const std::vector<Page>& pages, std::string_view name);

// The Styles window's usage count, kept per page between frames. Every writer of a text gives it
// a new revision, so a page whose texts hold the revisions seen when it was counted still holds
// the tags that were counted and is not read again; every page is counted afresh when the name
// changes.
struct StyleUsageCache {
    struct PageCount {
        std::vector<std::uint64_t> revisions;  // every text's, in walk order
        std::size_t count = 0;
        bool valid = false;
    };
    std::string name;
    std::vector<PageCount> pages;
};
// The same result as `style_usage`, reading only the pages whose texts changed.
std::size_t style_usage(const std::vector<Page>& pages, std::string_view name, StyleUsageCache& cache);

}  // namespace ui
