// The font editor window: font selector, licence, glyph list, toolbar, glyph canvas, metrics and
// kerning column, sample line, unsaved-changes prompt and save row.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "base/utf8.h"
#include "text/text.h"
#include "ui/shell/input.h"
#include "ui/shell/slots.h"
#include "ui/shell/theme.h"
#include "ui/shell/ui_font.h"
#include "ui/shell/widgets.h"
#include "ui/styles/font_editor.h"
#include "ui/styles/font_picker.h"
#include "ui/windows/window_results.h"

namespace ui {
namespace {

// The drags of the Advance and kerning values, each recording once.
constexpr Slot<DragStep> kAdvanceDrag{310};
// Reset in metrics_column once the value is let go, so the next drag begins with a fresh DragStep.
constexpr Slot<DragStep> kKerningDrag{311};

// Glyph outlines flattened for one drawing place, kept until their glyph changes or the place's
// scale asks for another tolerance: an idle frame flattens nothing.
struct FlatOutlines {
    // The outline and tolerance are kept beside the lines made from them. Comparing both on lookup
    // means that an edit, an undo or another font needs no call to empty the cache.
    struct Entry {
        geom::BezPath source;
        // Zero marks a new entry: draw_outline asks for a tolerance above zero, so the first
        // lookup flattens even when the outline is empty.
        double tolerance = 0;
        std::vector<geom::Polyline> lines;
    };
    std::map<char32_t, Entry> glyphs;

