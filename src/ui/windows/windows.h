// The floating windows of the pass: titles, default places and what the user may do with them.
#pragma once

#include "ui/shell/layout.h"

namespace ui {

struct WindowPlace {
    const char* title;
    float x = -1, y = -1;  // default position; below 0: the toolkit's choice
    float width = 0;       // default width; 0: the content's
    float height = 0;      // default height; 0: the content's
    bool centred = false;  // anchored at the middle of the screen, not movable
    bool resizable = false;
    bool collapsible = true;
    // Default gap between the window's right edge and the display's, taking the place of x
    // (below 0: none).
    float right = -1;
};

namespace win {
inline constexpr WindowPlace kAbout{"About Pagera", -1, -1, 0, 0, true, false, false};
inline constexpr WindowPlace kDeletePage{"Delete page?", -1, -1, 0, 0, true, false, false};
// The tool windows keep their distance from the display's right edge; x is their place in the
// window at its starting width. Stroke and Layers stand right of a page shown at 100 %, clear of
// it and of the canvas's scroll bar (8 points from its 11); Wrap and Borders stand further left.
inline constexpr float kStartWidth = 1280;
constexpr WindowPlace from_right(WindowPlace p) {
    p.right = kStartWidth - p.x - p.width;
    return p;
}
inline constexpr WindowPlace kStroke = from_right({"Stroke", 1011, 110, 250, 0, false, false, true});
inline constexpr WindowPlace kLayers = from_right({"Layers", 1011, 420, 230, 0, false, true, true});
inline constexpr WindowPlace kWrap = from_right({"Wrap", 660, 110, 200, 0, false, false, true});
inline constexpr WindowPlace kBorders = from_right({"Borders", 660, 340, 250, 0, false, false, true});
inline constexpr WindowPlace kPageLayout{"Page Layout", -1, -1, 0, 0, false, false, false};
inline constexpr WindowPlace kPageSetup{"Page Setup", -1, -1, 0, 0, false, false, false};
inline constexpr WindowPlace kUnsaved{"Unsaved changes", -1, -1, 0, 0, true, false, false};
inline constexpr WindowPlace kBookmarks{"Bookmarks", -1, -1, 240, 0, false, true, true};
inline constexpr WindowPlace kDocumentColors{"Document Colors", -1, -1, 0, 0, false, false, true};
inline constexpr WindowPlace kWordCount{"Word Count", -1, -1, 0, 0, false, false, true};
inline constexpr WindowPlace kImportText{"Import Text File", -1, -1, 440, 0, false, false, false};
// Tall enough for the header and an entry with its reply field; the list takes the rest.
inline constexpr WindowPlace kComments{"Comments", -1, -1, 300, 360, false, true, true};
inline constexpr WindowPlace kSwatches{"Swatches", -1, -1, 0, 0, false, false, true};
inline constexpr WindowPlace kGraphicStyles{"Graphic Styles", -1, -1, 0, 0, false, false, true};
inline constexpr WindowPlace kFontEditor{"Font Editor", 20, 100, 0, 0, false, false, true};
inline constexpr WindowPlace kInsertCharacter{"Insert Character", -1, -1, 0, 0, false, false, true};
inline constexpr WindowPlace kDocumentFonts{"Document Fonts", -1, -1, 0, 360, false, true, true};
inline constexpr WindowPlace kNotes{"Notes", -1, -1, 320, 0, false, true, true};
inline constexpr WindowPlace kUpdates{"Check for Updates", -1, -1, 300, 0, false, false, false};
inline constexpr WindowPlace kMissingFonts{"Missing Fonts", -1, -1, 360, 0, false, false, false};
}  // namespace win

// The default top-left corner of a window on a display `display_width` wide (below 0: none).
float default_x(const WindowPlace& place, float display_width);

// `window` moved as little as makes it lie inside the area from (0, 0) to (right, bottom); a
// window larger than the area keeps its top-left corner in it.
Rect keep_inside(Rect window, float right, float bottom);

// One floating window, shown while the object lives. With `open` the window has a close
// control that clears it. A movable window is kept inside the display, also when the display
// shrinks under it. `body()`: the window is not collapsed, its insides are to be drawn.
class Window {
public:
    // `within`: the area the window is kept in; the display without it.
    Window(const WindowPlace& place, bool* open, const Rect* within = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    bool body() const { return body_; }

private:
    bool body_;
};

}  // namespace ui
