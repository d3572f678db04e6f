// Find over the pages of the document.
#include "model/document.h"
#include "editing/find.h"

namespace find {

// Flattens the pages into a list of pointers to their texts, rebuilt on each call in the same
// order, so that match and cursor offsets agree while the pages stay unchanged.
std::vector<Unit> text_units(std::span<const document::Document* const> pages) {
    std::vector<Unit> units;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // A null page still uses up its index, so later units keep their real page number.
        if (!pages[p]) continue;
        const auto& objects = pages[p]->objects;
        for (std::size_t o = 0; o < objects.size(); ++o) {
            if (const auto* f = objects[o].get_if<document::ParagraphText>())
                units.push_back({p, o, &f->content});
            else if (const auto* t = objects[o].get_if<document::TextObject>())
                units.push_back({p, o, &t->content});
        }
    }
    return units;
}

std::vector<Match> all_matches(std::span<const document::Document* const> pages, std::string_view query,
                               bool match_case) {
    return matches_in(text_units(pages), query, match_case);
}

void all_matches(std::span<const document::Document* const> pages, std::string_view query, bool match_case,
                 std::vector<Match>& out) {
    // Matches hold indices, not pointers, so the temporary unit list may end with this call.
    matches_in(text_units(pages), query, match_case, out);
}

std::size_t cursor_global(std::span<const document::Document* const> pages, std::size_t page,
                          std::size_t object, std::size_t offset) {
    // After a first unit of 5 characters, offset 2 in the second gives 5 + 1 + 2 = 8.
    return global_offset(text_units(pages), page, object, offset);
}

}  // namespace find
