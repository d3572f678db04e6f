// What the pass does with the answers of floating windows whose bodies belong elsewhere: the
// Stroke window's tab, deleting and going to comments, the font editor's sources, names and
// closing, and the style editor's taken names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/document.h"
#include "text/richtext.h"
#include "ui/shell/memory.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

// ---- Stroke window ------------------------------------------------------------------------------

inline constexpr std::uint8_t kStrokeTabStroke = 0, kStrokeTabBrush = 1, kStrokeTabPattern = 2;

// The tab the window shows: chosen anew when the primary selection differs from the one it was
// last chosen for (a spray brush's path: Pattern; another brush: Brush; a brush the page cannot
// resolve or a path without one: Stroke; anything else keeps the tab), else the tab stored,
// which is the user's choice while the selection stays.
std::uint8_t follow_stroke_tab(Memory& memory, const document::Document& page);

// ---- Comments -----------------------------------------------------------------------------------

// Removes comment `id`'s marks from the texts of an object (frames, point text, table cells,
// groups at any depth); the kept layout of each text that changed is dropped.
void strip_comment_obj(document::Object& obj, std::uint32_t id);

// Deletes a comment: the state before it becomes an undo step of the current page, its marks go
// from every page (the one set aside for master editing too) and the project is marked unsaved.
// The thread is kept, so that undoing the step lists it again with its replies.
void delete_comment(std::vector<Page>& pages, std::size_t current, Shell& shell, std::uint32_t id);

// Where comment `id` is marked first in a top-level frame or point text (groups and tables are
// not entered): page, object and the character range of its first mark.
struct CommentAnchor {
    std::size_t page = 0;
    std::size_t object = 0;
    std::size_t start = 0, end = 0;
    friend bool operator==(const CommentAnchor&, const CommentAnchor&) = default;
};
// The text of a point text or a paragraph frame; none for other objects.
const richtext::RichText* top_level_text(const document::Object& o);

// The page documents as the user sees them: while a master is edited, the page set aside stands
// in the master's place, so marks on masters never count and the set-aside page's always do.
std::vector<const document::Document*> page_documents(std::span<const Page> pages, std::size_t current,
                                                      const Shell& shell);

std::optional<CommentAnchor> comment_anchor(std::span<const document::Document* const> docs, std::uint32_t id);
std::optional<CommentAnchor> comment_anchor(std::span<const Page> pages, std::uint32_t id);

// Goes to a comment's text: master editing is left first, so that the page list is whole; then
// its page becomes current and its marked text selected, as a find match is. False, with nothing
// changed, when no top-level text carries the comment.
bool go_to_comment(std::vector<Page>& pages, std::size_t& current, Shell& shell, std::uint32_t id);

// ---- Font editor ----------------------------------------------------------------------------------

using FontSource = std::pair<std::uint8_t, std::uint64_t>;  // kind, index
inline constexpr std::uint8_t kFontSourceLibrary = 0, kFontSourceEmbedded = 1, kFontSourcePage = 2;

bool font_edits_pending(const Shell& shell);
// Saving under a name: the name trimmed, or the font's own name when that is empty.
std::string font_save_name(std::string_view typed, const font_edit::EditableFont& font);
// Saving as a new font: the name trimmed, or the font's own name and " (edited)".
std::string font_save_as_new_name(std::string_view typed, const font_edit::EditableFont& font);
// Another source picked: with edits it waits for confirmation, else the editor switches to it.
void pick_font_source(Shell& shell, FontSource source);
// The confirmation's answers.
void confirm_font_switch(Shell& shell, FontSource source);
void discard_font_switch(Shell& shell);
// The close button: with edits the editor stays open and asks, else it closes.
void close_font_editor(Shell& shell);
// Loads the editable font from the editor's source on `page`: a library face, one of the page's
// embedded fonts, or the page's own font (its chosen embedded one, else its library face). The
// editor closes when the source gives no font or the font cannot be read.
// The embedded font the font editor loaded, kept for the run.
document::FontBlob& font_editor_blob(Memory& memory);
// `loaded`, when given, is set to the embedded font read (none for a library face).
void load_font_source(Shell& shell, const document::Document& page, const text::FontLibrary& fonts,
                      document::FontBlob* loaded = nullptr);
// Save: the font built under its save name replaces embedded font `index` of `page` when there
// is one; a failed build changes nothing. With `loaded` (the font the editor read) it replaces
// only that font, so that after a page change the same position of another page stays as it
// was; `loaded` then follows the saved font. True when the page changed.
bool save_font(Shell& shell, document::Document& page, std::size_t index, std::string_view typed,
               document::FontBlob* loaded = nullptr);
// Save as New: the font built under its new name joins `page`'s embedded fonts and becomes the
// one text is typed in, and the editor edits it from the next frame. True when it was added.
bool save_font_as_new(Shell& shell, document::Document& page, std::string_view typed);

// ---- Styles -----------------------------------------------------------------------------------------

// The style editor's name is taken: not empty once trimmed, other than the style's previous name,
// and the name of one of the page's styles.
bool style_name_taken(std::string_view name, const std::optional<std::string>& previous,
                      std::span<const richtext::NamedStyle> styles);

}  // namespace ui
