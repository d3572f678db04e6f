// Find: every match of a query in the text of the document's pages.
//
// Offsets count characters (Unicode scalar values), never bytes, so that an offset within a text
// equals its flat text position. Without match case, two characters match when their full
// lower-case mappings under the root locale are the same sequence; each character is compared on
// its own, so offsets always refer to the searched text itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text/richtext.h"

namespace document {
struct Document;
}

namespace find {

struct Match {
    std::size_t page = 0;
    std::size_t object = 0;
    std::size_t start = 0;   // first matched character within the unit text
    std::size_t end = 0;     // just after the last matched character
    std::size_t global = 0;  // global offset of `start`

    friend bool operator==(const Match&, const Match&) = default;
};

// A searched text: a top-level paragraph frame or point text of a page. The unit text is the
// rich text's plain text (paragraphs joined by one line feed).
struct Unit {
    std::size_t page = 0;
    std::size_t object = 0;
    const richtext::RichText* text = nullptr;
};

// A query prepared once for many texts: split into characters and, without match case, mapped to
// lower case once.
class Matcher {
public:
    Matcher(std::string_view query, bool match_case);

    // Number of query characters; an empty query matches nothing.
    std::size_t size() const noexcept { return query_.size(); }

    // Appends the start of every match in the plain text of `rt`, leftmost first and never
    // overlapping; returns the plain text's length in characters.
    std::size_t scan(const richtext::RichText& rt, std::vector<std::size_t>& starts) const;
    // The same over a plain UTF-8 text.
    std::size_t scan(std::string_view text, std::vector<std::size_t>& starts) const;

private:
    std::size_t search(std::size_t len, std::vector<std::size_t>& starts) const;

    bool match_case_;
    std::vector<std::uint32_t> query_;         // keys of the query characters
    // Keys of the text being scanned, reused from text to text; a Matcher is therefore used by
    // one thread at a time.
    mutable std::vector<std::uint32_t> text_;
};

// Matches over the units in order, with global offsets: the unit texts laid end to end with one
// separator position after each.
std::vector<Match> matches_in(std::span<const Unit> units, std::string_view query, bool match_case);
// The same into a list the caller keeps from call to call (it is cleared first), so that a
// search repeated every frame does not allocate and fault in a fresh list each time.
void matches_in(std::span<const Unit> units, std::string_view query, bool match_case, std::vector<Match>& out);

// The global offset of an offset in the unit (page, object); 0 when no unit is that object. The
// offset is added as given.
std::size_t global_offset(std::span<const Unit> units, std::size_t page, std::size_t object,
                          std::size_t offset);

// ---- Over the document's pages ------------------------------------------------------------
// Only paragraph frames (body frames included) and point text standing directly in a page's
// object list are searched: not grouped objects, table cells or master pages.

std::vector<Unit> text_units(std::span<const document::Document* const> pages);
std::vector<Match> all_matches(std::span<const document::Document* const> pages, std::string_view query,
                               bool match_case);
void all_matches(std::span<const document::Document* const> pages, std::string_view query, bool match_case,
                 std::vector<Match>& out);
// 0 when (page, object) is not a text unit.
std::size_t cursor_global(std::span<const document::Document* const> pages, std::size_t page,
                          std::size_t object, std::size_t offset);

}  // namespace find
