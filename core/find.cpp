/*
 * Finds a query in text by comparing 32-bit keys, one per decoded character, so offsets count
 * characters and not bytes. The Matcher constructor turns the query into keys; a scan refills
 * text_ with the text's keys by the same rule, and search then reads that buffer. With match_case
 * the key is the character itself, otherwise lower_key makes it. matches_in and global_offset both
 * number positions across units, with one extra position after each unit.
 */
#include "find.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <utility>

#include "utf8.h"

namespace find {

namespace {

// Keys at and above this stand for lower-case mappings of more than one character.
constexpr std::uint32_t kSequenceKeys = 0x110000;

// Characters whose full lower-case mapping (root locale) is not their simple one, such as
// U+0130, which lowers to "i" + U+0307. Built once; never changed afterwards.
struct SpecialLower {
    std::vector<std::pair<char32_t, std::uint32_t>> keys;  // sorted by character
    // The range starts out inverted, so with an empty table no character passes the range test in
    // lower_key.
    char32_t lo = 0x10FFFF;
    char32_t hi = 0;
};

// Goes through UTF-16 because ICU's string mapping can return several characters where u_tolower
// returns one. A character that cannot be encoded or mapped comes back unchanged.
std::u32string full_lower(char32_t c) {
    UChar src[2];
    int32_t n = 0;
    UBool bad = false;
    U16_APPEND(src, n, 2, static_cast<UChar32>(c), bad);
    if (bad) return std::u32string(1, c);
    UChar dst[16];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t m = u_strToLower(dst, 16, src, n, "", &err);
    // A result of exactly 16 units leaves no room for a terminator, which ICU reports as a warning
    // only; the loop below goes by m and needs none.
    if (U_FAILURE(err) || m < 0 || m > 16) return std::u32string(1, c);
    std::u32string out;
    for (int32_t i = 0; i < m;) {
        UChar32 cp;
        U16_NEXT(dst, i, m, cp);
        out.push_back(static_cast<char32_t>(cp));
    }
    return out;
}

const SpecialLower& special_lower() {
    static const SpecialLower table = [] {
        SpecialLower t;
        UErrorCode err = U_ZERO_ERROR;
        // Every character with a case mapping of any kind; all others lower to themselves.
        const icu::UnicodeSet set(icu::UnicodeString(u"[:Changes_When_Casemapped:]"), err);
        // With the table left empty, lower_key falls back to the simple mapping.
        if (U_FAILURE(err)) return t;
        std::vector<std::u32string> sequences;
        // Ranges come in ascending order, so keys ends up sorted without a sort; the binary search
        // in lower_key relies on that.
        for (int32_t r = 0; r < set.getRangeCount(); ++r) {
            for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
                const std::u32string low = full_lower(static_cast<char32_t>(c));
                const auto simple = static_cast<char32_t>(u_tolower(c));
                if (low.size() == 1 && low[0] == simple) continue;
                std::uint32_t key;
                if (low.size() == 1) {
                    key = low[0];
                } else {
                    // Characters with the same lower-case sequence share one key and so match each
                    // other. The first sequence gets 0x110000, one past the last code point, so it
                    // equals no plain character: U+0130 does not match a typed "i" followed by
                    // U+0307.
                    auto it = std::find(sequences.begin(), sequences.end(), low);
                    if (it == sequences.end()) it = sequences.insert(sequences.end(), low);
                    key = kSequenceKeys + static_cast<std::uint32_t>(it - sequences.begin());
                }
                t.keys.emplace_back(static_cast<char32_t>(c), key);
                t.lo = std::min(t.lo, static_cast<char32_t>(c));
                t.hi = std::max(t.hi, static_cast<char32_t>(c));
            }
        }
        return t;
    }();
    return table;
}

// Two characters match without case exactly when their keys are equal.
std::uint32_t lower_key(char32_t c, const SpecialLower& special) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    if (c >= special.lo && c <= special.hi) {
        const auto it = std::lower_bound(special.keys.begin(), special.keys.end(), c,
                                         [](const auto& e, char32_t v) { return e.first < v; });
        if (it != special.keys.end() && it->first == c) return it->second;
    }
    return static_cast<std::uint32_t>(u_tolower(static_cast<UChar32>(c)));
}

}  // namespace

