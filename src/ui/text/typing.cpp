#include "ui/text/typing.h"

#include "editing/para_edit.h"

namespace ui {

std::optional<richtext::ParaPos> insert_with_split_autocorrect(document::Document& doc, history::History& history,
                                                               std::string_view typed,
                                                               const autocorrect::Options& switches,
                                                               std::optional<richtext::ParaPos> caret_at) {
    const std::optional<richtext::ParaPos> at = para_edit::insert(doc, typed, caret_at);
    if (!para_edit::would_autocorrect(doc, typed, switches, at)) return at;
    // The frame's own checkpoint records the corrected state afterwards and marks it unsaved.
    (void)history.checkpoint(doc, false);
    para_edit::autocorrect_at_caret(doc, typed, switches);
    return std::nullopt;  // the correction moved text about
}

}  // namespace ui
