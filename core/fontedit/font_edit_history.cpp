/*
 * Keeps undo and redo stacks of saved states, each holding what one edit is about to replace. A
 * record call has to come before its edit, since record_kern copies the kerning as it stands at
 * that moment. Undo and redo both run a step through apply, which trades the saved state with the
 * font's current one, and put the inverse it returns on the opposite stack.
 */
#include "fontedit/font_edit.h"

namespace font_edit {

namespace {

// Puts the held state into the font and gives the change that puts back what was there; a nudge
// comes back as a plain glyph change, so undoing and redoing never merges with later nudges.
FeChange apply(FeChange change, EditableFont& font) {
    if (auto* k = std::get_if<FeChange::Kerning>(&change.change)) {
        std::swap(k->kerning, font.kerning);
        return change;
    }
    char32_t c = 0;
    std::optional<EditGlyph> state;
    if (auto* g = std::get_if<FeChange::Glyph>(&change.change)) c = g->character, state = std::move(g->state);
    else if (auto* n = std::get_if<FeChange::Nudge>(&change.change)) c = n->character, state = std::move(n->state);
    std::optional<EditGlyph> taken;
    if (auto it = font.glyphs.find(c); it != font.glyphs.end()) {
        taken = std::move(it->second);
        font.glyphs.erase(it);
    }
    // With no saved state the character had no glyph before the edit, so the erase above is the
    // whole step.
    if (state) font.glyphs.emplace(c, std::move(*state));
    return FeChange{FeChange::Glyph{c, std::move(taken)}};
}

}  // namespace

void FontEditHistory::push(FeChange change) {
    undo_steps.push_back(std::move(change));
    if (undo_steps.size() > kMaxUndo) undo_steps.pop_front();
    redo_steps.clear();
}

void FontEditHistory::record_glyph_pre(char32_t character, std::optional<EditGlyph> state) {
    push(FeChange{FeChange::Glyph{character, std::move(state)}});
}

void FontEditHistory::record_nudge_pre(char32_t character, std::optional<EditGlyph> state) {
    if (!undo_steps.empty())
        if (const auto* n = std::get_if<FeChange::Nudge>(&undo_steps.back().change); n && n->character == character) {
            // The step on top already holds the glyph from before the run, so this state is
            // dropped. Redo still goes, because the font is about to change.
            redo_steps.clear();
            return;
        }
    push(FeChange{FeChange::Nudge{character, std::move(state)}});
}

void FontEditHistory::record_kern(const EditableFont& font) { push(FeChange{FeChange::Kerning{font.kerning}}); }

bool FontEditHistory::undo(EditableFont& font) {
    if (undo_steps.empty()) return false;
    FeChange change = std::move(undo_steps.back());
    undo_steps.pop_back();
    redo_steps.push_back(apply(std::move(change), font));
    return true;
}

bool FontEditHistory::redo(EditableFont& font) {
    if (redo_steps.empty()) return false;
    FeChange change = std::move(redo_steps.back());
    redo_steps.pop_back();
    // Goes past push, which would clear the redo steps still waiting. The size limit holds, as
    // this step came off the undo stack earlier.
    undo_steps.push_back(apply(std::move(change), font));
    return true;
}

void FontEditHistory::clear() {
    undo_steps.clear();
    redo_steps.clear();
}

}  // namespace font_edit