    // The reference points into the map, whose nodes stay put as other glyphs are added. Its
    // contents change when the same character is asked for with another outline or tolerance.
    const std::vector<geom::Polyline>& of(char32_t c, const geom::BezPath& outline, double tolerance) {
        Entry& e = glyphs[c];
        if (e.tolerance != tolerance || e.source != outline) {
            e.source = outline;
            e.tolerance = tolerance;
            e.lines = geom::flatten(outline, tolerance);
        }
        return e.lines;
    }
};

// What the window keeps between frames so that a frame with nothing changed allocates nothing.
struct EditorFrameCache {
    // Two caches, because the canvas and the sample line draw the same character at different
    // scales. With one shared cache they would replace each other's lines and flatten again in
    // every frame.
    FlatOutlines canvas, sample;
    std::vector<ImVec2> points;                         // one contour on screen
    std::array<std::uint64_t, 2> ascii_glyphs{~0ull, ~0ull};  // the font's glyphs below 128
    std::vector<std::string> pairs;                     // the "Try:" pairs for those glyphs
    std::u32string sample_text;
    std::vector<double> pens;
};
constexpr Slot<EditorFrameCache> kFrameCache{313};

// Made on first use. The second find is needed because the caller must get the stored object, not
// the temporary handed to set.
EditorFrameCache& frame_cache(Memory& memory) {
    if (EditorFrameCache* c = memory.find(kFrameCache)) return *c;
    memory.set(kFrameCache, EditorFrameCache{});
    return *memory.find(kFrameCache);
}

constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kWarning = IM_COL32(220, 150, 40, 255);

// What the window body asks for in one frame, carried out after it in this order.
struct FontEditorAnswers {
    // The widgets set these fields and answer() acts on them at the end, so the font is not
    // switched while the window body still holds references to it.
    bool keep_editing = false;
    bool discard = false;
    std::optional<FontSource> choice;
    // Index of the embedded font to save over.
    std::optional<std::size_t> save;
    bool save_new = false;
};

// Geometry stays in double up to this point; the draw list takes float.
ImVec2 im(geom::Point p) { return {float(p.x), float(p.y)}; }

// Each contour of glyph `c` as a closed polyline of `width` pixels, flattened to 0.3 px under
// `to_screen` (a scale of `scale` pixels per unit and a move).
void draw_outline(ImDrawList* dl, EditorFrameCache& cache, FlatOutlines& flat, char32_t c, const geom::BezPath& outline,
                  const geom::Affine& to_screen, double scale, ImU32 colour, float width) {
    std::vector<ImVec2>& pts = cache.points;
    // The tolerance is in font units, so the 0.3 px is divided by the scale: at 0.5 px per unit it
    // is 0.6 units. The lower bound keeps a scale of zero from dividing by zero.
    for (const geom::Polyline& line : flat.of(c, outline, 0.3 / std::max(std::abs(scale), 1e-9))) {
        // A contour of fewer than two points has no line to draw.
        if (line.points.size() < 2) continue;
        pts.clear();
        for (geom::Point p : line.points) pts.push_back(im(to_screen.apply(p)));
        dl->AddPolyline(pts.data(), int(pts.size()), colour, ImDrawFlags_Closed, width);
    }
}

// A selectable button of one frame's height with a drawn symbol: the toolkit's characters are
// 16-bit, so the symbols past its font are drawn.
enum class Symbol : std::uint8_t { Marquee, Magnifier, Plus };
// The id starts with "##", so the selectable shows no text and the symbol is drawn over it. The
// function changes no state: it returns the click and the caller decides what it means.
bool symbol_toggle(const char* id, bool selected, Symbol symbol, const char* hover) {
    const float h = ImGui::GetFrameHeight();
    const bool clicked = ImGui::Selectable(id, selected, 0, ImVec2(h - 2 * ImGui::GetStyle().FramePadding.x + 4, h));
    hover_text(hover);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const ImVec2 c{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const float r = h * 0.28f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    switch (symbol) {
        case Symbol::Marquee:
            for (int i = 0; i < 4; ++i) {  // a dashed square
                // Four dashes to a side, r/2 apart and r/4 long: with r = 8 they start at -8, -4,
                // 0 and 4, and each is 2 long.
                const float t0 = -r + float(i) * r / 2, t1 = t0 + r / 4;
                dl->AddLine({c.x + t0, c.y - r}, {c.x + t1, c.y - r}, ink);
                dl->AddLine({c.x + t0, c.y + r}, {c.x + t1, c.y + r}, ink);
                dl->AddLine({c.x - r, c.y + t0}, {c.x - r, c.y + t1}, ink);
                dl->AddLine({c.x + r, c.y + t0}, {c.x + r, c.y + t1}, ink);
            }
            break;
        case Symbol::Magnifier:
            dl->AddCircle({c.x - r * 0.25f, c.y - r * 0.25f}, r * 0.65f, ink, 0, 1.5f);
            // The handle starts on the lens's rim: the circle's lower right point lies at -0.25r +
            // 0.65r * 0.707, about 0.21r from the middle on both axes.
            dl->AddLine({c.x + r * 0.2f, c.y + r * 0.2f}, {c.x + r, c.y + r}, ink, 2);
            break;
        case Symbol::Plus:
            dl->AddLine({c.x - r, c.y}, {c.x + r, c.y}, ink, 1.5f);
            dl->AddLine({c.x, c.y - r}, {c.x, c.y + r}, ink, 1.5f);
            break;
    }
    return clicked;
}

// Lists the library's faces in the pickers' order and then the document's fonts, with the
// embedding rights beside them. A pick is only noted in `answers`; the font itself is left alone
// here.
void font_selector(Pass& pass, const std::vector<std::string>& doc_names, FontEditorAnswers& answers) {
    const font_edit::EditableFont& font = *pass.shell.editable_font;
    ImGui::SetNextItemWidth(190);
    if (ImGui::BeginCombo("##fe-font-sel", font.name.c_str())) {
        // Holds indices into the library, so a row number must go through `order` before it names
        // a face.
        const std::vector<std::size_t>& order = font_order(pass.memory, pass.fonts);
        ImGuiListClipper clipper;
        clipper.Begin(int(order.size()));
        while (clipper.Step())
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                // The row number serves as the id, because two faces may carry the same name.
                ImGui::PushID(row);
                if (ImGui::Selectable(pass.fonts.name(order[std::size_t(row)]).c_str(), false))
                    answers.choice = FontSource{kFontSourceLibrary, order[std::size_t(row)]};
                ImGui::PopID();
            }
        if (!doc_names.empty()) {
            ImGui::Separator();
            for (std::size_t i = 0; i < doc_names.size(); ++i) {
                // The offset keeps these ids apart from the library rows above, which count from 0
                // in the same popup.
                ImGui::PushID(int(i) + 1'000'000);
                if (ImGui::Selectable(doc_names[i].c_str(), false)) answers.choice = FontSource{kFontSourceEmbedded, i};
                ImGui::PopID();
            }
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // The same test disables the save buttons in save_rows, so the red text and the disabled
    // buttons appear together.
    const EmbeddingRights rights = embedding_rights(font.fs_type);
    if (rights.restricted) ImGui::TextColored(ImColor(kRed), "%s", rights.text);
    else ImGui::TextDisabled("%s", rights.text);
}

// Lays the characters out as a grid of square cells. A click only sets glyph_char; follow_glyph,
// called next, clears the old glyph's selection.
void glyph_list(Shell& shell) {
    const auto& glyphs = shell.editable_font->glyphs;
    const std::size_t listed = std::min(glyphs.size(), kGlyphListMax);  // the lowest characters
    // Turns the wanted 11 px into a factor of the interface font's size, since the toolkit scales
    // text per window.
    const float scale = 11.0f / kUiFontSize;
    const float cell = std::ceil(ImGui::GetFontSize() * scale + 6);
    constexpr float kWidth = 420, kGap = 1;
    // One gap is added to the width because the last cell of a row needs none after it. With cells
    // of 17 this gives 421 / 18, so 23 to a row. At least 1, as the next line divides by it.
    const int per_row = std::max(1, int((kWidth + kGap) / (cell + kGap)));
    // Rounds up: 50 glyphs at 23 to a row give (50 + 22) / 23 = 3 rows.
    const int rows = (int(listed) + per_row - 1) / per_row;
    // Shrinks to fit a few rows and scrolls past 64 px: three rows of 18 need 56, four would need
    // 74.
    const float height = std::min(64.0f, float(rows) * (cell + kGap) + 2);
    // The scrollbar's width is added so that it does not take room from the cells when it appears.
    ImGui::BeginChild("##fe-glyphs", ImVec2(kWidth + ImGui::GetStyle().ScrollbarSize, height));
    // Holds for this child window alone, so nothing has to be set back after EndChild.
    ImGui::SetWindowFontScale(scale);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kGap, kGap));
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    // Only the rows in view are laid out: a font may list 1 200 glyphs.
    ImGuiListClipper clipper;
    // The row height is given rather than measured, so it must stay the cell plus the vertical
    // item spacing pushed above.
    clipper.Begin(rows, cell + kGap);
    while (clipper.Step()) {
        // The map is walked to the first row in view rather than copied: its keys ascend.
        auto it = std::next(glyphs.begin(), std::ptrdiff_t(std::min(listed, std::size_t(clipper.DisplayStart * per_row))));
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            for (int k = 0; k < per_row; ++k, ++it) {
                const std::size_t i = std::size_t(row * per_row + k);
                // The last row may be short. Stopping here keeps the iterator from being read past
                // the last listed glyph.
                if (i >= listed) break;
                if (k > 0) ImGui::SameLine();
                ImGui::PushID(int(i));
                // Zero-filled and longer than the four bytes copied, so the text is always
                // terminated.
                char label[8] = {};
                const std::string utf = utf8::encode(it->first);  // at most four bytes: no allocation
                std::copy_n(utf.data(), std::min<std::size_t>(utf.size(), 4), label);
                if (ImGui::Selectable(label, it->first == shell.glyph_char, 0, ImVec2(cell, cell)))
                    shell.glyph_char = it->first;
                ImGui::PopID();
            }
    }
    ImGui::PopStyleVar(2);
    ImGui::EndChild();
}

// font_edit_number remembers which glyph the selection belongs to. Selected points are held by
// index, so after a change of glyph they would mark unrelated points of the new outline. It runs
// after the glyph list, so a click there is handled before the delete button looks at the
// selection.
void follow_glyph(Shell& shell) {
    if (shell.glyph_char == char32_t(shell.font_edit_number)) return;
    shell.glyph_editor.clear_selection();
    shell.font_edit_number = std::uint32_t(shell.glyph_char);
}

// Besides the mode this drops a marquee still being drawn and turns Add point off, so clicking the
// current tool again also leaves Add point.
void set_tool(Shell& shell, font_edit::EditMode mode) {
    shell.glyph_editor.mode = mode;
    shell.glyph_editor.marquee.reset();
    shell.font_edit_switch = false;
}

// The tools, point editing, zoom, undo and the jump field. These act at once on the shell and the
// font rather than through FontEditorAnswers, so the canvas drawn after them already shows the
// result.
void toolbar(Shell& shell) {
    font_edit::GlyphEditor& ed = shell.glyph_editor;
    font_edit::EditableFont& font = *shell.editable_font;
    using M = font_edit::EditMode;
    if (symbol_toggle("##fe-tool0", ed.mode == M::Select, Symbol::Marquee, "Select — move, resize, rotate the shape"))
        set_tool(shell, M::Select);
    ImGui::SameLine();
    if (ImGui::Selectable("\u270F##fe-tool1", ed.mode == M::Points, 0, ImVec2(ImGui::GetFrameHeight() - 4, 0)))
        set_tool(shell, M::Points);
    hover_text("Points — move points/handles, marquee, shift-select");
    ImGui::SameLine();
    if (symbol_toggle("##fe-tool2", ed.mode == M::Zoom, Symbol::Magnifier, "Zoom — click in, Alt-click out, drag pans"))
        set_tool(shell, M::Zoom);
    ImGui::SameLine();
    vertical_separator();
    ImGui::SameLine();
    // Add point is a switch on top of the mode, not a mode of its own, so the current tool stays
    // lit beside it.
    if (symbol_toggle("##fe-add", shell.font_edit_switch, Symbol::Plus, "Add point — click on the outline"))
        shell.font_edit_switch = !shell.font_edit_switch;
    ImGui::SameLine();
    ImGui::BeginDisabled(ed.selection.empty());
    if (ImGui::Button("\u2212")) {
        // Looked up with find rather than operator[], which would add an empty glyph to the font
        // for a character it lacks.
        if (auto it = font.glyphs.find(shell.glyph_char); it != font.glyphs.end()) {
            // Must come before the deletion: the history needs the glyph as it was.
            shell.font_history.record_glyph_pre(shell.glyph_char, it->second);
            ed.delete_selected(it->second.outline);
        }
    }
    ImGui::EndDisabled();
    hover_text("Delete the selected points");
    ImGui::SameLine();
    // A zoom of 1.5 reads "150%"; rounding keeps a value just under a whole percent from showing
    // one less.
    ImGui::TextDisabled("%d%%", int(std::lround(ed.zoom * 100)));
    ImGui::SameLine();
    if (ImGui::Button("Fit")) {
        ed.zoom = 1;
        ed.pan = {};
    }
    ImGui::SameLine();
    vertical_separator();
    ImGui::SameLine();
    ImGui::BeginDisabled(shell.font_history.undo_steps.empty());
    // The && lets undo run only on a click. When it changed something the selection goes, since
    // its indices may not fit the restored outline.
    if (ImGui::Button("\u21B6") && shell.font_history.undo(font)) ed.clear_selection();
    ImGui::EndDisabled();
    hover_text("Undo");
    ImGui::SameLine();
    ImGui::BeginDisabled(shell.font_history.redo_steps.empty());
    if (ImGui::Button("\u21B7") && shell.font_history.redo(font)) ed.clear_selection();
    ImGui::EndDisabled();
    hover_text("Redo");
    ImGui::SameLine();
    vertical_separator();
    ImGui::SameLine();
    ImGui::TextDisabled("Glyph — type to jump:");
    ImGui::SameLine();
    // Filled afresh from the current glyph in each frame, so the field follows clicks in the glyph
    // list as well.
    std::string field = utf8::encode(shell.glyph_char);
    ImGui::SetNextItemWidth(20);
    if (input_text("##fe-jump", field)) jump_to_glyph(shell, field);
}

// Counts presses rather than noting which keys are down, so two presses of one arrow within a
// frame both count. Shift is read once and applies to them all.
ArrowPresses arrow_presses(const Memory& memory) {
    ArrowPresses keys;
    for (const KeyPress& k : memory.keys.pressed()) {
        if (k.key == kKeyLeft) ++keys.left;
        else if (k.key == kKeyRight) ++keys.right;
        else if (k.key == kKeyUp) ++keys.up;
        else if (k.key == kKeyDown) ++keys.down;
    }
    keys.shift = ImGui::GetIO().KeyShift;
    return keys;
}

// Applies the arrow keys and the pointer to the current glyph first and draws afterwards, so the
// outline and its handles show this frame's edits. A character without a glyph leaves just the
// background and the height lines.
void glyph_canvas(Pass& pass) {
    Shell& shell = pass.shell;
    font_edit::EditableFont& font = *shell.editable_font;
    const Theme th = theme(pass.memory);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    // The button claims the mouse while it is held, so a drag goes on when the pointer leaves the
    // square.
    ImGui::InvisibleButton("##fe-canvas", ImVec2(kGlyphCanvasSide, kGlyphCanvasSide));
    const bool started = ImGui::IsItemActivated(), active = ImGui::IsItemActive();
    const bool stopped = ImGui::IsItemDeactivated();
    const ImVec2 b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_FrameBg), 4);
    // One view serves both ways: it turns the mouse position into font units for the editor and
    // font positions into pixels for drawing.
    const GlyphView view = glyph_view(font, shell.glyph_editor, a.x, a.y, kGlyphCanvasSide);
    const ImU32 weak = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    // A line over the canvas's full width at height `y` in font units; 0 is the baseline.
    const auto across = [&](double y, float width) {
        const float sy = float(view.to_screen({0, y}).y);
        dl->AddLine({a.x, sy}, {b.x, sy}, weak, width);
    };
    // Zoomed or panned outlines may reach past the square. Needs the PopClipRect at the end of the
    // function.
    dl->PushClipRect(a, b, true);
    across(0, 1);
    // A height of 0 is not drawn, as its line would fall on the baseline.
    if (font.cap_height > 0) across(font.cap_height, 0.5f);
    if (font.x_height > 0) across(font.x_height, 0.5f);

