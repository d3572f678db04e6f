// Object editing: what the Edit and Object menus do to whole objects: the object clipboard (cut,
// copy, paste, duplicate) and text turned into outlines.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace document {
struct Document;
struct Object;
struct TextObject;
}  // namespace document
namespace text {
class FontLibrary;
struct FontData;
}  // namespace text

namespace edit {

// ---- The object clipboard ----------------------------------------------------------------------

// The objects an operation works on: the selection sorted ascending without repeats, else the
// primary object alone; indices past the page's objects are dropped.
std::vector<std::size_t> selection_indices(const document::Document& page);
// The selected objects taken out of the page, in stacking order; the selection is emptied when
// anything was taken.
std::vector<document::Object> cut(document::Document& page);
// Copies of the selected objects, in stacking order.
std::vector<document::Object> copy(const document::Document& page);
// Copies of the objects moved by (d, d) go on top with fresh seqs (their groups' members too);
// pasted frames leave their flows and get new frame ids. The new objects become the selection,
// the topmost primary.
void paste_with_offset(document::Document& page, std::span<const document::Object> objects, double d);
// Pastes 14 points right of and below where the objects were copied.
void paste(document::Document& page, std::span<const document::Object> clipboard);
// Copies of the selection 14 points right and down, recorded as a step that Transform Again
// repeats with a copy.
void duplicate(document::Document& page);
// Copies of the selection on top of it; the transform record is left alone.
void duplicate_in_place(document::Document& page);

// ---- Outlines ----------------------------------------------------------------------------------

// The text as filled glyph outlines: one path, or a group of one path per visible glyph in layout
// order; none when no glyph gives an outline. Glyphs whose face cannot be had are left out.
std::optional<document::Object> outline_text(const document::TextObject& t, const text::FontLibrary& fonts,
                                             std::span<const text::FontData> embedded);
// The primary object, when it is point text or text on a path, replaced by its outlines, every
// path of which gets a seq of its own; otherwise nothing changes.
void create_outlines(document::Document& page, const text::FontLibrary& fonts);

}  // namespace edit
