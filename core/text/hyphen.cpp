/*
 * Finds hyphenation points by matching letter patterns, held in a trie, at each position of a word
 * framed by dots. parse builds the trie with ordered maps, flattens it into index-linked arrays
 * and then reads the exceptions; load feeds it a compiled-in source. On lookup, hyphenate decodes
 * UTF-8 and passes through break_counts to append_break_counts, which tries the exceptions first
 * and otherwise walks the trie through child. The lookup methods are const and keep their scratch
 * buffers per thread.
 */
#include "text/hyphen.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <map>

#include "text/hyphen_data.h"
#include "base/utf8.h"

namespace hyphen {

namespace {

// Stands for a missing edge; child returns it where no pattern continues.
constexpr std::uint32_t kNone = UINT32_MAX;

// Maps one character to exactly one, so lower-casing never shifts the positions counted in a word.
char32_t lower(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

bool is_sep(char32_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }

// Calls fn on each whitespace-separated token of s.
template <class Fn>
void for_each_token(std::string_view s, Fn&& fn) {
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_sep(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        while (j < s.size() && !is_sep(static_cast<unsigned char>(s[j]))) ++j;
        // Trailing whitespace leaves an empty range, which is not passed on.
        if (j > i) fn(s.substr(i, j - i));
        i = j;
    }
}

}  // namespace

std::expected<Dictionary, std::string> Dictionary::load(std::string_view id) {
    for (std::size_t i = 0; i < data::kSourceCount; ++i) {
        const data::Source& s = data::kSources[i];
        if (s.id == id) return parse(s.patterns, s.exceptions, s.left_min, s.right_min);
    }
    return std::unexpected("no hyphenation dictionary " + std::string(id));
}

std::expected<Dictionary, std::string> Dictionary::parse(std::string_view patterns,
                                                         std::string_view exceptions, int left_min,
                                                         int right_min) {
    // Built as a map trie, then flattened into sorted edge arrays for lookup.
    struct BuildNode {
        // Ordered by character, so the flattened edges come out sorted as the binary search in
        // child needs.
        std::map<char32_t, std::uint32_t> next;
        std::vector<std::uint8_t> values;
    };
    std::vector<BuildNode> build(1);
    Dictionary d;
    // At least one letter stays on each side, whatever limits are passed in.
    d.left_min_ = std::max(left_min, 1);
    d.right_min_ = std::max(right_min, 1);

    std::u32string letters;
    std::vector<std::uint8_t> values;
    for_each_token(patterns, [&](std::string_view tok) {
        letters.clear();
        // Always one value more than letters, one for each gap including both ends: "hy3ph" gives
        // the letters hyph and the values 0 0 3 0 0.
        values.assign(1, 0);
        for (char32_t c : utf8::chars(tok)) {
            if (c >= '0' && c <= '9') {
                values.back() = static_cast<std::uint8_t>(c - '0');
            } else {
                letters.push_back(lower(c));
                values.push_back(0);
            }
        }
        // A token of digits alone would otherwise put its values on the root.
        if (letters.empty()) return;
        std::uint32_t node = 0;
        for (char32_t c : letters) {
            auto it = build[node].next.find(c);
            if (it == build[node].next.end()) {
                // Nodes are referred to by index because emplace_back may move them; the index is
                // the size before the push.
                const auto fresh = static_cast<std::uint32_t>(build.size());
                build[node].next.emplace(c, fresh);
                build.emplace_back();
                node = fresh;
            } else {
                node = it->second;
            }
        }
        std::vector<std::uint8_t>& v = build[node].values;
        if (v.empty()) {
            v = values;
            ++d.pattern_count_;
        } else {
            // The same letters seen again are merged, the greater value winning in each gap. Both
            // lists have equal length, as both come from the same letters.
            for (std::size_t k = 0; k < v.size(); ++k) v[k] = std::max(v[k], values[k]);
        }
    });
    if (d.pattern_count_ == 0) return std::unexpected(std::string("hyphenation dictionary without patterns"));

    // Nodes keep their build indices, so the edge targets can be copied unchanged.
    d.nodes_.resize(build.size());
    for (std::size_t i = 0; i < build.size(); ++i) {
        Node& n = d.nodes_[i];
        n.edges_begin = static_cast<std::uint32_t>(d.edge_chars_.size());
        for (const auto& [c, to] : build[i].next) {
            d.edge_chars_.push_back(c);
            d.edge_targets_.push_back(to);
        }
        n.edges_end = static_cast<std::uint32_t>(d.edge_chars_.size());
        n.values_begin = static_cast<std::uint32_t>(d.values_.size());
        d.values_.insert(d.values_.end(), build[i].values.begin(), build[i].values.end());
        n.values_end = static_cast<std::uint32_t>(d.values_.size());
    }

    d.root_ascii_.assign(128, kNone);
    for (const auto& [c, to] : build[0].next)
        if (c < 128) d.root_ascii_[c] = to;

    // "ta-ble" is stored as "table" with a break after 2 letters. A word without a hyphen gets an
    // empty list and is never broken; a repeated word replaces the earlier entry.
    for_each_token(exceptions, [&](std::string_view tok) {
        std::u32string word;
        std::vector<std::size_t> breaks;
        for (char32_t c : utf8::chars(tok)) {
            if (c == '-') {
                if (!word.empty()) breaks.push_back(word.size());
            } else {
                word.push_back(lower(c));
            }
        }
        if (!word.empty()) d.exceptions_[word] = std::move(breaks);
    });
    return d;
}

// The root is visited for each start position, so its ASCII children come from a direct table.
// Elsewhere up to eight edges are scanned in turn and longer lists searched by halves.
std::uint32_t Dictionary::child(std::uint32_t node, char32_t c) const {
    if (node == 0 && c < 128 && !root_ascii_.empty()) return root_ascii_[c];
    const Node& n = nodes_[node];
    if (n.edges_end - n.edges_begin <= 8) {
        for (std::uint32_t e = n.edges_begin; e < n.edges_end; ++e)
            if (edge_chars_[e] == c) return edge_targets_[e];
        return kNone;
    }
    const auto first = edge_chars_.begin() + n.edges_begin;
    const auto last = edge_chars_.begin() + n.edges_end;
    const auto it = std::lower_bound(first, last, c);
    if (it == last || *it != c) return kNone;
    return edge_targets_[static_cast<std::size_t>(it - edge_chars_.begin())];
}

std::vector<std::size_t> Dictionary::break_counts(std::u32string_view word) const {
    std::vector<std::size_t> out;
    append_break_counts(word, out);
    return out;
}

void Dictionary::append_break_counts(std::u32string_view word, std::vector<std::size_t>& out) const {
    const std::size_t n = word.size();
    if (n == 0 || nodes_.empty()) return;
    const auto allowed = [&](std::size_t p) {
        // Testing p < n first keeps n - p from wrapping. With limits 2 and 3, a word of five
        // letters may break only after the second.
        return p >= static_cast<std::size_t>(left_min_) && p < n && n - p >= static_cast<std::size_t>(right_min_);
    };

    // Scratch space reused by every word on this thread.
    thread_local std::u32string dotted;
    thread_local std::vector<std::uint8_t> points;
    dotted.clear();
    dotted.push_back('.');
    for (char32_t c : word) dotted.push_back(lower(c));
    dotted.push_back('.');
    if (!exceptions_.empty()) {
        // Skips the leading dot to look up the lower-cased word itself; the transparent hash takes
        // the view without building a string. A hit decides alone, and the patterns are not
        // consulted.
        const auto it = exceptions_.find(std::u32string_view(dotted).substr(1, n));
        if (it != exceptions_.end()) {
            for (std::size_t p : it->second)
                if (allowed(p)) out.push_back(p);
            return;
        }
    }

    const std::size_t m = dotted.size();
    // points[g] is the gap before dotted[g], with one more for the end.
    points.assign(m + 1, 0);
    for (std::size_t i = 0; i < m; ++i) {
        std::uint32_t node = 0;
        for (std::size_t j = i; j < m; ++j) {
            node = child(node, dotted[j]);
            // Without this edge no longer pattern can match from i either.
            if (node == kNone) break;
            const Node& nd = nodes_[node];
            for (std::uint32_t k = nd.values_begin; k < nd.values_end; ++k) {
                std::uint8_t& p = points[i + (k - nd.values_begin)];
                // The greatest value in a gap wins, and only an odd result allows a break: 1 from
                // one pattern and 2 from another leave 2, so no break.
                p = std::max(p, values_[k]);
            }
        }
    }
    // A break after p letters lies between dotted[p] and dotted[p + 1].
    for (std::size_t p = 1; p < n; ++p)
        if ((points[p + 1] & 1) && allowed(p)) out.push_back(p);
}

std::vector<std::size_t> Dictionary::hyphenate(std::string_view word) const {
    std::u32string chars;
    std::vector<std::size_t> starts;  // byte offset of each character
    for (auto it = utf8::chars(word).begin(); it != utf8::chars(word).end(); ++it) {
        chars.push_back(*it);
        starts.push_back(it.byte_pos());
    }
    std::vector<std::size_t> out;
    // A break after p characters falls where character p starts, and p is below the word length,
    // so the index is valid. In "naïve" a break after 3 letters is byte 4, since "ï" takes two
    // bytes.
    for (std::size_t p : break_counts(chars)) out.push_back(starts[p]);
    return out;
}

// The ids come in table order, and each is accepted by Dictionary::load.
std::vector<std::string_view> available() {
    std::vector<std::string_view> ids;
    for (std::size_t i = 0; i < data::kSourceCount; ++i) ids.push_back(data::kSources[i].id);
    return ids;
}

}  // namespace hyphen
