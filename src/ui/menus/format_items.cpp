/*
 * Carries out character and alignment commands from two sources, the drawn items and the key
 * presses, whose tables name the same actions. Both hand an action and a snapshot of the caret's
 * formatting to one routine, which writes the opposite of a flag, a stepped size or a fixed
 * alignment. Drawing notes the click and acts after its loop, so the items of one frame show the
 * state before the change; keys act press by press.
 */
#include "ui/menus/format_items.h"

#include <imgui.h>

#include <array>
#include <string>

#include "editing/para_edit.h"
#include "model/document.h"
#include "ui/menus/menus.h"
#include "ui/shell/input.h"
#include "ui/text/paragraph_group.h"

namespace ui {

// The negated comparison also turns NaN into nothing, since comparing NaN yields false. A size of
// 400 still reaches the step; 400.5 does not.
std::optional<double> bigger_size(double size) noexcept {
    if (!(size <= kStepMax)) return std::nullopt;
    return para_edit::change::bigger(size);
}

// Mirrors bigger_size: 4 still reaches the step, while 3.9 and NaN give nothing.
std::optional<double> smaller_size(double size) noexcept {
    if (!(size >= kStepMin)) return std::nullopt;
    return para_edit::change::smaller(size);
}

namespace {

using richtext::Align;
using richtext::TextRun;
namespace change = para_edit::change;

// Rule is no command: it marks a separator in kItems, is_on reports it off and run does nothing
// for it.
enum class Act : std::uint8_t { Bold, Italic, Underline, Strike, Bigger, Smaller, Left, Center, Right, Justify, Rule };

struct Item {
    const char* label;  // as stored, shortcut glyphs included
    Act act;
};

// The key of an item's shortcut: Cmd with this key, with or without Shift.
struct ItemKey {
    std::int32_t key;
    bool shift;
    Act act;
};
// The key is the one under the typed character: the brace in Align Left's label is '[' with Shift
// here. Strikethrough and Justify have no entry, as their labels show no shortcut.
constexpr ItemKey kItemKeys[] = {
    {'b', false, Act::Bold},    {'i', false, Act::Italic},   {'u', false, Act::Underline},
    {'.', true, Act::Bigger},   {',', true, Act::Smaller},   {'[', true, Act::Left},
    {'\\', true, Act::Center}, {']', true, Act::Right},
};
// In drawing order. A null label goes with Act::Rule and leaves an empty string in shown_labels,
// so one index serves both arrays.
constexpr Item kItems[] = {
    {"Bold  \u2318B", Act::Bold},
    {"Italic  \u2318I", Act::Italic},
    {"Underline  \u2318U", Act::Underline},
    {"Strikethrough", Act::Strike},
    {nullptr, Act::Rule},
    {"Bigger  \u21E7\u2318.", Act::Bigger},
    {"Smaller  \u21E7\u2318,", Act::Smaller},
    {nullptr, Act::Rule},
    {"Align Left  \u2318{", Act::Left},
    {"Center  \u2318|", Act::Center},
    {"Align Right  \u2318}", Act::Right},
    {"Justify", Act::Justify},
};

// The labels as shown, spelt out once.
const std::array<std::string, std::size(kItems)>& shown_labels() {
    // Built on the first call and kept for the program's life, so the spelling is not redone per
    // frame and the references handed out stay valid.
    static const std::array<std::string, std::size(kItems)> shown = [] {
        std::array<std::string, std::size(kItems)> out;
        for (std::size_t i = 0; i < std::size(kItems); ++i)
            if (kItems[i].label) out[i] = sc(kItems[i].label);
        return out;
    }();
    return shown;
}

// What the block reads once per drawing: the caret run's flags and size, the caret paragraph's
// alignment.
struct Caret {
    bool bold = false, italic = false, underline = false, strike = false;
    double size = 16;
    Align align = Align::Left;
};

// Without a caret run or paragraph the defaults stand (flags off, 16 points, left), so the greyed
// items can still be drawn.
Caret caret_of(const document::Document& doc) {
    Caret c;
    if (const TextRun* r = para_edit::caret_run(doc)) {
        c.bold = r->bold;
        c.italic = r->italic;
        c.underline = r->underline;
        c.strike = r->strikethrough;
        c.size = r->size;
    }
    if (const richtext::ParagraphStyle* p = para_edit::caret_style(doc)) c.align = p->align;
    return c;
}

bool is_on(Act a, const Caret& c) {
    switch (a) {
        case Act::Bold: return c.bold;
        case Act::Italic: return c.italic;
        case Act::Underline: return c.underline;
        case Act::Strike: return c.strike;
        case Act::Left: return c.align == Align::Left;
        case Act::Center: return c.align == Align::Center;
        case Act::Right: return c.align == Align::Right;
        case Act::Justify: return c.align == Align::Justify;
        // Bigger, Smaller and Rule have no state to show.
        default: return false;
    }
}

// No size means the text is already past the limit, and the document is left untouched.
void apply_size(document::Document& doc, std::optional<double> size) {
    if (size) para_edit::set_run_attr(doc, change::Set{&TextRun::size, *size});
}

// Works from the snapshot alone: with the caret in a bold run, Bold writes false, whatever other
// runs hold; at 12 points, Bigger writes 13.
void run(Act a, const Caret& c, document::Document& doc) {
    switch (a) {
        case Act::Bold: para_edit::set_run_attr(doc, change::Set{&TextRun::bold, !c.bold}); break;
        case Act::Italic: para_edit::set_run_attr(doc, change::Set{&TextRun::italic, !c.italic}); break;
        case Act::Underline: para_edit::set_run_attr(doc, change::Set{&TextRun::underline, !c.underline}); break;
        // Unlike the ribbon's toggle, the menu's keeps a double strike as it is.
        case Act::Strike: para_edit::set_run_attr(doc, change::Set{&TextRun::strikethrough, !c.strike}); break;
        case Act::Bigger: apply_size(doc, bigger_size(c.size)); break;
        case Act::Smaller: apply_size(doc, smaller_size(c.size)); break;
        case Act::Left: set_alignment(doc, Align::Left); break;
        case Act::Center: set_alignment(doc, Align::Center); break;
        case Act::Right: set_alignment(doc, Align::Right); break;
        case Act::Justify: set_alignment(doc, Align::Justify); break;
        case Act::Rule: break;
    }
}

// Decides the drawing: alignments count as toggles too, so they are selectables that can be
// highlighted, while the two size steps are plain menu items.
bool is_toggle(Act a) { return a != Act::Bigger && a != Act::Smaller; }

}  // namespace

void format_character_items(bool enabled, document::Document& doc) {
    const Caret caret = caret_of(doc);
    const auto& labels = shown_labels();
    // Held until the loop ends, so that the labels and highlights of this frame come from one
    // state and Separator and BeginDisabled pairs are complete before the popup closes.
    std::optional<Act> chosen;
    for (std::size_t i = 0; i < std::size(kItems); ++i) {
        const Item& it = kItems[i];
        if (it.act == Act::Rule) {
            ImGui::Separator();
            continue;
        }
        bool clicked = false;
        if (is_toggle(it.act)) {
            ImGui::BeginDisabled(!enabled);
            clicked = ImGui::Selectable(labels[i].c_str(), is_on(it.act, caret));
            ImGui::EndDisabled();
        } else {
            clicked = ImGui::MenuItem(labels[i].c_str(), nullptr, false, enabled);
        }
        if (clicked && enabled) chosen = it.act;
    }
    if (chosen) {
        run(*chosen, caret, doc);
        ImGui::CloseCurrentPopup();
    }
}

void format_character_keys(FrameKeys& keys, document::Document& doc) {
    if (!para_edit::is_editing_paragraph(doc)) return;
    keys.take_each([&](const KeyPress& k) {
        // The returned value tells whether the press is taken; false leaves it for later handlers,
        // as with a press that also holds Alt.
        if (!k.ctrl || k.alt) return false;
        for (const ItemKey& ik : kItemKeys) {
            // Shift+Cmd+U is another command's key; Cmd+B with Shift is no shortcut here.
            if (k.key != ik.key || k.shift != ik.shift) continue;
            // Each press reads the caret afresh: a second Cmd+B in one frame turns bold off again.
            run(ik.act, caret_of(doc), doc);
            return true;
        }
        return false;
    });
}

}  // namespace ui
