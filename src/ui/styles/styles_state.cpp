#include "ui/styles/styles_state.h"

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/shell/memory.h"

namespace ui {

void open_styles_window(Memory& memory, const document::Document& doc) {
    StylesDlgState s;
    if (std::optional<std::string> name = para_edit::caret_style_name(doc)) s.selected_para = std::move(*name);
    else if (!doc.named_styles.empty()) s.selected_para = doc.named_styles.front().name;
    memory.set(mem::kStylesDialog, std::move(s));
}

}  // namespace ui
