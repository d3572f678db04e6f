// Every rich text an object holds, with the revision it carries, for readers that keep what
// they found in a text under its revision.
#pragma once

#include <cstdint>

#include "model/document_object.h"

namespace document {

// Calls `f(revision, content)` for each text of `obj` in reading order: a frame's (note areas
// aside), a table's cells row by row, a group's members in turn. Object::rich_contents lists
// the same texts.
template <class F>
void for_each_rich_text(const Object& obj, F&& f) {
    if (const auto* frame = obj.get_if<ParagraphText>()) {
        if (!frame->frame.note_area) f(frame->revision, frame->content);
    } else if (const auto* t = obj.get_if<TableObject>()) {
        for (const auto& row : t->cells)
            for (const TableCell& c : row) f(c.revision, c.content);
    } else if (const auto* g = obj.get_if<Group>()) {
        for (const Object& c : g->children) for_each_rich_text(c, f);
    }
}

}  // namespace document
