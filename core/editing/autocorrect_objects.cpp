// Word statistics over page objects.
#include "editing/autocorrect.h"
#include "model/document_object.h"

namespace autocorrect {

void count_objects(const std::vector<document::Object>& objects, Stats& stats) {
    for (const document::Object& obj : objects) {
        if (const auto* f = obj.get_if<document::ParagraphText>()) {
            // A note area shows footnote or endnote bodies, which are not counted.
            if (!f->frame.note_area) count_richtext(f->content, stats);
        } else if (const auto* t = obj.get_if<document::TextObject>()) {
            count_richtext(t->content, stats);
        } else if (const auto* g = obj.get_if<document::Group>()) {
            count_objects(g->children, stats);
        } else if (const auto* table = obj.get_if<document::TableObject>()) {
            for (const auto& row : table->cells)
                for (const document::TableCell& cell : row) count_richtext(cell.content, stats);
        }
    }
}

}  // namespace autocorrect
