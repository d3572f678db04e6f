// CMaps that turn a CID font's shown codes into CIDs: the predefined ones a font names
// ("90ms-RKSJ-H", "UniGB-UCS2-H") and those embedded as streams.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

// Entries one CMap may hold: the largest predefined ones have a few thousand ranges.
constexpr std::size_t max_cmap_entries = std::size_t{1} << 18;
// Bounds how deep one CMap may build on another. A stream read at depth 0 takes a base at depth 1,
// that base its own at depth 2, and so on; at depth 4 no further base is taken, so CMaps that name
// each other in a circle end there.
constexpr int max_cmap_depth = 4;

struct Token {
    enum class Kind : std::uint8_t { Hex, Number, Name, Word, Other };
    Kind kind = Kind::Other;
    std::string text;  // Hex: the bytes; Number: the digits; Name: without "/"; Word: the word
};

// The few PostScript tokens a CMap's sections are made of; strings, comments and
// dictionaries are passed over.
class Tokens {
public:
    // Keeps only a view: the bytes must outlive the Tokens object.
    explicit Tokens(std::span<const std::uint8_t> data) : data_(data) {}

    // Gives the next token, or false at the end of the data with t left as it was. Marks such as
    // "[" and each half of ">>" come out as Other, one character at a time.
    bool next(Token& t) {
        while (pos_ < data_.size()) {
            const std::uint8_t c = data_[pos_];
            if (c == '%') {
                while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
            } else if (c == '(') {
                skip_string();
            } else if (c == '<' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '<') {
                // Has to be tested before the single "<", or a dictionary's opening would be read
                // as a hex string.
                pos_ += 2;
            } else if (c == '<') {
                read_hex(t);
                return true;
            } else if (c == '/') {
                ++pos_;
                t.kind = Token::Kind::Name;
                t.text.assign(word_at());
                return true;
            } else if (std::isdigit(c)) {
                // Anything that starts with a digit arrives here, "12ab" included; number_value
                // turns down the ones that are not plain digits.
                t.kind = Token::Kind::Number;
                t.text.assign(word_at());
                return true;
            } else if (std::isalpha(c)) {
                t.kind = Token::Kind::Word;
                t.text.assign(word_at());
                return true;
            } else if (std::isspace(c)) {
                ++pos_;
            } else {
                ++pos_;
                t.kind = Token::Kind::Other;
                t.text.assign(1, static_cast<char>(c));
                return true;
            }
        }
        return false;
    }

private:
    static bool delimiter(std::uint8_t c) {
        return std::isspace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
               c == '}' || c == '/' || c == '%';
    }
    // Reads up to the next delimiter and returns a view into the data, which is empty when pos_
    // already stands on one, as after a lone "/".
    std::string_view word_at() {
        const std::size_t start = pos_;
        while (pos_ < data_.size() && !delimiter(data_[pos_])) ++pos_;
        return {reinterpret_cast<const char*>(data_.data()) + start, pos_ - start};
    }
    // Starts on the opening parenthesis, which takes depth to 1. In "(a(b)c)" the depth runs 1, 2,
    // 1, 0, so the inner pair does not end the string. A backslash hides the byte after it, and an
    // unclosed string takes the rest of the data.
    void skip_string() {
        int depth = 0;
        for (; pos_ < data_.size(); ++pos_) {
            const std::uint8_t c = data_[pos_];
            if (c == '\\') {
                ++pos_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                ++pos_;
                return;
            }
        }
    }
    // Two digits make a byte, and characters that are not hex digits are passed over. A last digit
    // without a partner counts as the high half: "<81 4>" gives 0x81, 0x40.
    void read_hex(Token& t) {
        t.kind = Token::Kind::Hex;
        t.text.clear();
        int high = -1;
        for (++pos_; pos_ < data_.size() && data_[pos_] != '>'; ++pos_) {
            const std::uint8_t c = data_[pos_];
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) continue;
            if (high < 0) {
                high = d;
            } else {
                t.text.push_back(static_cast<char>(high * 16 + d));
                high = -1;
            }
        }
        if (high >= 0) t.text.push_back(static_cast<char>(high * 16));
        if (pos_ < data_.size()) ++pos_;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Reads the bytes most significant first: 81 40 gives 0x8140. More than four bytes would push the
// first ones out, so callers check usable_code before. The cast keeps bytes of 0x80 and above from
// being sign-extended.
std::uint32_t code_value(const std::string& bytes) {
    std::uint32_t v = 0;
    for (const char b : bytes) v = v << 8 | static_cast<std::uint8_t>(b);
    return v;
}

// Nine digits at most keep the value within 32 bits, so std::stoul cannot throw for size.
std::optional<std::uint32_t> number_value(const Token& t) {
    if (t.kind != Token::Kind::Number || t.text.empty() || t.text.size() > 9 ||
        !std::ranges::all_of(t.text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(t.text));
}

bool usable_code(const std::string& bytes) { return !bytes.empty() && bytes.size() <= 4; }

// A name from a file becomes a file name: letters, digits, hyphens and dots only, and no "..".
bool cmap_name(std::string_view name) {
    // Refusing a leading dot rules out "." and "..", and as no separator passes either, the name
    // stays a single path component. The underscore is accepted too.
    return !name.empty() && name.size() <= 64 && name.front() != '.' &&
           std::ranges::all_of(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; });
}

}  // namespace

