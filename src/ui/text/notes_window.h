// The Notes window (every footnote and endnote with its text, and each outlet's numbering and
// markers) and the insertion of a note at the caret of the edited paragraph frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "flow/notes.h"
#include "model/document.h"
#include "ui/shell/shell.h"
#include "ui/text/text_window_caches.h"

namespace ui {

// "endnote" for outlet 2, "footnote" for any other.
std::string_view note_kind(std::uint32_t outlet);

// The body a note's edited text becomes: one paragraph and one run holding the text, line
// breaks included, in the font, size and colour of the body's first run (font 0, 12 pt and black
// without one); every other formatting is dropped.
// The plain text of note `id` as its field edits it, kept in `kept` while the body reads the same
// (compared without allocating) and made again when anything else changed the body.
std::string& note_text(NoteTexts& kept, std::uint32_t id, const richtext::RichText& body);

richtext::RichText rewritten_note(const richtext::RichText& body, std::string text);

// The captions of the numbering formats and restarts, in value order.
inline constexpr const char* kNumberFormatCaptions[] = {"1 2 3",    "a b c",    "A B C",
                                                        "i ii iii", "I II III", "* \u2020 \u2021"};
inline constexpr const char* kNumberRestartCaptions[] = {"Continuous", "Each page", "Each section"};

// What the number fields store for a value the user set: "Start at" 1 to 9999; "Marker size"
// 30 to 100 % and "Raise" 0 to 60 % as fractions of the text size (75 % is 0.75).
std::uint32_t start_from_field(double shown);
double marker_size_from_field(double percent);
double marker_raise_from_field(double percent);

// The section "Numbering & Markers": sets `changed` when any outlet field was edited.
void note_outlet_settings(std::span<notes::NoteOutlet> outlets, bool& changed);

// Puts a new note's marker at the caret of the paragraph frame being edited (a selection is
// replaced) and an empty body in the caret's font, size and colour into the notes. Point text,
// table cells and pages with nothing edited get none, and no id is used. An outlet id that no
// outlet has gives outlet 1.
void insert_note_at_caret(document::Document& page, Shell& shell, std::uint32_t outlet);

}  // namespace ui
