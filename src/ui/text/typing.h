// Text typed into the edited paragraph, with an autocorrection as an undo step of its own.
#pragma once

#include <string_view>

#include "editing/autocorrect.h"
#include "model/document.h"
#include "model/history.h"

namespace ui {

// Types the text at the caret; when it triggers a correction under the switches, the typed
// state is recorded first, so one undo gives back exactly what was typed.
void insert_with_split_autocorrect(document::Document& doc, history::History& history, std::string_view typed,
                                   const autocorrect::Options& switches);

}  // namespace ui