    // While a text field of the window takes the keys, the arrows move its caret, not points.
    if (!shell.glyph_editor.selection.empty() && !ImGui::GetIO().WantTextInput)
        nudge_points(shell, nudge_delta(arrow_presses(pass.memory)));

    auto it = font.glyphs.find(shell.glyph_char);
    if (it != font.glyphs.end()) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const geom::Point pos = view.to_font({mouse.x, mouse.y});
        // The toolkit reports an out-of-range position when there is no mouse; such a point must
        // not start or move a drag.
        const bool known = ImGui::IsMousePosValid(&mouse);
        font_edit::GlyphEditor& ed = shell.glyph_editor;
        // Press and drag are alternatives: the frame of the press only presses, and dragging
        // begins with the next one.
        if (started && known) {
            const ImGuiIO& io = ImGui::GetIO();
            canvas_press(shell, pos, io.KeyShift, io.KeyAlt, view.tolerance());
        } else if (active && known) {
            ed.pointer_drag(it->second.outline, pos);
        }
        // The second case covers a press that is already over in the frame it began, so that it
        // gets its release too.
        if (stopped || (started && !active)) ed.pointer_up(it->second.outline, pos);

        const font_edit::EditGlyph& glyph = it->second;
        const ImU32 link = th.link, ink = ImGui::GetColorU32(ImGuiCol_Text);
        // The advance width is shown as a vertical line at that x, the place where the next glyph
        // would start before kerning.
        const float ax = float(view.to_screen({double(glyph.advance), 0}).x);
        dl->AddLine({ax, a.y}, {ax, b.y}, link, 0.5f);
        // The same mapping as view.to_screen, written as a matrix for draw_outline; the two must
        // agree or the handles leave the outline. Font y grows upwards, hence -scale. With scale
        // 0.25, ascender 800 and no pan, y = 800 lands on the top margin and the baseline 200 px
        // below it.
        const geom::Affine to_screen{view.scale, 0, 0, -view.scale,
                                     view.left + kGlyphCanvasMargin - view.pan.x * view.scale,
                                     view.top + kGlyphCanvasMargin + (view.ascender + view.pan.y) * view.scale};
        draw_outline(dl, frame_cache(pass.memory), frame_cache(pass.memory).canvas, shell.glyph_char, glyph.outline,
                     to_screen, view.scale, ink, 1.2f);
        const double t = view.tolerance();
        if (ed.mode == font_edit::EditMode::Select) {
            if (auto box = font_edit::GlyphEditor::frame(glyph.outline)) {
                // In font units y1 is the upper edge, so (x0, y1) becomes the top left corner on
                // screen.
                const ImVec2 p0 = im(view.to_screen({box->x0, box->y1})), p1 = im(view.to_screen({box->x1, box->y0}));
                dl->AddRect(p0, p1, link, 0, 0, 1);
                for (ImVec2 c : {p0, p1, ImVec2{p0.x, p1.y}, ImVec2{p1.x, p0.y}})
                    dl->AddRectFilled({c.x - 3.5f, c.y - 3.5f}, {c.x + 3.5f, c.y + 3.5f}, link);
                // A round knob above the middle of the top edge, three tolerances away in font
                // units.
                const ImVec2 knob = im(view.to_screen({(box->x0 + box->x1) / 2, box->y1 + 3 * t}));
                dl->AddCircle(knob, 4.5f, link, 0, 1.5f);
            }
        } else if (ed.mode == font_edit::EditMode::Points) {
            // The order of path_points gives the indices the selection holds, so `i` must count
            // these points and no others. Squares are points on the curve, circles are the handles
            // off it.
            const std::vector<font_edit::PathPoint> points = font_edit::path_points(glyph.outline);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const ImVec2 c = im(view.to_screen(points[i].pos));
                const ImU32 col = ed.selection.contains(i) ? link : ink;
                if (points[i].on_curve) dl->AddRectFilled({c.x - 3, c.y - 3}, {c.x + 3, c.y + 3}, col);
                else dl->AddCircle(c, 3, col, 0, 1.2f);
            }
        }
        if (ed.marquee) {
            const ImVec2 p0 = im(view.to_screen({ed.marquee->x0, ed.marquee->y0}));
            const ImVec2 p1 = im(view.to_screen({ed.marquee->x1, ed.marquee->y1}));
            // A marquee can be dragged in any direction and y is turned over on the way to the
            // screen, so the corners are sorted before drawing.
            dl->AddRect(ImVec2(std::min(p0.x, p1.x), std::min(p0.y, p1.y)), ImVec2(std::max(p0.x, p1.x), std::max(p0.y, p1.y)),
                        link, 0, 0, 0.8f);
        }
    }
    dl->PopClipRect();
}

