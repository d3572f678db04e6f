// The Object menu: its enable tests, each one pass over the selection at most, and its items,
// which call the object operations at once or leave a chain request for later in the pass.
#include "ui/menus/document_menus.h"

#include "tools/align.h"
#include "tools/arrange.h"
#include "tools/edit.h"
#include "tools/path_ops.h"
#include "tools/tools.h"

#include <algorithm>

namespace ui {

namespace {

using document::Document;
using document::Group;
using document::ParagraphText;
using document::TableObject;
using document::TextObject;
using document::VectorPath;

// Gives the object at an index as a T, or null when the index is empty, lies past the end (index 5
// on a page of 5 objects) or names an object of another kind. The tests below can therefore pass
// page targets in unchecked. The pointer leads into page.objects, so it must not be kept across a
// command that changes that list.
template <class T>
const T* valid(const Document& page, std::optional<std::size_t> i) {
    if (!i || *i >= page.objects.size()) return nullptr;
    return page.objects[*i].get_if<T>();
}

// A page without a primary object passes its empty optional on to valid, so one null check covers
// a missing, stale or differently typed primary.
template <class T>
const T* primary(const Document& page) {
    return valid<T>(page, page.primary);
}

// Whether some valid selected object of kind T passes the test.
template <class T, class Test>
bool any_selected(const Document& page, Test test) {
    for (std::size_t i : page.selection)
        if (const T* o = valid<T>(page, i); o && test(*o)) return true;
    return false;
}

// Counts the matching entries and passes over the others: two paths and a group selected together
// give 2 for VectorPath.
template <class T>
std::size_t count_selected(const Document& page) {
    std::size_t n = 0;
    for (std::size_t i : page.selection) n += valid<T>(page, i) ? 1 : 0;
    return n;
}

bool two_or_more(const MenuEnv& e) { return e.page().selection.size() >= 2; }
bool some_selected(const MenuEnv& e) { return !e.page().selection.empty(); }

}  // namespace

// The selection size decides which kind of join is meant. Two objects must both be open paths; a
// single open path needs exactly two selected anchors. An empty selection, or three objects and
// more, gives false.
bool can_join(const Document& page) {
    const auto open_path = [&](std::size_t i) {
        const VectorPath* p = valid<VectorPath>(page, i);
        return p && !p->closed;
    };
    if (page.selection.size() == 2) return open_path(page.selection[0]) && open_path(page.selection[1]);
    if (page.selection.size() == 1) return open_path(page.selection[0]) && page.selected_anchors.size() == 2;
    return false;
}

// One qualifying path is enough, whatever else is selected. The stroke must be on and also wider
// than the threshold, so a stroke that is on with width 0 does not count.
bool can_outline_stroke(const Document& page) {
    return any_selected<VectorPath>(page, [](const VectorPath& p) { return p.stroke_on && p.stroke_width > 0.05; });
}

bool can_offset_path(const Document& page) {
    return any_selected<VectorPath>(page, [](const VectorPath& p) { return p.closed; });
}

// The frame being edited takes precedence over the primary object. The index is returned
// unchecked, and a stale edit_para does not fall back to the primary, so the result has to go
// through valid, as in can_change_chain.
std::optional<std::size_t> chain_target(const Document& page) {
    return page.edit_para ? page.edit_para : page.primary;
}

bool can_change_chain(const Document& page) {
    const ParagraphText* f = valid<ParagraphText>(page, chain_target(page));
    return f && f->flow.has_value();
}

bool can_clip_topmost_path(const Document& page) {
    if (page.selection.size() < 2) return false;
    // The largest selected index is the topmost object: with 4, 1 and 7 selected, object 7 must be
    // a path. The size check above also guarantees an element to dereference, since max_element of
    // an empty range returns its end.
    return valid<VectorPath>(page, *std::ranges::max_element(page.selection)) != nullptr;
}

namespace {

// A page target as the seq of the object it names, so that it can be found again after the
// stacking order changed.
std::optional<std::uint32_t> seq_at(const Document& page, std::optional<std::size_t> i) {
    if (!i || *i >= page.objects.size()) return std::nullopt;
    return page.objects[*i].seq();
}

// The way back from seq_at, by linear search: an object with seq 40 that moved from index 2 to
// index 5 yields 5. An object that is gone, or an empty seq, yields nothing.
std::optional<std::size_t> index_of(const Document& page, std::optional<std::uint32_t> seq) {
    if (!seq) return std::nullopt;
    for (std::size_t i = 0; i < page.objects.size(); ++i)
        if (page.objects[i].seq() == *seq) return i;
    return std::nullopt;
}

}  // namespace

// Runs a command that may move or remove objects, then points the edit indices at the same objects
// again. The command is a plain function pointer and cannot capture, so the wrappers below bind
// its extra values as template arguments.
void keeping_edit_targets(Document& page, void (*command)(Document&)) {
    // Read before the command runs, while the indices still match the object list; afterwards the
    // same index may name another object.
    const auto text = seq_at(page, page.edit_text);
    const auto para = seq_at(page, page.edit_para);
    const std::optional<std::size_t> was_para = page.edit_para;
    command(page);
    // Done only if the command left text editing on, so an edit it ended is not revived. If the
    // object is gone, index_of gives nothing and the edit ends here.
    if (page.edit_text) page.edit_text = index_of(page, text);
    // Paragraph editing that was off before, or that the command itself ended, stays as the
    // command left it.
    if (!was_para || !page.edit_para) return;
    const std::optional<std::size_t> now = index_of(page, para);
    // Compared with the old index, because that is what the path still carries. For example, a
    // frame edited at index 3 with a path starting at 3 moves to index 1: edit_para becomes 1 and
    // so does the front of the path. A path with any other front is cleared.
    const bool path_from_frame = !page.edit_path.empty() && page.edit_path.front() == *was_para;
    page.edit_para = now;
    if (now && path_from_frame) page.edit_path.front() = *now;
    else page.edit_path.clear();
    // The frame is gone, so flow_anchor and the editing marks on the objects must not outlive it.
    if (!now) {
        page.flow_anchor.reset();
        document::mark_editing(page.objects, {});
    }
}

namespace {

// Makes a menu action out of a command on the page. With the command as a template argument the
// result is a plain function, which can stand in the constexpr tables.
template <void (*Command)(Document&)>
void keeping(MenuEnv& e) {
    keeping_edit_targets(e.page(), Command);
}

// Fixing the code at compile time leaves a function of the page alone, the shape that keeping
// requires.
template <std::uint8_t Code>
void restack(Document& page) {
    tools::restack_selection(page, Code);
}

template <int Distance>
void offset(MenuEnv& e) {
    tools::offset_path(e.page(), Distance);
}

template <std::uint8_t Op>
void boolean(MenuEnv& e) {
    // Op is a template parameter, so the lambda uses it without a capture and still converts to
    // the function pointer that keeping_edit_targets takes.
    keeping_edit_targets(e.page(), [](Document& page) { tools::boolean_paths(page, Op); });
}

template <std::uint8_t Kind>
void align_to(MenuEnv& e) {
    align::align(e.page(), Kind);
}

template <std::uint8_t Axis>
void distribute(MenuEnv& e) {
    align::distribute(e.page(), Axis);
}

template <FlowCommand C>
void chain(MenuEnv& e) {
    e.requests.flow_command = C;
}

void create_outlines(Document& page, const text::FontLibrary& fonts) { edit::create_outlines(page, fonts); }

constexpr MenuItem kSeparator{.kind = ItemKind::Separator};

// Preconditions sit in enabled and are not repeated in act: Create Outlines tests e.fonts there
// and dereferences it in its action, so an action must not run while its test is false.
constexpr MenuItem kObjectMenu[] = {
    {.label = "Group  \u2318G", .enabled = two_or_more, .act = keeping<tools::group>},
    {.label = "Ungroup  \u21E7\u2318G",
     .enabled = [](const MenuEnv& e) { return primary<Group>(e.page()) != nullptr; },
     .act = keeping<tools::ungroup>},
    {.label = "Create Outlines  \u21E7\u2318O",
     .enabled = [](const MenuEnv& e) { return e.fonts && primary<TextObject>(e.page()) != nullptr; },
     .act =
         [](MenuEnv& e) {
             // This command also needs the fonts, which keeping has no way to pass, so the frame
             // is tracked by hand. Its seq is taken first, while edit_para still matches the list.
             const auto seq = seq_at(e.page(), e.page().edit_para);
             create_outlines(e.page(), *e.fonts);
             // Only text objects become outlines; a frame being edited stays where it was or ends.
             if (e.page().edit_para && index_of(e.page(), seq) != e.page().edit_para) {
                 // A frame found at another index is not followed, unlike in keeping_edit_targets.
                 // Index and path are cleared together, so that no path is left without a frame
                 // being edited.
                 e.page().edit_para.reset();
                 e.page().edit_path.clear();
             }
         }},
    kSeparator,
    {.label = "Transform Again  \u21E7\u2318D",
     .hover = "Repeat the last move / scale / rotate (a \u2318D duplicate chain repeats its spacing)",
     .enabled = [](const MenuEnv& e) { return e.page().last_xform.has_value() && !e.page().selection.empty(); },
     .act = [](MenuEnv& e) { tools::transform_again(e.page()); }},
    kSeparator,
    {.kind = ItemKind::Submenu, .label = "Arrange", .enabled = some_selected, .sub = Submenu::Arrange},
    kSeparator,
    {.label = "Cut at Anchor",
     .hover = "Scissors: open/split the path at the selected anchor",
     .enabled =
         [](const MenuEnv& e) {
             return e.page().selected_anchors.size() == 1 && primary<VectorPath>(e.page()) != nullptr;
         },
     .act = keeping<[](Document& page) { tools::cut_at_selected_anchor(page); }>},
    {.label = "Join  \u2318J",
     .hover = "Close an open path (both endpoints selected) or merge two open paths",
     .enabled = [](const MenuEnv& e) { return can_join(e.page()); },
     .act = keeping<[](Document& page) { tools::join_selected(page); }>},
    {.label = "Average  \u2325\u2318J",
     .hover = "Move the selected anchors to their common centre",
     .enabled = [](const MenuEnv& e) { return e.page().selected_anchors.size() >= 2; },
     .act = [](MenuEnv& e) { tools::average_selected(e.page()); }},
    {.label = "Outline Stroke",
     .hover = "Convert the stroke into a filled shape",
     .enabled = [](const MenuEnv& e) { return can_outline_stroke(e.page()); },
     .act = keeping<tools::outline_stroke>},
    {.kind = ItemKind::Submenu,
     .label = "Offset Path",
     .enabled = [](const MenuEnv& e) { return can_offset_path(e.page()); },
     .sub = Submenu::OffsetPath},
    kSeparator,
    {.label = "Make Compound Path  \u23188",
     .hover = "Merge the selected paths \u2014 enclosed shapes cut holes (even-odd)",
     .enabled = [](const MenuEnv& e) { return count_selected<VectorPath>(e.page()) >= 2; },
     .act = keeping<tools::make_compound>},
    {.label = "Release Compound Path",
     .enabled =
         [](const MenuEnv& e) {
             const VectorPath* p = primary<VectorPath>(e.page());
             // Either sign is enough: further subpaths, or the even-odd flag alone on a path that
             // has none.
             return p && (!p->subpaths.empty() || p->even_odd);
         },
     .act = keeping<tools::release_compound>},
    kSeparator,
    {.label = "Make Clipping Mask",
     .hover = "The topmost selected path clips the others",
     .enabled = two_or_more,
     .act = keeping<tools::make_clip>},
    {.label = "Release Clipping Mask", .act = keeping<tools::release_clip>},
    kSeparator,
    {.label = "Thread Text Blocks",
     .hover = "Link the selected text blocks so one story flows through them in order",
     .enabled = [](const MenuEnv& e) { return count_selected<ParagraphText>(e.page()) >= 2; },
     .act = chain<FlowCommand::Thread>},
    {.label = "Split Chain Here",
     .hover = "Frames before this block keep the story; this block and the rest start a new one",
     .enabled = [](const MenuEnv& e) { return can_change_chain(e.page()); },
     .act = chain<FlowCommand::SplitChainHere>},
    {.label = "Exclude from Chain",
     .hover = "This block leaves the chain (keeps its own text); the rest stay linked",
     .enabled = [](const MenuEnv& e) { return can_change_chain(e.page()); },
     .act = chain<FlowCommand::ExcludeFromChain>},
    kSeparator,
    {.kind = ItemKind::Submenu,
     .label = "Pathfinder",
     .enabled = [](const MenuEnv& e) { return tools::can_unite_paths(e.page()); },
     .sub = Submenu::Pathfinder},
    kSeparator,
    {.label = "Make Text Wrap",
     .enabled = [](const MenuEnv& e) { return tools::can_make_text_wrap(e.page()); },
     .act = keeping<tools::make_text_wrap>},
    kSeparator,
    {.label = "Make Clipping Mask  \u23187",
     .enabled = [](const MenuEnv& e) { return can_clip_topmost_path(e.page()); },
     .act = keeping<tools::make_clip>},
    {.label = "Release Clipping Mask  \u2325\u23187",
     .enabled =
         [](const MenuEnv& e) {
             const Group* g = primary<Group>(e.page());
             return g && g->clip.has_value();
         },
     .act = keeping<tools::release_clip>},
    kSeparator,
    {.kind = ItemKind::Submenu, .label = "Align", .enabled = two_or_more, .sub = Submenu::Align},
    {.kind = ItemKind::Submenu, .label = "Distribute", .enabled = two_or_more, .sub = Submenu::Distribute},
};

// The entries have no enabled tests of their own; the Arrange entry in kObjectMenu carries
// some_selected for them.
constexpr MenuItem kArrangeMenu[] = {
    {.label = "Bring to Front  \u21E7\u2318]", .act = keeping<restack<tools::kBringToFront>>},
    {.label = "Bring Forward  \u2318]", .act = keeping<restack<tools::kBringForward>>},
    {.label = "Send Backward  \u2318[", .act = keeping<restack<tools::kSendBackward>>},
    {.label = "Send to Back  \u21E7\u2318[", .act = keeping<restack<tools::kSendToBack>>},
};

constexpr MenuItem kOffsetPathMenu[] = {
    {.label = "Outward 1 pt", .act = offset<1>},   {.label = "Outward 2 pt", .act = offset<2>},
    {.label = "Outward 4 pt", .act = offset<4>},   {.label = "Outward 8 pt", .act = offset<8>},
    {.label = "Outward 12 pt", .act = offset<12>}, {.label = "Outward 20 pt", .act = offset<20>},
    kSeparator,
    {.label = "Inward 1 pt", .act = offset<-1>},   {.label = "Inward 2 pt", .act = offset<-2>},
    {.label = "Inward 4 pt", .act = offset<-4>},   {.label = "Inward 8 pt", .act = offset<-8>},
    {.label = "Inward 12 pt", .act = offset<-12>},
};

// The number is the only link between a label and its operation, so it must agree with the codes
// tools::boolean_paths expects. Entries may change places, but their numbers must move with them.
constexpr MenuItem kPathfinderMenu[] = {
    {.label = "Unite  \u21E7\u2318U", .act = boolean<0>},
    {.label = "Minus Front", .act = boolean<1>},
    {.label = "Intersect", .act = boolean<2>},
    {.label = "Exclude", .act = boolean<3>},
};

// Codes 0 to 2 are the horizontal positions and 3 to 5 the vertical ones, handed to align::align
// unchanged.
constexpr MenuItem kAlignMenu[] = {
    {.label = "Left", .act = align_to<0>},  {.label = "Center", .act = align_to<1>},
    {.label = "Right", .act = align_to<2>}, {.label = "Top", .act = align_to<3>},
    {.label = "Middle", .act = align_to<4>}, {.label = "Bottom", .act = align_to<5>},
};

constexpr MenuItem kDistributeMenu[] = {
    {.label = "Horizontally", .act = distribute<0>},
    {.label = "Vertically", .act = distribute<1>},
};

}  // namespace

// These spans view constexpr tables with static storage, so they stay valid for the whole run of
// the program.
std::span<const MenuItem> object_menu_items() { return kObjectMenu; }
std::span<const MenuItem> arrange_menu_items() { return kArrangeMenu; }
std::span<const MenuItem> offset_path_menu_items() { return kOffsetPathMenu; }
std::span<const MenuItem> pathfinder_menu_items() { return kPathfinderMenu; }
std::span<const MenuItem> align_menu_items() { return kAlignMenu; }
std::span<const MenuItem> distribute_menu_items() { return kDistributeMenu; }

}  // namespace ui
