// Autocorrect of typed text (curly quotes, dashes, automatic lists, sentence capitals) and the
// word statistics of the word-count window.
//
// Correction is split into a test and a rewrite so that the caller can record the typed text as
// one undo step before the correction becomes the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "text/richtext.h"

namespace document {
struct Object;
}

namespace autocorrect {

struct Options {
    bool quotes = true;    // straight quotes to curly quotes
    bool dashes = true;    // "--" and "---" before a space to en and em dash
    bool lists = true;     // a list marker at the start of a paragraph to a list
    bool capitals = true;  // a capital at the start of a paragraph or sentence

    // The stored form: bits 1 quotes, 2 dashes, 4 lists, 8 capitals.
    static constexpr std::uint32_t kDefaultBits = 15;
    static Options from_bits(std::uint32_t bits) noexcept;
    std::uint32_t bits() const noexcept;

    friend bool operator==(const Options&, const Options&) = default;
};

// The quick test on the typed text alone: one character that some switched-on rule concerns.
// Ordinary typing never gets past it to assemble a paragraph's text.
bool may_fire(std::string_view typed, const Options& opts);

// Whether after_insert would rewrite anything for the text just typed before `pos`. Hyphens split
// over two runs still answer true although the rewrite then leaves them alone.
// `at`, when given, is where `pos` lies (as an insert just reported it), so that a long text is
// not walked to find it.
bool would_correct(const richtext::RichText& rt, std::size_t pos, std::string_view typed,
                   const Options& opts, std::optional<richtext::ParaPos> at = std::nullopt);

// Applies the correction for the text just typed before flat position `pos`; returns the caret
// position after it (`pos` when nothing changed).
std::size_t after_insert(richtext::RichText& rt, std::size_t pos, std::string_view typed,
                         const Options& opts);

// Whether a quote typed after `previous` (none at the start of a paragraph) opens.
bool opens_after(std::optional<char32_t> previous) noexcept;

// Replaces the characters [start, end) of paragraph `para` by `replacement` when one run holds
// the whole range; the new text takes that run's formatting. False, and nothing changed, when the
// range crosses a run boundary, lies beyond the paragraph or `para` names no paragraph.
bool replace_in_run(std::vector<richtext::Paragraph>& paragraphs, std::size_t para, std::size_t start,
                    std::size_t end, std::string_view replacement);

// ---- Word statistics ----------------------------------------------------------------------

// White space is the Unicode White_Space property (no-break space and line separator included).
struct Stats {
    std::uint64_t words = 0;            // maximal runs of characters that are not white space
    std::uint64_t chars = 0;            // characters, plus one per paragraph break
    std::uint64_t chars_no_spaces = 0;  // characters that are not white space
    std::uint64_t text_paragraphs = 0;  // paragraphs holding something besides white space

    // Adds one paragraph's text, without its paragraph break.
    void add_text(std::string_view text);

    friend bool operator==(const Stats&, const Stats&) = default;
};

// Adds one rich text: every paragraph (hidden runs included) and its paragraph breaks.
void count_richtext(const richtext::RichText& rt, Stats& stats);

// Adds the text of the objects in list order: paragraph frames (not note areas, which show note
// bodies), point text and text on a path, the children of groups at any depth and every cell of
// a table (covered cells included).
void count_objects(const std::vector<document::Object>& objects, Stats& stats);

// The Unicode properties the rules use (root data, independent of the user's locale).
bool is_white_space(char32_t c) noexcept;

}  // namespace autocorrect
