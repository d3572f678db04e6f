#include "ui/text/typing.h"

#include "editing/para_edit.h"

namespace ui {

void insert_with_split_autocorrect(document::Document& doc, history::History& history, std::string_view typed,
                                   const autocorrect::Options& switches) {
    para_edit::insert(doc, typed);
    if (!para_edit::would_autocorrect(doc, typed, switches)) return;
    // The frame's own checkpoint records the corrected state afterwards and marks it unsaved.
    (void)history.checkpoint(doc, false);
    para_edit::autocorrect_at_caret(doc, typed, switches);
}

}  // namespace ui
