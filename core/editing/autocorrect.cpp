/*
 * Corrects rich text as it is typed: straight quotes become curly, rows of hyphens become dashes,
 * a marker at the start of a paragraph becomes a list, and a sentence gets its capital. The typed
 * character must already be in the text, just before the given position. may_fire judges by the
 * character and the options alone, would_correct also reads the text before the caret, and
 * after_insert makes the change and returns the new caret position. The last two share
 * locate_typed and choose_rule, so a change to either affects both. The rest counts characters,
 * words and paragraphs with text.
 */
#include "editing/autocorrect.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <string>

#include "editing/para_edit.h"
#include "base/utf8.h"

namespace autocorrect {

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kHyphen = U'-';
constexpr char32_t kDoubleQuote = U'"';
constexpr char32_t kSingleQuote = U'\'';

bool is_ascii_letter(char32_t c) noexcept { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool is_letter(char32_t c) noexcept {
    // U+00AA is the first letter beyond ASCII, so anything lower is settled without asking ICU.
    return is_ascii_letter(c) || (c >= 0xAA && u_isUAlphabetic(static_cast<UChar32>(c)));
}

bool is_lower_letter(char32_t c) noexcept {
    return (c >= U'a' && c <= U'z') || (c >= 0xAA && u_isULowercase(static_cast<UChar32>(c)));
}

// The full upper-case mapping of one character under the root locale, when it is exactly one
// character (ß, whose capital is "SS", gives none).
std::optional<char32_t> single_upper(char32_t c) {
    // ASCII characters without a capital come back unchanged rather than as none.
    if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 0x20 : c;
    UChar src[2];
    int32_t n = 0;
    UBool bad = false;
    // A character above U+FFFF takes two UTF-16 units, hence the room for two.
    U16_APPEND(src, n, 2, static_cast<UChar32>(c), bad);
    if (bad) return std::nullopt;
    UChar dst[8];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t m = u_strToUpper(dst, 8, src, n, "", &err);
    if (U_FAILURE(err) || m <= 0 || m > 8) return std::nullopt;
    int32_t i = 0;
    UChar32 out = 0;
    U16_NEXT(dst, i, m, out);
    // U16_NEXT has read one whole character, surrogate pair included; units left over mean the
    // capital is longer than that. For "SS" i is 1 and m is 2.
    if (i != m) return std::nullopt;
    return static_cast<char32_t>(out);
}

// The first n characters of a paragraph (its runs concatenated): every rule
// looks only at what stands before the caret.
std::u32string para_chars(const richtext::Paragraph& p, std::size_t n) {
    std::u32string s;
    for (const richtext::TextRun& r : p.runs)
        for (char32_t c : utf8::chars(r.text)) {
            // A paragraph shorter than n gives fewer characters, so the caller has to check the
            // size.
            if (s.size() == n) return s;
            s.push_back(c);
        }
    return s;
}

// All offsets count characters, not bytes. k is at least 1, s holds exactly k characters and ends
// with c, and start + k is the position asked about.
struct Site {
    std::size_t para;
    std::size_t k;      // offset just after the typed character
    std::size_t start;  // flat position of the paragraph's start
    std::u32string s;  // the paragraph's characters up to k
    char32_t c;
};

// Steps 1 to 3 shared by the test and the correction: the typed character standing right before
// the position, with its paragraph's text.
std::optional<Site> locate_typed(const richtext::RichText& rt, std::size_t pos, std::string_view typed,
                                 std::optional<richtext::ParaPos> known = std::nullopt) {
    if (typed.empty() || utf8::len(typed) != 1) return std::nullopt;
    const char32_t c = utf8::decode(typed, 0).cp;
    // A known place saves the search but is used only when it lies within the text. Its offset may
    // not exceed pos either, or the subtraction that gives the paragraph's start would wrap.
    const bool fits = known && known->para < rt.paragraphs.size() && known->offset <= pos &&
                      known->offset <= rt.paragraphs[known->para].char_len();
    const richtext::Located loc = fits ? richtext::Located{*known, true} : richtext::locate_checked(rt, pos);
    const richtext::ParaPos at = loc.at;
    if (!loc.inside || at.offset == 0 || at.para >= rt.paragraphs.size()) return std::nullopt;
    std::u32string s = para_chars(rt.paragraphs[at.para], at.offset);
    // If another character stands before the position, the position does not belong to this
    // keystroke and nothing is corrected.
    if (at.offset > s.size() || s[at.offset - 1] != c) return std::nullopt;
    return Site{at.para, at.offset, pos - at.offset, std::move(s), c};
}

enum class Rule { Quote, Space, Capital };

Rule choose_rule(char32_t c, const Options& o) {
    if (c == kSpace) return Rule::Space;
    // With quotes switched off, a quote falls through to the capital rule, which ignores it
    // because it is no lower-case letter.
    if (o.quotes && (c == kDoubleQuote || c == kSingleQuote)) return Rule::Quote;
    return Rule::Capital;
}

std::optional<richtext::ListKind> list_marker(const std::u32string& s, std::size_t j) {
    // The marker must be everything before the typed space: "1." starts a list, "2." and "a -" do
    // not.
    const std::u32string_view before(s.data(), j);
    if (before == U"\u2022" || before == U"*" || before == U"-") return richtext::ListKind::Bullet;
    if (before == U"1." || before == U"1)") return richtext::ListKind::Numbered;
    return std::nullopt;
}

// Where the hyphens to replace start and which dash replaces them; none when the rule does not
// apply or the hyphens are part of a longer row (four or more are left alone).
struct DashSite {
    std::size_t first;
    char32_t dash;
};

std::optional<DashSite> dash_site(const std::u32string& s, std::size_t j) {
    // j is the index of the typed space, so the hyphens must end right before it.
    if (j <= 1 || s[j - 1] != kHyphen || s[j - 2] != kHyphen) return std::nullopt;
    DashSite d;
    // With only two characters before the space, s[j - 3] would be out of range, so this case
    // comes first. "a--" gives an en dash from 1, "---" an em dash from 0.
    if (j == 2) d = {0, U'\u2013'};
    else if (s[j - 3] == kHyphen) d = {j - 3, U'\u2014'};
    else d = {j - 2, U'\u2013'};
    // For "----" the em dash case picks first = 1, and the hyphen at 0 rejects it here.
    if (d.first > 0 && s[d.first - 1] == kHyphen) return std::nullopt;
    return d;
}

// The capital that replaces the typed character, when the capital rule applies.
std::optional<char32_t> capital_for(const std::u32string& s, std::size_t j, char32_t c) {
    if (!is_lower_letter(c)) return std::nullopt;
    std::size_t v = j;
    while (v > 0 && s[v - 1] == kSpace) --v;
    // A sentence mark counts only with at least one space after it. In "Hi. a" j is 4 and v stops
    // at 3, just after the full stop, so the letter is raised; in "e.g" v equals j and it is not.
    // Spaces alone at the start of a paragraph give v = 0 and no capital.
    const bool sentence_start =
        j == 0 || (v < j && v > 0 && (s[v - 1] == U'.' || s[v - 1] == U'!' || s[v - 1] == U'?'));
    if (!sentence_start) return std::nullopt;
    return single_upper(c);
}

}  // namespace

Options Options::from_bits(std::uint32_t bits) noexcept {
    // The braces fill the fields by position, so their order must match the values used in bits().
    // Bits above 8 are dropped.
    return {(bits & 1u) != 0, (bits & 2u) != 0, (bits & 4u) != 0, (bits & 8u) != 0};
}

std::uint32_t Options::bits() const noexcept {
    return (quotes ? 1u : 0u) | (dashes ? 2u : 0u) | (lists ? 4u : 0u) | (capitals ? 8u : 0u);
}

bool may_fire(std::string_view typed, const Options& opts) {
    if (typed.empty() || utf8::len(typed) != 1) return false;
    const char32_t c = utf8::decode(typed, 0).cp;
    if (opts.quotes && (c == kDoubleQuote || c == kSingleQuote)) return true;
    if (c == kSpace) return opts.dashes || opts.lists;
    // Capitals pass here too, although capital_for turns them down later: true only means that a
    // closer look is worthwhile.
    if (opts.capitals && is_letter(c)) return true;
    return false;
}

bool opens_after(std::optional<char32_t> previous) noexcept {
    if (!previous) return true;
    const char32_t c = *previous;
    if (is_white_space(c)) return true;
    switch (c) {
        // Opening brackets, dashes and opening quotes let a quote open, so a single quote right
        // after a double one opens too. After a letter it closes, which gives "don't" its
        // apostrophe.
        case U'(': case U'[': case U'{': case U'-': case U'/':
        case U'\u00AB': case U'\u2013': case U'\u2014': case U'\u2018': case U'\u201C':
            return true;
        default:
            return false;
    }
}

bool replace_in_run(std::vector<richtext::Paragraph>& paragraphs, std::size_t para, std::size_t start,
                    std::size_t end, std::string_view replacement) {
    // start and end are character offsets in the paragraph. The range must lie within one run,
    // whose formatting the replacement takes on; otherwise the result is false and the text is
    // untouched.
    if (para >= paragraphs.size() || start > end) return false;
    std::size_t run_start = 0;
    for (richtext::TextRun& r : paragraphs[para].runs) {
        const std::size_t run_end = run_start + r.char_len();
        if (run_end >= end && run_start <= start) {
            // Run texts are UTF-8, so character offsets within the run must become byte offsets
            // before the replacement.
            const std::size_t a = utf8::byte_offset(r.text, start - run_start);
            const std::size_t e = utf8::byte_offset(r.text, end - run_start);
            r.text.replace(a, e - a, replacement);
            return true;
        }
        run_start = run_end;
    }
    return false;
}

bool would_correct(const richtext::RichText& rt, std::size_t pos, std::string_view typed,
                   const Options& opts, std::optional<richtext::ParaPos> at) {
    if (!may_fire(typed, opts)) return false;
    const std::optional<Site> site = locate_typed(rt, pos, typed, at);
    if (!site) return false;
    const std::size_t j = site->k - 1;
    switch (choose_rule(site->c, opts)) {
        case Rule::Quote:
            // A straight quote becomes either an opening or a closing one, so finding it is
            // enough.
            return true;
        case Rule::Space:
            if (opts.lists && list_marker(site->s, j)) return true;
            return opts.dashes && dash_site(site->s, j).has_value();
        case Rule::Capital:
            return opts.capitals && capital_for(site->s, j, site->c).has_value();
    }
    return false;
}

std::size_t after_insert(richtext::RichText& rt, std::size_t pos, std::string_view typed,
                         const Options& opts) {
    const std::optional<Site> site = locate_typed(rt, pos, typed);
    if (!site) return pos;
    const std::size_t i = site->para;
    const std::size_t k = site->k;
    const std::size_t j = k - 1;
    // This is the site's own copy of the text, so it stays valid while the paragraph is edited
    // below.
    const std::u32string& s = site->s;
    switch (choose_rule(site->c, opts)) {
        case Rule::Quote: {
            const std::optional<char32_t> prev = j > 0 ? std::optional<char32_t>(s[j - 1]) : std::nullopt;
            const bool open = opens_after(prev);
            const char32_t q = site->c == kDoubleQuote ? (open ? U'\u201C' : U'\u201D')
                                                       : (open ? U'\u2018' : U'\u2019');
            // One character replaces one character, so the caret stays where it is.
            replace_in_run(rt.paragraphs, i, j, k, utf8::encode(q));
            return pos;
        }
        case Rule::Space: {
            if (opts.lists) {
                if (const auto kind = list_marker(s, j)) {
                    // Takes out the marker together with the typed space, which puts the caret at
                    // the paragraph's start.
                    para_edit::remove_range(rt, site->start, site->start + k);
                    rt.paragraphs[i].style.list = *kind;
                    return site->start;
                }
            }
            if (opts.dashes) {
                if (const auto d = dash_site(s, j)) {
                    // The caret lands after the dash and the typed space. For "a-- " in the first
                    // paragraph, first is 1 and the caret moves from 4 to 3. Hyphens split between
                    // two runs are not replaced, and the caret stays.
                    if (replace_in_run(rt.paragraphs, i, d->first, j, utf8::encode(d->dash)))
                        return site->start + d->first + 2;
                }
            }
            return pos;
        }
        case Rule::Capital: {
            if (!opts.capitals) return pos;
            if (const auto cap = capital_for(s, j, site->c))
                replace_in_run(rt.paragraphs, i, j, k, utf8::encode(*cap));
            return pos;
        }
    }
    return pos;
}

// ---- Word statistics ----------------------------------------------------------------------

bool is_white_space(char32_t c) noexcept {
    if (c < 0x80) return c == U' ' || (c >= 0x09 && c <= 0x0D);
    // Beyond ASCII the Unicode property decides, so a no-break space separates words as well.
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

namespace {

// Counts one paragraph's characters run after run, carrying the word state across run
// boundaries, so no concatenated copy of the paragraph is built.
struct ParaCounter {
    std::uint64_t chars = 0;
    std::uint64_t non_space = 0;
    std::uint64_t words = 0;
    // Kept between calls to feed, so "he" and "llo" in neighbouring runs make one word.
    bool in_word = false;

    void feed(std::string_view text) {
        // Read as unsigned, since bytes of 0x80 and above could be negative as plain char and pass
        // for ASCII.
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t n = text.size();
        std::size_t i = 0;
        while (i < n) {
            char32_t c;
            if (p[i] < 0x80) {
                c = p[i];
                ++i;
            } else {
                const utf8::Decoded d = utf8::decode(text, i);
                c = d.cp;
                // The loop relies on decode reporting a length of at least one; zero would never
                // end it.
                i += d.len;
            }
            ++chars;
            if (is_white_space(c)) {
                in_word = false;
            } else {
                ++non_space;
                // A word is counted at its first character, so text that ends inside a word needs
                // no closing step. A lone "-" between spaces counts as a word.
                if (!in_word) ++words;
                in_word = true;
            }
        }
    }

    void add_to(Stats& s) const {
        s.chars += chars;
        s.chars_no_spaces += non_space;
        s.words += words;
    }
};

}  // namespace

void Stats::add_text(std::string_view text) {
    // Each call starts outside a word, so a word split over two calls counts twice.
    ParaCounter c;
    c.feed(text);
    c.add_to(*this);
}

void count_richtext(const richtext::RichText& rt, Stats& stats) {
    for (const richtext::Paragraph& p : rt.paragraphs) {
        // A fresh counter for each paragraph keeps the last word of one from joining the first of
        // the next.
        ParaCounter c;
        for (const richtext::TextRun& r : p.runs) c.feed(r.text);
        // Trimmed of white space at both ends, the text is empty exactly when it holds no other
        // character.
        if (c.non_space > 0) ++stats.text_paragraphs;
        c.add_to(stats);
    }
    // Each break between paragraphs counts as one character, so three paragraphs add two. The
    // check keeps an empty text from wrapping below zero.
    if (!rt.paragraphs.empty()) stats.chars += rt.paragraphs.size() - 1;
}

}  // namespace autocorrect
