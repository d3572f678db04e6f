// Text typed into the edited paragraph, with an autocorrection as an undo step of its own.
#pragma once

#include <optional>
#include <string_view>

#include "editing/autocorrect.h"
#include "model/document.h"
#include "model/history.h"

namespace ui {

// Types the text at the caret; when it triggers a correction under the switches, the typed
// state is recorded first, so one undo gives back exactly what was typed. `caret_at` is where
// the caret lies when known (as the previous call returned it, nothing edited since); the
// result is the same for the next call, empty when unknown.
std::optional<richtext::ParaPos> insert_with_split_autocorrect(document::Document& doc, history::History& history,
                                                               std::string_view typed,
                                                               const autocorrect::Options& switches,
                                                               std::optional<richtext::ParaPos> caret_at = std::nullopt);

}  // namespace ui
