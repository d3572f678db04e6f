/*
 * Lists the notes with an editable text for each, shows the outlets' numbering settings, and
 * inserts new notes at the caret. An inserted note has two parts tied by its id: a marker run in
 * the page's text and a body in the shell's notes. The list edits a kept plain string, and a
 * change is turned back into a body that takes its look from the old body's first run. Inserting a
 * note, editing a text and changing a setting each empty the shell's note layout key.
 */
#include "ui/text/notes_window.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "editing/para_edit.h"
#include "ui/shell/pass.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace ui {

namespace {

// Also the outlet a note falls back to when the requested id belongs to no outlet.
constexpr std::uint32_t kFootnoteOutlet = 1;
constexpr std::uint32_t kEndnoteOutlet = 2;
// The text of a marker run: it gives the run that carries the note's id a character to hold
// without showing anything itself.
constexpr char32_t kZeroWidthSpace = U'\u200B';

// A run in the template's font, embedded face, size and colour, all else at its default.
richtext::RichText one_run(std::string text, const richtext::TextRun& look, std::optional<std::uint32_t> note) {
    richtext::TextRun run;
    run.text = std::move(text);
    run.font = look.font;
    run.embedded = look.embedded;
    run.size = look.size;
    run.color = look.color;
    // Holds the note's id for a marker in the page, and nothing for the note's own body.
    run.note = note;
    richtext::RichText rt;
    rt.paragraphs.push_back(richtext::Paragraph{richtext::ParagraphStyle{}, {std::move(run)}, std::nullopt});
    return rt;
}

template <class E>
const char* caption_of(E value, std::span<const char* const> captions) {
    // A value past the captions shows the first one: 7 among the six number formats reads "1 2 3".
    // The value itself stays as it is until an entry is chosen. `captions` must not be empty.
    const auto i = std::size_t(value);
    return i < captions.size() ? captions[i] : captions[0];
}

// A combo over the captions; true when an entry was chosen (also the current one).
template <class E>
bool choice(const char* id, float width, E& value, std::span<const char* const> captions) {
    bool chosen = false;
    ImGui::SetNextItemWidth(width);
    if (ImGui::BeginCombo(id, caption_of(value, captions))) {
        for (std::size_t i = 0; i < captions.size(); ++i)
            if (ImGui::Selectable(captions[i], std::size_t(value) == i)) {
                value = E(i);
                chosen = true;
            }
        ImGui::EndCombo();
    }
    return chosen;
}

// The widget ids here are the same for every outlet, so the caller must push an id of its own
// around each call. `changed` is only ever set, never reset, which lets one flag gather the edits
// of all outlets.
void outlet_rows(notes::NoteOutlet& o, bool& changed) {
    notes::NumberingPolicy& n = o.numbering;
    const float gap = 8;
    ImGui::Dummy({0, 4});
    bold_text(o.name.c_str());
    ImGui::Dummy({0, 2});
    // `|=` evaluates the widget even when `changed` is already true; a short-circuiting `||` would
    // leave it undrawn after an earlier edit.
    labeled("Format", [&] { changed |= choice("##outlet_fmt", 70, n.format, kNumberFormatCaptions); });
    ImGui::SameLine(0, gap);
    labeled("Restart", [&] { changed |= choice("##outlet_restart", 100, n.restart, kNumberRestartCaptions); });
    ImGui::SameLine(0, gap);
    labeled("Start at", [&] {
        // The field works on a double copy, and the stored number is written only when the user
        // changes it.
        double start = n.start;
        if (drag_value("##outlet_start", start, {1, 9999, 1, "%.0f", 60})) {
            n.start = start_from_field(start);
            changed = true;
        }
    });
    ImGui::Dummy({0, 4});
    labeled("Prefix", [&] {
        ImGui::SetNextItemWidth(44);
        changed |= ImGui::InputText("##outlet_prefix", &n.prefix);
    });
    ImGui::SameLine(0, gap);
    labeled("Suffix", [&] {
        ImGui::SetNextItemWidth(44);
        changed |= ImGui::InputText("##outlet_suffix", &n.suffix);
    });
    ImGui::SameLine(0, gap);
    labeled("Marker size", [&] {
        // Stored as a fraction and shown as a percentage: 0.75 appears as 75, and an edit to 80 is
        // stored as 0.8.
        double shown = o.marker_size * 100;
        if (drag_value("##outlet_size", shown, {30, 100, 1, "%.0f %%", 60})) {
            o.marker_size = marker_size_from_field(shown);
            changed = true;
        }
        hover_text("Of the text size");
    });
    ImGui::SameLine(0, gap);
    labeled("Raise", [&] {
        double shown = o.marker_raise * 100;
        if (drag_value("##outlet_raise", shown, {0, 60, 1, "%.0f %%", 60})) {
            o.marker_raise = marker_raise_from_field(shown);
            changed = true;
        }
        hover_text("Above the baseline (of the text size)");
    });
    ImGui::Dummy({0, 4});
    ImGui::Separator();
}

// Whether the text reads as `s`, as plain_text() gives it, without making that string.
bool reads_as(const richtext::RichText& rt, std::string_view s) {
    // The position in `s` matched so far. With paragraphs "ab" and "c" against "ab\nc" it goes 2,
    // 3, 4 and ends at the size; against "ab\ncd" it stops at 4 of 5, so the texts differ.
    std::size_t at = 0;
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        if (i > 0 && (at >= s.size() || s[at++] != '\n')) return false;
        for (const richtext::TextRun& r : rt.paragraphs[i].runs) {
            // `at` never passes the end of `s`, as each step before it matched, so `substr` can't
            // throw. Near the end it returns a shorter piece, which then compares unequal.
            if (s.substr(at, r.text.size()) != r.text) return false;
            at += r.text.size();
        }
    }
    return at == s.size();
}

}  // namespace