// Shows the advance of the current glyph and the kerning of the current pair, with buttons for
// pairs to try. The edits go through edit_advance and edit_kerning, together with the drag's step.
void metrics_column(Pass& pass) {
    Shell& shell = pass.shell;
    font_edit::EditableFont& font = *shell.editable_font;
    constexpr float kColumn = 190;
    bold_text(("Glyph '" + utf8::encode(shell.glyph_char) + "'").c_str());
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kColumn);
    ImGui::TextDisabled("Drag squares/circles to reshape; drag the outline to bend a curve.");
    ImGui::PopTextWrapPos();
    if (auto it = font.glyphs.find(shell.glyph_char); it != font.glyphs.end()) {
        ImGui::TextUnformatted("Advance");
        ImGui::SameLine();
        // A copy: drag_value alters it and edit_advance makes the change to the font.
        double advance = it->second.advance;
        DragStep step = pass.memory.get(kAdvanceDrag, DragStep{});
        if (drag_value("##fe-advance", advance, {0, 10000, 5, "%.0f", 70})) edit_advance(shell, advance, step);
        // IsItemActive asks about the item just drawn, so this must come before the "units" text.
        // Clearing the step once the value is let go gives the next drag its own.
        if (!ImGui::IsItemActive()) step = {};
        pass.memory.set(kAdvanceDrag, step);
        ImGui::SameLine();
        ImGui::TextDisabled("units");
    }
    ImGui::Separator();
    bold_text("Kerning");
    for (int side = 0; side < 2; ++side) {
        std::string field = utf8::encode(shell.kern_pair[std::size_t(side)]);
        ImGui::SetNextItemWidth(20);
        // The last character wins, so typing behind the one shown replaces it. A field with no
        // character leaves the pair as it was.
        if (input_text(side == 0 ? "##fe-kern-left" : "##fe-kern-right", field))
            if (auto c = last_character(field)) shell.kern_pair[std::size_t(side)] = *c;
        ImGui::SameLine();
    }
    // Read after the two fields, so a pair typed in this frame already shows its own amount.
    double amount = kerning_of(font, shell.kern_pair);
    DragStep step = pass.memory.get(kKerningDrag, DragStep{});
    if (drag_value("##fe-kern", amount, {-2000, 2000, 2, "%.0f", 70})) edit_kerning(shell, amount, step);
    if (!ImGui::IsItemActive()) step = {};
    pass.memory.set(kKerningDrag, step);

    ImGui::TextDisabled("Try:");
    float x = ImGui::GetItemRectMax().x;
    const float left = ImGui::GetItemRectMin().x, gap = ImGui::GetStyle().ItemSpacing.x;
    // The pairs follow the font's glyphs below 128 alone: made again only when those change.
    EditorFrameCache& cache = frame_cache(pass.memory);
    std::array<std::uint64_t, 2> ascii{};
    // Keys ascend, so the walk ends at the first glyph from 128 up. Character c sets bit c % 64 of
    // word c / 64: 'A' is 65, so bit 1 of word 1.
    for (auto g = font.glyphs.begin(); g != font.glyphs.end() && g->first < 128; ++g)
        ascii[g->first / 64] |= std::uint64_t{1} << (g->first % 64);
    if (ascii != cache.ascii_glyphs) {
        cache.pairs = try_pairs(font);
        cache.ascii_glyphs = ascii;
    }
    const std::vector<std::string>& pairs = cache.pairs;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const float w = ImGui::CalcTextSize(pairs[i].c_str()).x + 2 * ImGui::GetStyle().FramePadding.x;
        // The buttons are wrapped by hand. With left = 0 and a gap of 8, after a button ending at
        // 150 one of 30 fits (188 of 190), while one of 35 would reach 193 and starts a new line.
        if (x + gap + w <= left + kColumn) ImGui::SameLine();
        else x = left - gap;
        ImGui::PushID(int(i));
        if (ImGui::SmallButton(pairs[i].c_str())) {
            const std::u32string p = utf8::to_u32(pairs[i]);
            // Takes the first two characters, so try_pairs must give strings of at least two.
            shell.kern_pair = {p[0], p[1]};
        }
        ImGui::PopID();
        x = ImGui::GetItemRectMax().x;
    }
}

