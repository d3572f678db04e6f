// The find and replace bar under the menus: the search row and, when asked for, the replace
// row. The bar only records what the user asked for; the pass carries the step out later.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ui/shell/input.h"
#include "ui/shell/memory.h"
#include "ui/shell/pass.h"
#include "ui/shell/shell.h"

namespace ui {

// "1 match", "0 matches", "7 matches"; nothing while the query is empty.
std::string match_label(const FindState& find, std::size_t count);

// Draws both rows into the current panel. Enter while the search field has the keyboard asks
// for Next, and the field keeps the keyboard, so Enter, Enter, Enter walks the matches. Escape
// reverts the toolkit's field, so the field edits a copy and an Escape frame's change is not
// taken: the query stays as typed.
// A window that appears later in the same pass takes the keyboard for itself, so after opening
// or a step the field asks again in the following few passes.
void find_bar_rows(FindState& find, std::optional<FindStep>& request, std::size_t count, Memory& memory);

}  // namespace ui
