// Align and Distribute: the selected objects lined up along an edge or centre of their common
// bounds, or their centres spaced evenly. Selection entries that name no object are skipped;
// objects that need no move are left untouched.
#pragma once

#include <cstdint>

namespace document {
struct Document;
}  // namespace document

namespace align {

// Kind 0 left, 1 horizontal centre, 2 right, 3 top, 4 vertical middle, 5 bottom, against the
// union of the selected boxes; nothing with fewer than two objects.
void align(document::Document& page, std::uint8_t kind);
// Axis 0 horizontal, 1 vertical: the first and last centres stay, the others move to even steps
// between them (in order of their centres); nothing with fewer than three objects.
void distribute(document::Document& page, std::uint8_t axis);

}  // namespace align
