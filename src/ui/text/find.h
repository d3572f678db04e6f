// The find bar's steps carried out by the pass: Next, Previous, Replace and Replace All over the
// text of every page, and the two helpers they move by.
#pragma once

#include <cstddef>
#include <vector>

#include "editing/find.h"
#include "ui/shell/pass.h"
#include "ui/shell/shell.h"

namespace ui {

// The global position a search starts from: the edited frame's or point text's caret or anchor,
// the later of the two going forward and the earlier going back; 0 when no text is edited.
std::size_t find_cursor_global(const std::vector<Page>& pages, std::size_t current, bool forward);

// Makes the match the selected text of its frame or point text, its page current; the text stays
// edited across the page change.
void find_goto(std::vector<Page>& pages, std::size_t& current, bool& keep_editing, const find::Match& m);

// One step of the find bar. Replace All replaces each match the query had when it began once,
// whatever the replacement holds.
void run_find_step(FindStep step, std::vector<Page>& pages, std::size_t& current, Shell& shell);

}  // namespace ui