Matcher::Matcher(std::string_view query, bool match_case) : match_case_(match_case) {
    for (char32_t c : utf8::chars(query)) query_.push_back(match_case ? c : lower_key(c, special_lower()));
}

namespace {

template <class Push>
void feed(std::string_view s, Push&& push) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            push(static_cast<char32_t>(p[i]));
            ++i;
        } else {
            const utf8::Decoded d = utf8::decode(s, i);
            // The decoded length must be at least 1, or the loop would not end.
            push(d.cp);
            i += d.len;
        }
    }
}

}  // namespace

// Runs are joined with nothing between them, so a match may cross a change of run. Paragraphs "ab"
// and "c" give four keys, with the line break at offset 2. Matches are appended to starts, which
// is not cleared here.
std::size_t Matcher::scan(const richtext::RichText& rt, std::vector<std::size_t>& starts) const {
    text_.clear();
    const SpecialLower& special = special_lower();
    const auto push = [&](char32_t c) {
        if (match_case_) text_.push_back(c);
        else text_.push_back(lower_key(c, special));
    };
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        if (i > 0) text_.push_back(U'\n');
        for (const richtext::TextRun& r : rt.paragraphs[i].runs) feed(r.text, push);
    }
    return search(starts);
}

std::size_t Matcher::scan(std::string_view text, std::vector<std::size_t>& starts) const {
    text_.clear();
    const SpecialLower& special = special_lower();
    feed(text, [&](char32_t c) {
        if (match_case_) text_.push_back(c);
        else text_.push_back(lower_key(c, special));
    });
    return search(starts);
}

// Returns the text's length in keys whether or not anything matched, since matches_in needs it to
// place the next unit.
std::size_t Matcher::search(std::vector<std::size_t>& starts) const {
    const std::size_t len = text_.size();
    const std::size_t n = query_.size();
    if (n == 0 || n > len) return len;
    const std::uint32_t* t = text_.data();
    const std::uint32_t* q = query_.data();
    const std::size_t last = len - n;
    std::size_t m = 0;
    while (m <= last) {
        // Looks for the first key only up to last, where the whole query still fits, so the
        // comparison below stays inside the text. Searching "aa" in "aaa" has last = 1: the hit at
        // 0 moves m to 2 and the search ends with one match.
        const std::uint32_t* hit = std::find(t + m, t + last + 1, q[0]);
        if (hit == t + last + 1) break;
        m = static_cast<std::size_t>(hit - t);
        if (std::equal(q + 1, q + n, t + m + 1)) {
            starts.push_back(m);
            m += n;  // matches never overlap
        } else {
            ++m;
        }
    }
    return len;
}

std::vector<Match> matches_in(std::span<const Unit> units, std::string_view query, bool match_case) {
    std::vector<Match> out;
    const Matcher matcher(query, match_case);
    if (matcher.size() == 0) return out;
    std::vector<std::size_t> starts;
    std::size_t base = 0;
    for (const Unit& u : units) {
        starts.clear();
        const std::size_t len = u.text ? matcher.scan(*u.text, starts) : 0;
        for (std::size_t s : starts) out.push_back({u.page, u.object, s, s + matcher.size(), base + s});
        // Units of lengths 4 and 2 start at 0 and 5, and the next at 8. A unit without text still
        // takes one position.
        base += len + 1;
    }
    return out;
}

// Must add up lengths as matches_in does, or a position would not line up with its matches. An
// unlisted page and object give 0, the same as the start of the first unit.
std::size_t global_offset(std::span<const Unit> units, std::size_t page, std::size_t object,
                          std::size_t offset) {
    std::size_t sum = 0;
    for (const Unit& u : units) {
        if (u.page == page && u.object == object) return sum + offset;
        sum += (u.text ? richtext::text_len(*u.text) : 0) + 1;
    }
    return 0;
}

}  // namespace find
