// Groups of the text ribbon that other panels draw: each shows nothing until its own code takes
// its place here.
#include "ui/text/ribbon.h"

namespace ui {

void text_block_border_ui(document::Document&, std::span<const std::size_t>) {}

}  // namespace ui