std::string& note_text(NoteTexts& kept, std::uint32_t id, const richtext::RichText& body) {
    // A new entry starts empty and is filled from the body below; an existing one is reused, so an
    // unchanged note needs no new string on each pass.
    auto [it, added] = kept.texts.try_emplace(id);
    // Whoever changed the body (an edit here, an undo, a file opened), the field shows it as it is.
    if (added || !reads_as(body, it->second)) it->second = body.plain_text();
    return it->second;
}

// The window passes the result's data() to a "%s" format, so every result must be a
// null-terminated literal.
std::string_view note_kind(std::uint32_t outlet) { return outlet == kEndnoteOutlet ? "endnote" : "footnote"; }

richtext::RichText rewritten_note(const richtext::RichText& body, std::string text) {
    // Only the first paragraph's first run counts; when that paragraph has no runs the defaults
    // apply, even if a later one has some.
    const richtext::TextRun* first =
        !body.paragraphs.empty() && !body.paragraphs.front().runs.empty() ? &body.paragraphs.front().runs.front() : nullptr;
    if (!first) return richtext::RichText::plain(std::move(text), 0, 12, color::Hsva::from_srgb(0, 0, 0));
    return richtext::RichText::plain(std::move(text), first->font, first->size, first->color);
}

std::uint32_t start_from_field(double shown) {
    // NaN would pass through the clamp and has no defined rounding, so a value that isn't finite
    // becomes 1 first. Otherwise 0.2 gives 1, 12.6 gives 13 and 20000 gives 9999.
    return std::uint32_t(std::lround(std::clamp(std::isfinite(shown) ? shown : 1.0, 1.0, 9999.0)));
}
// Rounds to whole percent before limiting: 75.4 is stored as 0.75 and 12 as 0.3.
double marker_size_from_field(double percent) { return std::clamp(std::round(percent), 30.0, 100.0) / 100; }
// Zero is allowed and leaves the marker on the baseline; 72 is limited to 0.6.
double marker_raise_from_field(double percent) { return std::clamp(std::round(percent), 0.0, 60.0) / 100; }

void note_outlet_settings(std::span<notes::NoteOutlet> outlets, bool& changed) {
    for (std::size_t i = 0; i < outlets.size(); ++i) {
        ImGui::PushID(int(i));
        outlet_rows(outlets[i], changed);
        ImGui::PopID();
    }
}