// Edits the sample text and draws it with the font being edited, so changes to outlines, advances
// and kerning can be judged in a line of text.
void sample_row(Pass& pass) {
    Shell& shell = pass.shell;
    const font_edit::EditableFont& font = *shell.editable_font;
    ImGui::SetNextItemWidth(140);
    input_text("##fe-sample", shell.sample_text);
    ImGui::SameLine();
    // The full-width plus is drawn: the label holds the character after room for it.
    char label[32];
    // Three spaces, at most four bytes of UTF-8, the 15 characters of the id and the terminator
    // make 23, which fits the 32.
    std::snprintf(label, sizeof label, "   %s##fe-add-sample", utf8::encode(shell.glyph_char).c_str());
    if (ImGui::Button(label)) shell.sample_text += utf8::encode(shell.glyph_char);
    {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        // Centres the 8 px plus in the room left by the spaces, just inside the button's padding.
        const float cx = a.x + ImGui::GetStyle().FramePadding.x + 4, cy = (a.y + b.y) / 2;
        const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
        ImGui::GetWindowDrawList()->AddLine({cx - 4, cy}, {cx + 4, cy}, ink, 1.5f);
        ImGui::GetWindowDrawList()->AddLine({cx, cy - 4}, {cx, cy + 4}, ink, 1.5f);
    }
    hover_text("Add the current glyph to the sample");
    ImGui::SameLine();
    const float w = std::min(ImGui::GetContentRegionAvail().x, 300.0f);
    const ImVec2 a = ImGui::GetCursorScreenPos();
    // Little room may be left on the line, so the space reserved is at least 1 px wide.
    ImGui::Dummy(ImVec2(std::max(w, 1.0f), float(kSampleHeight)));
    const ImVec2 b{a.x + w, a.y + float(kSampleHeight)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_FrameBg), 4);
    dl->PushClipRect(a, b, true);
    EditorFrameCache& cache = frame_cache(pass.memory);
    std::u32string& text = cache.sample_text;
    // Cleared and refilled rather than made anew, so that its storage is used again in the next
    // frame.
    text.clear();
    for (char32_t c : utf8::chars(shell.sample_text)) text.push_back(c);
    std::vector<double>& pens = cache.pens;
    sample_pens(font, text, kSampleHeight, pens);
    // Pixels per font unit. If the height were 40 and the em box 1000, r would be 0.04 and an
    // ascender of 800 would put the baseline 32 px below the top.
    const double r = kSampleHeight / em_box(font);
    const double baseline = a.y + font.ascender * r;
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto it = font.glyphs.find(text[i]);
        // A character the font lacks is skipped, while `i` still counts it, so the later glyphs
        // keep their own pens.
        if (it == font.glyphs.end()) continue;
        draw_outline(dl, cache, cache.sample, text[i], it->second.outline,
                     geom::Affine{r, 0, 0, -r, a.x + pens[i], baseline}, r, ink, 1);
    }
    dl->PopClipRect();
}

