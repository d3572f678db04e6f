// A glyph for the font editor's tests: a square from (100, 0) to (500, 700), advance 600.
#pragma once

#include "fontedit/font_edit.h"

namespace ui_test {

inline font_edit::EditGlyph square_glyph() {
    font_edit::EditGlyph g;
    g.outline.move_to({100, 0});
    g.outline.line_to({500, 0});
    g.outline.line_to({500, 700});
    g.outline.line_to({100, 700});
    g.outline.close_path();
    g.advance = 600;
    return g;
}

}  // namespace ui_test