void insert_note_at_caret(document::Document& page, Shell& shell, std::uint32_t outlet) {
    // Checked before anything is touched, so a refused call leaves the notes and the id counter as
    // they were.
    if (!para_edit::is_editing_paragraph(page) || page.edit_cell) return;
    const bool known = std::any_of(shell.outlets.begin(), shell.outlets.end(),
                                   [&](const notes::NoteOutlet& o) { return o.id == outlet; });
    const std::uint32_t id = shell.next_note_id++;
    richtext::TextRun look;
    if (const richtext::TextRun* caret = para_edit::caret_run(page)) {
        look.font = caret->font;
        look.embedded = caret->embedded;
        look.size = caret->size;
        look.color = caret->color;
    } else {
        // Without a run at the caret the page's current font and size are used, and the embedded
        // face stays at its default.
        look.font = page.current_font;
        look.size = page.current_text_size;
        look.color = color::Hsva::from_srgb(0, 0, 0);
    }
    // The body gets a run even though its text is empty: that run carries the look which
    // rewritten_note() reads when the user first types into the note.
    shell.notes[id] = notes::Note{one_run({}, look, std::nullopt), known ? outlet : kFootnoteOutlet};
    std::string marker;
    utf8::append(marker, kZeroWidthSpace);
    para_edit::insert_richtext(page, one_run(std::move(marker), look, id));
    shell.note_layout_key.clear();
}

void notes_window(Pass& pass) {
    Shell& shell = pass.shell;
    bool changed = false;
    if (shell.notes.empty())
        ImGui::TextDisabled("No notes yet. Insert a footnote/endnote from the Text menu while editing.");
    if (!shell.notes.empty()) {
        // The height of one list row: the title line, a field of two text lines with its padding,
        // and the spacing around the separator. The clipper places rows by this number, so it must
        // change along with the widgets drawn below. With 13-pixel lines, 3 of padding and 4 of
        // spacing it is 61: five notes take 309 pixels, six reach the limit of 360.
        const float row = ImGui::GetTextLineHeightWithSpacing() + ImGui::GetTextLineHeight() * 2 +
                          ImGui::GetStyle().FramePadding.y * 2 + ImGui::GetStyle().ItemSpacing.y * 3;
        ImGui::BeginChild("##note_list", ImVec2(0, std::min(360.0f, row * float(shell.notes.size()) + 4)));
        ImGuiListClipper clipper;
        clipper.Begin(int(shell.notes.size()), row);
        auto it = shell.notes.begin();
        int at = 0;
        while (clipper.Step()) {
            // The clipper hands out ranges of row numbers, while the notes are reached by
            // iterator. `at` is the row `it` stands on, so going from row 0 to a range starting at
            // 8 advances it by 8.
            std::advance(it, clipper.DisplayStart - at);
            at = clipper.DisplayStart;
            for (; at < clipper.DisplayEnd; ++at, ++it) {
                auto& [id, note] = *it;
                // The note's id rather than its row, so a field keeps its state when notes before
                // it come or go.
                ImGui::PushID(int(id));
                ImGui::Text("Note %u (%s)", id, note_kind(note.outlet).data());
                // A reference into the cache: the field below edits the kept string in place.
                std::string& text = note_text(pass.caches.note_texts, id, note.content);
                if (ImGui::InputTextMultiline("##note_text", &text, {300, ImGui::GetTextLineHeight() * 2 +
                                                                          ImGui::GetStyle().FramePadding.y * 2})) {
                    // `text` is copied, not moved, so the cache still holds what the new body
                    // reads as and the next pass leaves the field alone.
                    note.content = rewritten_note(note.content, text);
                    changed = true;
                }
                ImGui::Separator();
                ImGui::PopID();
            }
        }
        ImGui::EndChild();
    }
    // Stands outside the check for notes, so the outlets can be set up before the first note
    // exists.
    if (ImGui::CollapsingHeader("Numbering & Markers")) note_outlet_settings(shell.outlets, changed);
    // One place serves both the note texts and the outlet settings, since both report through
    // `changed`.
    if (changed) shell.note_layout_key.clear();
    // Texts of notes gone from the list are let go.
    if (pass.caches.note_texts.texts.size() > shell.notes.size())
        std::erase_if(pass.caches.note_texts.texts, [&](const auto& kv) { return !shell.notes.contains(kv.first); });
}

}  // namespace ui
