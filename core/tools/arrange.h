// Groups, clip groups and text-wrap groups made from and dissolved into the selected objects,
// and the stacking order of the selection (the Object menu's Group, Ungroup, clipping-mask,
// text-wrap and Arrange entries; the Layers window's drag). Every operation treats the selection
// as a set, reports nothing and leaves the page unchanged when its conditions do not hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace document {
struct Document;
}  // namespace document

namespace tools {

// Two or more selected objects become the children of a new group at the lowest of their indices,
// which becomes the only selection.
void group(document::Document& page);
// Replaces the group at `index` by its children (in order, from its index up) and, for a clip
// group, its clip path as an ordinary path above them; the selection becomes all of them with the
// topmost primary. Nothing when the index holds no group.
void explode_group(document::Document& page, std::size_t index);
// explode_group on the primary selection when it is a group of any kind.
void ungroup(document::Document& page);
// explode_group on the primary selection when it is a clip group.
void release_clip(document::Document& page);
// Two or more selected objects whose topmost is a path: that path clips the others in a new group.
void make_clip(document::Document& page);
// Two or more selected objects, of which one is a text-wrap group, or one a paragraph frame and
// another not.
bool can_make_text_wrap(const document::Document& page);
// Adds the other selected objects on top of the selected text-wrap group, or groups the selection
// into a new text-wrap group; the frames inside lay their text out again.
void make_text_wrap(document::Document& page);

enum RestackKind : std::uint8_t { kBringToFront = 0, kBringForward = 1, kSendBackward = 2, kSendToBack = 3 };
// Moves the selected objects to the top or bottom of the page, or one step up or down past an
// unselected neighbour; the selection follows them.
void restack_selection(document::Document& page, std::uint8_t kind);
// Moves one object to another place in the stacking order (a target beyond the end means the
// top) and selects it alone.
void reorder(document::Document& page, std::size_t from, std::size_t to);

}  // namespace tools
