#include "editing/find.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <utility>

#include "base/utf8.h"

namespace find {

namespace {

// Keys at and above this stand for lower-case mappings of more than one character.
constexpr std::uint32_t kSequenceKeys = 0x110000;

// Characters whose full lower-case mapping (root locale) is not their simple one, such as
// U+0130, which lowers to "i" + U+0307. Built once; never changed afterwards.
struct SpecialLower {
    std::vector<std::pair<char32_t, std::uint32_t>> keys;  // sorted by character
    char32_t lo = 0x10FFFF;
    char32_t hi = 0;
};

std::u32string full_lower(char32_t c) {
    UChar src[2];
    int32_t n = 0;
    UBool bad = false;
    U16_APPEND(src, n, 2, static_cast<UChar32>(c), bad);
    if (bad) return std::u32string(1, c);
    UChar dst[16];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t m = u_strToLower(dst, 16, src, n, "", &err);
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
        if (U_FAILURE(err)) return t;
        std::vector<std::u32string> sequences;
        for (int32_t r = 0; r < set.getRangeCount(); ++r) {
            for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
                const std::u32string low = full_lower(static_cast<char32_t>(c));
                const auto simple = static_cast<char32_t>(u_tolower(c));
                if (low.size() == 1 && low[0] == simple) continue;
                std::uint32_t key;
                if (low.size() == 1) {
                    key = low[0];
                } else {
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

// Writes the keys of the characters of s at out, which has room for s.size() keys (a character
// takes at least one byte); returns the end of what was written.
template <bool kMatchCase>
std::uint32_t* keys_of(std::string_view s, std::uint32_t* out, const SpecialLower& special) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            // Stretches of ASCII in a tight loop the compiler can widen in bulk.
            std::size_t e = i + 1;
            while (e < n && p[e] < 0x80) ++e;
            for (; i < e; ++i) {
                const char32_t c = p[i];
                if constexpr (kMatchCase) *out++ = c;
                else *out++ = c - 'A' < 26u ? c + 0x20 : c;
            }
        } else {
            const utf8::Decoded d = utf8::decode(s, i);
            i += d.len;
            if constexpr (kMatchCase) *out++ = d.cp;
            else *out++ = lower_key(d.cp, special);
        }
    }
    return out;
}

}  // namespace

std::size_t Matcher::scan(const richtext::RichText& rt, std::vector<std::size_t>& starts) const {
    // Room for one key per byte plus the paragraph breaks; the buffer only grows, so that a scan
    // over many texts allocates (and clears) nothing after the first large one.
    std::size_t room = rt.paragraphs.size();
    for (const richtext::Paragraph& p : rt.paragraphs)
        for (const richtext::TextRun& r : p.runs) room += r.text.size();
    if (text_.size() < room) text_.resize(room);
    const SpecialLower& special = special_lower();
    std::uint32_t* out = text_.data();
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        if (i > 0) *out++ = U'\n';
        for (const richtext::TextRun& r : rt.paragraphs[i].runs)
            out = match_case_ ? keys_of<true>(r.text, out, special) : keys_of<false>(r.text, out, special);
    }
    return search(static_cast<std::size_t>(out - text_.data()), starts);
}

std::size_t Matcher::scan(std::string_view text, std::vector<std::size_t>& starts) const {
    if (text_.size() < text.size()) text_.resize(text.size());
    const SpecialLower& special = special_lower();
    std::uint32_t* end = match_case_ ? keys_of<true>(text, text_.data(), special)
                                     : keys_of<false>(text, text_.data(), special);
    return search(static_cast<std::size_t>(end - text_.data()), starts);
}

std::size_t Matcher::search(std::size_t len, std::vector<std::size_t>& starts) const {
    const std::size_t n = query_.size();
    if (n == 0 || n > len) return len;
    const std::uint32_t* t = text_.data();
    const std::uint32_t* q = query_.data();
    const std::size_t last = len - n;
    const std::uint32_t first = q[0];
    std::size_t m = 0;
    while (m <= last) {
        if (t[m] != first) {
            ++m;
            continue;
        }
        std::size_t i = 1;
        while (i < n && t[m + i] == q[i]) ++i;
        if (i == n) {
            starts.push_back(m);
            m += n;  // matches never overlap
        } else {
            ++m;
        }
    }
    return len;
}

void matches_in(std::span<const Unit> units, std::string_view query, bool match_case, std::vector<Match>& out) {
    out.clear();
    const Matcher matcher(query, match_case);
    if (matcher.size() == 0) return;
    std::vector<std::size_t> starts;
    std::size_t base = 0;
    for (const Unit& u : units) {
        starts.clear();
        const std::size_t len = u.text ? matcher.scan(*u.text, starts) : 0;
        for (std::size_t s : starts) out.push_back({u.page, u.object, s, s + matcher.size(), base + s});
        base += len + 1;
    }
}

std::vector<Match> matches_in(std::span<const Unit> units, std::string_view query, bool match_case) {
    std::vector<Match> out;
    // Growing from empty costs a fresh mapping per doubling; most queries stay below this.
    out.reserve(4096);
    matches_in(units, query, match_case, out);
    return out;
}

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