// Finds how many bytes the next code takes, trying short lengths first. Each byte is held to its
// own range, not the code as a number: with <8140> to <9FFC>, the bytes 82 20 do not match because
// 20 is below 40. The result can be more than the bytes left, which the caller must check. Without
// any code space, codes are two bytes long.
std::size_t CodeCMap::code_length(std::span<const std::uint8_t> bytes) const noexcept {
    if (spaces.empty()) return 2;
    for (std::size_t n = 1; n <= 4 && n <= bytes.size(); ++n)
        for (const Space& s : spaces) {
            if (s.len != n) continue;
            bool in = true;
            for (std::size_t k = 0; k < n && in; ++k) in = bytes[k] >= s.lo[k] && bytes[k] <= s.hi[k];
            if (in) return n;
        }
    // Not in any range: as long as the shortest range its first byte could start, so that the
    // next code starts where a reader of the file would start it.
    std::size_t starts = 5, any = 5;
    // With a one-byte space 00 to 80 beside that two-byte one, 82 20 is taken as two bytes, since
    // 82 can only start the longer code, while FF starts neither and takes the shortest length,
    // one.
    for (const Space& s : spaces) {
        any = std::min<std::size_t>(any, s.len);
        if (!bytes.empty() && bytes[0] >= s.lo[0] && bytes[0] <= s.hi[0]) starts = std::min<std::size_t>(starts, s.len);
    }
    return starts <= 4 ? starts : any;
}

// Relies on ranges being sorted by length and then by start, as parse_code_cmap leaves them. Among
// the ranges that hold the code, the one with the highest order wins. A range from 0x8140 with CID
// 633 gives 0x8142 the CID 635.
std::optional<std::uint32_t> CodeCMap::cid_of(std::uint32_t code, std::size_t len) const noexcept {
    // The last range starting at or before the code; overlapping ones are few and close by.
    auto it = std::ranges::upper_bound(ranges, std::pair{len, code}, {}, [](const Range& r) {
        return std::pair<std::size_t, std::uint32_t>{r.len, r.lo};
    });
    const Range* best = nullptr;
    for (int k = 0; k < 16 && it != ranges.begin(); ++k) {
        --it;
        // Lengths are kept apart, so <20> and <0020> are different codes; the first range of
        // another length ends the walk back.
        if (it->len != len) break;
        if (code <= it->hi && (!best || it->order > best->order)) best = &*it;
    }
    if (!best) return std::nullopt;
    return best->cid + (code - best->lo);
}

// Writes two bytes per code, high byte first, so CID 635 becomes 02 7B. Codes without a CID, or
// with one that does not fit in two bytes, become CID 0 and still take their place in the output.
void CodeCMap::to_cids(std::span<const std::uint8_t> bytes, std::string& out, std::size_t& space_codes) const {
    out.clear();
    space_codes = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = code_length(bytes.subspan(i));
        if (i + n > bytes.size()) break;  // a code cut short by the string's end draws nothing
        std::uint32_t code = 0;
        for (std::size_t k = 0; k < n; ++k) code = code << 8 | bytes[i + k];
        // Only the one-byte code 32 counts, since PDF applies word spacing to that code and not to
        // a longer one of the same value.
        if (n == 1 && code == 0x20) ++space_codes;
        std::uint32_t cid = cid_of(code, n).value_or(0);
        if (cid > 0xFFFF) cid = 0;
        out.push_back(static_cast<char>(cid >> 8));
        out.push_back(static_cast<char>(cid & 0xFF));
        i += n;
    }
}