// Draws the prompt while a switch of font is waiting, then the name and the save buttons. Nothing
// is saved here; the clicks go into `answers`.
void save_rows(Pass& pass, FontEditorAnswers& answers) {
    Shell& shell = pass.shell;
    if (shell.font_edit_request) {
        ImGui::TextColored(ImColor(kWarning), "\u26A0 Unsaved font changes — save as a document font first, or discard them?");
        ImGui::SameLine();
        if (ImGui::Button("Keep Editing")) answers.keep_editing = true;
        ImGui::SameLine();
        if (ImGui::Button("Discard")) answers.discard = true;
    }
    const bool restricted = embedding_rights(shell.editable_font->fs_type).restricted;
    ImGui::TextUnformatted("Name");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(160);
    input_text("##fe-save-name", shell.font_edit_text);
    ImGui::SameLine();
    ImGui::BeginDisabled(restricted);
    // Without a target the font is treated like one from the page: there is no embedded font to
    // save over, so the single button offers a new one.
    const FontSource source = shell.font_edit_target.value_or(FontSource{kFontSourcePage, 0});
    if (source.first == kFontSourceEmbedded) {
        if (ImGui::Button("Save")) answers.save = std::size_t(source.second);
        ImGui::SameLine();
        if (ImGui::Button("Save as New")) answers.save_new = true;
    } else if (ImGui::Button("Save as Document Font")) {
        answers.save_new = true;
    }
    ImGui::EndDisabled();
    if (restricted) {
        ImGui::SameLine();
        ImGui::TextColored(ImColor(kRed), "This font's license forbids embedding.");
    }
}

