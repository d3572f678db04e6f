// Autocorrect at the caret of the page's edit block.
#include <algorithm>

#include "editing/autocorrect.h"
#include "model/document.h"
#include "editing/para_edit.h"

namespace para_edit {

bool would_autocorrect(const document::Document& doc, std::string_view typed, const autocorrect::Options& opts,
                       std::optional<ParaPos> caret_at) {
    // The quick test first, so ordinary typing never resolves the block.
    if (!autocorrect::may_fire(typed, opts)) return false;
    const RichText* rt = block_ref(doc);
    return rt && autocorrect::would_correct(*rt, doc.caret, typed, opts, caret_at);
}

void autocorrect_at_caret(document::Document& doc, std::string_view typed, const autocorrect::Options& opts) {
    RichText* rt = block_mut(doc);
    if (!rt) return;
    const std::size_t pos = autocorrect::after_insert(*rt, doc.caret, typed, opts);
    doc.caret = doc.anchor = std::min(pos, text_len(*rt));
}

}  // namespace para_edit