// Malformed entries are skipped one by one and reading goes on, so the result holds whatever could
// be read. A base can come from the caller through use, or from a usecmap inside the data.
CodeCMap parse_code_cmap(std::span<const std::uint8_t> data, std::string_view dir, int depth, std::string_view use) {
    CodeCMap m;
    std::uint32_t order = 0;
    // The base's entries first: this CMap's own, read after, win where they overlap.
    const auto take_base = [&](std::string_view name) {
        if (depth >= max_cmap_depth) return;
        if (const auto base = predefined_cmap(name, dir, depth + 1)) {
            m.spaces.insert(m.spaces.end(), base->spaces.begin(), base->spaces.end());
            for (CodeCMap::Range r : base->ranges) {
                r.order = order++;
                m.ranges.push_back(r);
            }
        }
    };
    if (!use.empty()) take_base(use);
    Tokens tokens(data);
    Token t, a, b, c;
    std::string last_name;
    // Code spaces and ranges share one limit. The section loops test it as well, because a single
    // section may list any number of entries.
    const auto full = [&] { return m.ranges.size() + m.spaces.size() >= max_cmap_entries; };
    while (tokens.next(t) && !full()) {
        if (t.kind == Token::Kind::Name) {
            // PostScript puts the operand first, as in "/Name usecmap", so the name has to be
            // remembered until the operator arrives.
            last_name = t.text;
            continue;
        }
        if (t.kind != Token::Kind::Word) continue;
        if (t.text == "usecmap") {
            take_base(last_name);
        } else if (t.text == "begincodespacerange") {
            // The count written before the section is not used: the pairs end at the first token
            // that is not a hex string, normally the closing word.
            while (tokens.next(a) && a.kind == Token::Kind::Hex && tokens.next(b) && b.kind == Token::Kind::Hex && !full()) {
                if (!usable_code(a.text) || a.text.size() != b.text.size()) continue;
                CodeCMap::Space s;
                s.len = static_cast<std::uint8_t>(a.text.size());
                for (std::size_t k = 0; k < a.text.size(); ++k) {
                    s.lo[k] = static_cast<std::uint8_t>(a.text[k]);
                    s.hi[k] = static_cast<std::uint8_t>(b.text[k]);
                }
                m.spaces.push_back(s);
            }
        } else if (t.text == "begincidrange") {
            // The third token is read before anything is checked, so that a bad entry is dropped
            // whole and the next one starts at the right place.
            while (tokens.next(a) && a.kind == Token::Kind::Hex && tokens.next(b) && b.kind == Token::Kind::Hex &&
                   tokens.next(c) && !full()) {
                const auto cid = number_value(c);
                if (!cid || !usable_code(a.text) || a.text.size() != b.text.size()) continue;
                const std::uint32_t lo = code_value(a.text), hi = code_value(b.text);
                if (hi < lo) continue;
                m.ranges.push_back({lo, hi, *cid, order++, static_cast<std::uint8_t>(a.text.size())});
            }
        } else if (t.text == "begincidchar") {
            while (tokens.next(a) && a.kind == Token::Kind::Hex && tokens.next(c) && !full()) {
                const auto cid = number_value(c);
                if (!cid || !usable_code(a.text)) continue;
                const std::uint32_t code = code_value(a.text);
                // A single code is stored as a range of one, which leaves cid_of one table to
                // search.
                m.ranges.push_back({code, code, *cid, order++, static_cast<std::uint8_t>(a.text.size())});
            }
        }
    }
    // Must stay the same order that cid_of searches by.
    std::ranges::stable_sort(m.ranges, [](const auto& a, const auto& b) { return a.len != b.len ? a.len < b.len : a.lo < b.lo; });
    return m;
}

// Looks for the file in each folder directly under dir. Gives null for a name that is not allowed,
// an Identity CMap, too deep a chain, or a file that is not there.
std::shared_ptr<const CodeCMap> predefined_cmap(std::string_view name, std::string_view dir, int depth) {
    if (!cmap_name(name) || name.starts_with("Identity") || depth > max_cmap_depth) return nullptr;
    // Only CMaps found are kept: their number is bounded by the folder, not by what files ask.
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const CodeCMap>, std::less<>> found;
    std::string key = std::string(dir) + '/' + std::string(name);
    {
        // The lock is let go before the file is parsed, because parsing can come back here for a
        // base and would wait for itself.
        const std::lock_guard lock(mu);
        if (const auto it = found.find(key); it != found.end()) return it->second;
    }
    std::error_code ec;
    // With the error code, a folder that cannot be opened has no entries instead of throwing.
    for (const auto& folder : std::filesystem::directory_iterator(std::filesystem::path(dir), ec)) {
        const std::filesystem::path file = folder.path() / std::string(name);
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto map = std::make_shared<const CodeCMap>(parse_code_cmap(bytes, dir, depth));
        const std::lock_guard lock(mu);
        // If another thread stored the same CMap meanwhile, emplace keeps that one and both
        // callers share it.
        return found.emplace(std::move(key), std::move(map)).first->second;
    }
    return nullptr;
}

}  // namespace pdf_import