// Carries out the frame's answers once the widgets are done. The order matters, as an earlier step
// may change the request or the font that a later one tests.
void answer(Pass& pass, const FontEditorAnswers& answers) {
    Shell& shell = pass.shell;
    if (answers.keep_editing) discard_font_switch(shell);
    // Tested again because the step before may have ended the request.
    if (answers.discard && shell.font_edit_request) confirm_font_switch(shell, *shell.font_edit_request);
    if (answers.choice) pick_font_source(shell, *answers.choice);
    // Copied, so the saving functions do not work from the shell's own field, which is cleared
    // below.
    const std::string name = shell.font_edit_text;
    if (answers.save && shell.editable_font)
        save_font(shell, pass.page(), *answers.save, name, &font_editor_blob(pass.memory));
    // The name is cleared only when the save worked; otherwise it stays in the field for another
    // try.
    if (answers.save_new && shell.editable_font && save_font_as_new(shell, pass.page(), name))
        shell.font_edit_text.clear();
}

}  // namespace

// Draws the parts from top to bottom and acts on the answers last. The helpers dereference
// editable_font without a test, so the check at the start guards them all.
void font_editor_window(Pass& pass) {
    Shell& shell = pass.shell;
    if (!shell.editable_font) return;
    FontEditorAnswers answers;
    font_selector(pass, document_font_names(pass.page()), answers);
    const std::string& license = shell.editable_font->license;
    if (!license.empty() && ImGui::CollapsingHeader("License")) {
        ImGui::BeginChild("##fe-license", ImVec2(420, 60));
        ImGui::TextWrapped("%s", license.c_str());
        ImGui::EndChild();
    }
    glyph_list(shell);
    follow_glyph(shell);
    toolbar(shell);
    // The two groups make the canvas and the metrics column single items, which SameLine can put
    // side by side.
    ImGui::BeginGroup();
    glyph_canvas(pass);
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginGroup();
    metrics_column(pass);
    ImGui::EndGroup();
    sample_row(pass);
    ImGui::Separator();
    save_rows(pass, answers);
    answer(pass, answers);
}

}  // namespace ui
