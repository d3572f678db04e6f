// ToUnicode CMaps, glyph widths and simple-font encodings.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

// ---- ToUnicode ----------------------------------------------------------------------

namespace tounicode {

namespace {

// Reads what a PDF font says about its character codes: the text they stand for, the widths of
// their glyphs and the glyph names they select. A ToUnicode stream passes through Lexer into
// CMapReader, whose three-token window feeds the bfchar and bfrange sections into one map;
// registered collections get the same kind of map from a text file, cached for the whole process.
// Widths and encodings come from the font dictionary, with separate paths for Type0 and simple
// fonts. Malformed input tends to end a section or fall back to a default, and the number of map
// and CID width entries written is bounded.
int hex_digit(std::uint8_t c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_letter(std::uint8_t c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

Lexer::Lexer(std::span<const std::uint8_t> data) : data_(data) {}

// Knows hex strings, the two brackets and words; other bytes are stepped over one at a time, so
// the count before beginbfchar and the slash of a name leave no trace. When it returns false, t
// keeps its last content.
bool Lexer::next(Tok& t) {
    while (pos_ < data_.size()) {
        const std::uint8_t c = data_[pos_];
        if (c == '<') {
            t.kind = Tok::Kind::Hex;
            t.bytes.clear();
            // Holds a first digit waiting for its partner, or -1. Characters that are not hex
            // digits are passed over, so 00 41 and 0041 give the same two bytes.
            int high = -1;
            for (++pos_; pos_ < data_.size() && data_[pos_] != '>'; ++pos_) {
                const int d = hex_digit(data_[pos_]);
                if (d < 0) continue;
                if (high < 0) {
                    high = d;
                } else {
                    t.bytes.push_back(static_cast<char>(high * 16 + d));
                    high = -1;
                }
            }
            if (high >= 0) t.bytes.push_back(static_cast<char>(high * 16));  // the missing digit is a trailing 0
            if (pos_ < data_.size()) ++pos_;                                 // past ">"
            return true;
        }
        if (c == '[' || c == ']') {
            t.kind = c == '[' ? Tok::Kind::ArrayOpen : Tok::Kind::ArrayClose;
            t.bytes.clear();
            ++pos_;
            return true;
        }
        if (is_letter(c)) {
            const std::size_t start = pos_;
            while (pos_ < data_.size() && (is_letter(data_[pos_]) || (data_[pos_] >= '0' && data_[pos_] <= '9'))) ++pos_;
            t.kind = Tok::Kind::Word;
            t.bytes.assign(reinterpret_cast<const char*>(data_.data()) + start, pos_ - start);
            return true;
        }
        ++pos_;
    }
    return false;
}

std::vector<Tok> tokenize(std::span<const std::uint8_t> data) {
    std::vector<Tok> out;
    Lexer lexer(data);
    // One token serves the whole walk and is copied into the list; next sets both kind and bytes
    // whenever it returns true, so nothing carries over.
    Tok t;
    while (lexer.next(t)) out.push_back(t);
    return out;
}

}  // namespace tounicode

namespace {

using tounicode::Tok;

// Codes a CMap may write, overwrites included: four times every 16-bit code. One bfrange
// entry writes up to 65,536, so a short hostile file could otherwise ask for billions.
constexpr std::size_t max_tounicode_writes = std::size_t{4} << 16;

// Big-endian, from the last two bytes: 01 41 gives 0x0141, a single 41 gives 0x41, and a longer
// code keeps its low 16 bits. An empty string counts as code 0.
std::uint16_t code_of(const std::string& b) noexcept {
    if (b.empty()) return 0;
    if (b.size() == 1) return static_cast<std::uint8_t>(b[0]);
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(b[b.size() - 2]) << 8) |
                                      static_cast<std::uint8_t>(b[b.size() - 1]));
}

// UTF-16BE to scalar values; false on an unpaired surrogate. A trailing odd byte is ignored.
bool utf16_chars(const std::string& b, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const char32_t u = (static_cast<std::uint8_t>(b[i]) << 8) | static_cast<std::uint8_t>(b[i + 1]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A pair takes the four bytes from i to i + 3; a high half at the end of the string
            // has no partner.
            if (i + 3 >= b.size()) return false;
            const char32_t lo = (static_cast<std::uint8_t>(b[i + 2]) << 8) | static_cast<std::uint8_t>(b[i + 3]);
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step below
            // passes over the low half.
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        } else {
            out.push_back(u);
        }
    }
    return true;
}

bool is_scalar(char32_t c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Walks the tokens through a window of three, as the sections need no more lookahead.
struct CMapReader {
    explicit CMapReader(std::span<const std::uint8_t> data) : lexer(data) {}

    tounicode::Lexer lexer;
    // The slots below held are live; the others keep old strings, whose buffers the lexer can fill
    // again.
    std::array<Tok, 3> window;
    std::size_t held = 0;  // tokens in the window
    ToUnicodeMap map;
    // Counts writes, not map entries, so a file that maps the same code over and over still uses
    // up the budget.
    std::size_t writes = 0;
    std::u32string chars;  // scratch

    // Whether token k of the window exists (reading more as needed).
    bool has(std::size_t k) {
        // k must stay below 3, the size of the window.
        while (held <= k) {
            if (!lexer.next(window[held])) return false;
            ++held;
        }
        return true;
    }
    const Tok& at(std::size_t k) const { return window[k]; }
    bool hex(std::size_t k) { return has(k) && window[k].kind == Tok::Kind::Hex; }
    void consume(std::size_t n) {
        // Swapping keeps the string buffers in the window. n must not exceed held, or the
        // subtraction below wraps. A reference taken from at() shows another token afterwards, so
        // callers read what they need first.
        for (std::size_t i = n; i < held; ++i) std::swap(window[i - n], window[i]);
        held -= n;
    }
    bool full() const noexcept { return writes >= max_tounicode_writes; }

    void add(std::uint16_t code, std::string text) {
        ++writes;
        // A code mapped twice keeps its later text.
        map.insert_or_assign(code, std::move(text));
    }

    void add_dest(std::uint16_t code, const std::string& dest) {
        // A destination that is empty or cannot be decoded changes nothing, so an earlier mapping
        // of the code survives.
        if (!utf16_chars(dest, chars) || chars.empty()) return;
        std::string text;
        for (char32_t c : chars) utf8::append(text, c);
        add(code, std::move(text));
    }

    // Both stop at the first token that does not continue the section, which stays for the walk.
    void bfchar() {
        // A code without a destination at the end of the section stays in the window, and run
        // passes over it.
        while (hex(0) && hex(1) && !full()) {
            add_dest(code_of(at(0).bytes), at(1).bytes);
            consume(2);
        }
    }

    void bfrange() {
        while (hex(0) && hex(1) && has(2) && !full()) {
            // Kept in 32 bits so that a range ending at 0xFFFF can finish: a 16-bit counter would
            // wrap to 0 and still be within the range.
            const std::uint32_t lo = code_of(at(0).bytes);
            const std::uint32_t hi = code_of(at(1).bytes);
            const Tok& third = at(2);
            if (third.kind == Tok::Kind::Hex) {
                // The destination belongs to lo, and its last character alone counts up. The range
                // 0x41 to 0x43 with destination "fa" gives "fa", "fb" and "fc".
                if (utf16_chars(third.bytes, chars) && !chars.empty()) {
                    const char32_t last = chars.back();
                    std::string prefix;
                    for (std::size_t k = 0; k + 1 < chars.size(); ++k) utf8::append(prefix, chars[k]);
                    for (std::uint32_t code = lo; code <= hi && !full(); ++code) {
                        const char32_t c = last + (code - lo);
                        // Counting up can run into the surrogates or past 0x10FFFF. Such a code
                        // gets no text, but the range goes on, as codes beyond the surrogates are
                        // valid again.
                        if (!is_scalar(c)) {
                            ++writes;  // still costs a step
                            continue;
                        }
                        std::string text = prefix;
                        utf8::append(text, c);
                        add(static_cast<std::uint16_t>(code), std::move(text));
                    }
                }
                consume(3);
            } else if (third.kind == Tok::Kind::ArrayOpen) {
                consume(3);
                // One string for each code from lo on, until something other than a hex string
                // turns up. A string that cannot be decoded still uses up its code, and once the
                // budget is spent the rest are consumed without being stored.
                for (std::uint32_t code = lo; hex(0); ++code) {
                    if (code <= 0xFFFF && !full()) add_dest(static_cast<std::uint16_t>(code), at(0).bytes);
                    consume(1);
                }
                if (has(0)) consume(1);  // the token that ended the list
            } else {
                consume(2);  // the walk goes on from the third token
                return;
            }
        }
    }

    // Passes over everything outside the two kinds of section, including the hex strings of
    // codespace ranges, which therefore never reach the map.
    void run() {
        while (has(0) && !full()) {
            const Tok& t = at(0);
            // The tests on t come before consume, which puts another token in the slot that t
            // refers to.
            const bool word = t.kind == Tok::Kind::Word;
            if (word && t.bytes == "beginbfchar") {
                consume(1);
                bfchar();
            } else if (word && t.bytes == "beginbfrange") {
                consume(1);
                bfrange();
            } else {
                consume(1);
            }
        }
    }
};

}  // namespace

ToUnicodeMap parse_tounicode(std::span<const std::uint8_t> data) {
    CMapReader r(data);
    // An entry takes at least ten bytes; growing the table step by step costs more than the
    // entries themselves.
    r.map.reserve(std::min<std::size_t>(data.size() / 10, 65536));
    r.run();
    // r.map is a member and not a local variable, so a plain return would copy it.
    return std::move(r.map);
}

// ---- registered collections -------------------------------------------------------------

namespace {

// The line number is the CID, the first line being CID 0. A line without a usable character is
// skipped but still counted, so the later ones keep their numbers. A file that cannot be opened
// gives an empty map.
ToUnicodeMap read_collection(const std::filesystem::path& path) {
    ToUnicodeMap map;
    std::ifstream in(path);
    std::string line;
    for (std::uint32_t cid = 0; cid <= 0xFFFF && std::getline(in, line); ++cid) {
        char32_t cp = 0;
        std::size_t digits = 0;
        for (const char c : line) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            // Stops at the first character that is no hex digit, which also disposes of a carriage
            // return. Six digits reach 0xFFFFFF at most, so cp cannot overflow before the range
            // check.
            if (d < 0 || ++digits > 6) break;
            cp = cp * 16 + static_cast<char32_t>(d);
        }
        // An empty line leaves cp at 0 and is refused here along with the control characters.
        if (cp < 0x20 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        map.emplace(static_cast<std::uint16_t>(cid), utf8::encode(cp));
    }
    return map;
}

}  // namespace

std::shared_ptr<const ToUnicodeMap> collection_map(std::string_view collection, std::string_view dir) {
    // A name from the file becomes a file name: letters, digits and hyphens only.
    if (collection.empty() || collection.size() > 64 ||
        !std::ranges::all_of(collection, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }))
        return nullptr;
    static std::mutex mu;
    static std::map<std::string, std::shared_ptr<const ToUnicodeMap>, std::less<>> read;
    std::string key = std::string(dir) + '/' + std::string(collection);
    // Held during the file read too: a second thread asking for the same collection waits, then
    // finds the map instead of reading the file again.
    const std::lock_guard lock(mu);
    if (const auto it = read.find(key); it != read.end()) return it->second;
    std::shared_ptr<const ToUnicodeMap> map;
    std::error_code ec;
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // file.
    if (std::filesystem::is_regular_file(key, ec)) {
        // A file without one usable line is treated like a missing one, so a non-null result has
        // at least one entry.
        auto m = read_collection(key);
        if (!m.empty()) map = std::make_shared<const ToUnicodeMap>(std::move(m));
    }
    // Only maps found are kept: a file can name any number of collections there is no file for.
    if (map) read.emplace(std::move(key), map);
    return map;
}

// ---- widths -------------------------------------------------------------------------

double FontWidths::width_of(std::uint32_t code) const noexcept {
    if (is_cid) {
        // The binary search needs cid_widths sorted by code, which font_widths_of sees to.
        const auto it = std::lower_bound(cid_widths.begin(), cid_widths.end(), code,
                                         [](const auto& e, std::uint32_t c) { return e.first < c; });
        return it != cid_widths.end() && it->first == code ? it->second : default_width;
    }
    // The first test guards the subtraction, which would wrap for a code below first_char. With
    // first_char at 32, code 65 reads widths[33].
    if (code < first_char || code - first_char >= widths.size()) return default_width;
    return widths[code - first_char];
}

namespace {

// The numbers come from the file, and a plain cast of a double outside the target's range is
// undefined behaviour.
std::uint32_t code_value(double v) noexcept { return numeric::saturating_cast<std::uint32_t>(v); }

// Reads /W groups into (code, width) writes, in file order, at most `max_cid_width_writes`.
std::vector<std::pair<std::uint32_t, double>> read_w(const std::vector<Obj>& w) {
    std::vector<std::pair<std::uint32_t, double>> out;
    out.reserve(std::min(w.size(), max_cid_width_writes));
    auto room = [&] { return out.size() < max_cid_width_writes; };
    std::size_t i = 0;
    // A group is a first code with a list of widths, or a first code, a last code and one width.
    // So 10 [500 600] 20 22 700 writes 500 for 10, 600 for 11 and 700 for 20 to 22. A malformed
    // group ends the loop, and what was read before it is kept.
    while (i + 1 < w.size() && room()) {
        const auto c = f32_number(w[i]);
        if (!c) break;
        const std::uint32_t first = code_value(*c);
        const auto c_last = f32_number(w[i + 1]);
        if (!c_last) {
            if (!w[i + 1].is_array()) break;
            // Held in 64 bits so that counting past the largest 32-bit code is noticed and does
            // not wrap to 0.
            std::uint64_t code = first;
            for (const Obj& e : w[i + 1].items()) {
                if (code > std::numeric_limits<std::uint32_t>::max() || !room()) break;
                // An entry that is not a number writes nothing but still uses up its code, which
                // keeps the widths after it in step.
                if (const auto width = f32_number(e)) out.emplace_back(static_cast<std::uint32_t>(code), *width);
                ++code;
            }
            i += 2;
            continue;
        }
        if (i + 2 >= w.size()) break;
        const auto width = f32_number(w[i + 2]);
        if (!width) break;
        // The range form ends at code 65535 whatever the file says; a first code above the last
        // writes nothing.
        const std::uint32_t last = std::min<std::uint32_t>(code_value(*c_last), 65535);
        for (std::uint64_t code = first; code <= last && room(); ++code)
            out.emplace_back(static_cast<std::uint32_t>(code), *width);
        i += 3;
    }
    return out;
}

}  // namespace

std::optional<FontWidths> font_widths_of(const Doc& doc, const Obj& font_obj) {
    const Obj font = resolve_dictionary(doc, font_obj);
    if (!font) return std::nullopt;
    FontWidths fw;
    if (font.get("Subtype").is_name("Type0")) {
        const Obj descendants = resolve_array(doc, font.get("DescendantFonts"));
        if (descendants.size() == 0) return std::nullopt;
        const Obj desc = resolve_dictionary(doc, descendants.at(0));
        if (!desc) return std::nullopt;
        fw.is_cid = true;
        fw.default_width = f32_number(desc.get("DW")).value_or(1000.0);
        auto writes = read_w(resolve_array(doc, desc.get("W")).items());
        // Strictly ascending codes are what the lookup needs, so the sort can be left out. Equal
        // neighbours count as out of order, because duplicates have to go.
        const bool ascending = std::adjacent_find(writes.begin(), writes.end(), [](const auto& a, const auto& b) {
                                   return a.first >= b.first;
                               }) == writes.end();
        if (!ascending) {
            // Must be stable: equal codes then stay in file order, and the last of a run is the
            // last written. (5, 500), (3, 300), (5, 600) ends as (3, 300), (5, 600).
            std::stable_sort(writes.begin(), writes.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Of equal codes the last written wins.
            std::size_t out = 0;
            for (std::size_t k = 0; k < writes.size(); ++k) {
                if (k + 1 < writes.size() && writes[k + 1].first == writes[k].first) continue;
                // out does not get ahead of k, so compacting in place overwrites no entry that is
                // still to be read.
                writes[out++] = writes[k];
            }
            writes.resize(out);
        }
        fw.cid_widths = std::move(writes);
        return fw;
    }
    fw.widths = floats_of(doc, font.get("Widths"));
    // No widths means no result at all, not a table in which each code has the default width.
    if (fw.widths.empty()) return std::nullopt;
    const Obj first = font.get("FirstChar");
    // A negative FirstChar is clamped to 0; one that is not an integer leaves the field as
    // FontWidths initialises it.
    if (first.is_int())
        fw.first_char = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(first.int_value().value_or(0), 0, std::numeric_limits<std::uint32_t>::max()));
    const Obj descriptor = resolve_dictionary(doc, font.get("FontDescriptor"));
    fw.default_width = descriptor ? f32_number(descriptor.get("MissingWidth")).value_or(0.0) : 0.0;
    // A Type 3 font's widths are in its own glyph space, which its FontMatrix maps to text space
    // (often 2048 or 100 units to the em, not 1000): in thousandths they are scaled by it.
    if (font.get("Subtype").is_name("Type3")) {
        const std::vector<double> m = floats_of(doc, font.get("FontMatrix"));
        // With the usual 0.001 the factor is 1; with 0.01 a width of 50 becomes 500. A matrix
        // outside these limits leaves the widths as they stand. The default width is scaled as
        // well, so that both stay in one unit.
        if (m.size() == 6 && std::isfinite(m[0]) && m[0] > 0 && m[0] <= 1) {
            for (double& w : fw.widths) w *= m[0] * 1000;
            fw.default_width *= m[0] * 1000;
        }
    }
    return fw;
}

// The result is a positive distance in thousandths, or nothing for a font that does not write
// vertically.
std::optional<double> vertical_advance_of(const Doc& doc, const Obj& font_obj) {
    const Obj font = resolve_dictionary(doc, font_obj);
    if (!font || !font.get("Subtype").is_name("Type0")) return std::nullopt;
    const Obj enc = resolve_obj(doc, font.get("Encoding"));
    bool vertical = false;
    if (const auto name = enc.name()) {
        // Predefined CMaps for vertical writing have names ending in -V, such as Identity-V.
        vertical = name->ends_with("-V");
    } else if (enc.is_stream()) {
        const Obj mode = resolve_obj(doc, enc.get("WMode"));
        vertical = mode.int_value().value_or(0) == 1;
        // The parent CMap is asked only when the stream has no WMode of its own, so an explicit 0
        // is not overruled by it.
        if (!mode)
            if (const auto use = resolve_obj(doc, enc.get("UseCMap")).name()) vertical = use->ends_with("-V");
    }
    if (!vertical) return std::nullopt;
    const Obj descendant = resolve_dictionary(doc, resolve_array(doc, font.get("DescendantFonts")).at(0));
    // The second number of DW2 is the vertical displacement, negative for downwards: 880 -500
    // gives an advance of 500. Without a usable pair the result is 1000, the format's default.
    const std::vector<double> dw2 = floats_of(doc, descendant.get("DW2"));
    // Glyphs moving up the page, or not at all, would pile up: such a DW2 is not believed.
    if (dw2.size() == 2 && std::isfinite(dw2[1]) && dw2[1] < 0) return -dw2[1];
    return 1000.0;
}

// ---- simple-font encodings ----------------------------------------------------------

namespace {

// The encoding built into the standard Symbol font: its glyph names by code.
constexpr std::pair<std::uint8_t, std::string_view> kSymbolNames[] = {
    {0x20, "space"}, {0x21, "exclam"}, {0x22, "universal"}, {0x23, "numbersign"}, {0x24, "existential"}, {0x25, "percent"},
    {0x26, "ampersand"}, {0x27, "suchthat"}, {0x28, "parenleft"}, {0x29, "parenright"}, {0x2A, "asteriskmath"}, {0x2B, "plus"},
    {0x2C, "comma"}, {0x2D, "minus"}, {0x2E, "period"}, {0x2F, "slash"}, {0x30, "zero"}, {0x31, "one"},
    {0x32, "two"}, {0x33, "three"}, {0x34, "four"}, {0x35, "five"}, {0x36, "six"}, {0x37, "seven"},
    {0x38, "eight"}, {0x39, "nine"}, {0x3A, "colon"}, {0x3B, "semicolon"}, {0x3C, "less"}, {0x3D, "equal"},
    {0x3E, "greater"}, {0x3F, "question"}, {0x40, "congruent"}, {0x41, "Alpha"}, {0x42, "Beta"}, {0x43, "Chi"},
    {0x44, "Delta"}, {0x45, "Epsilon"}, {0x46, "Phi"}, {0x47, "Gamma"}, {0x48, "Eta"}, {0x49, "Iota"},
    {0x4A, "theta1"}, {0x4B, "Kappa"}, {0x4C, "Lambda"}, {0x4D, "Mu"}, {0x4E, "Nu"}, {0x4F, "Omicron"},
    {0x50, "Pi"}, {0x51, "Theta"}, {0x52, "Rho"}, {0x53, "Sigma"}, {0x54, "Tau"}, {0x55, "Upsilon"},
    {0x56, "sigma1"}, {0x57, "Omega"}, {0x58, "Xi"}, {0x59, "Psi"}, {0x5A, "Zeta"}, {0x5B, "bracketleft"},
    {0x5C, "therefore"}, {0x5D, "bracketright"}, {0x5E, "perpendicular"}, {0x5F, "underscore"}, {0x60, "radicalex"}, {0x61, "alpha"},
    {0x62, "beta"}, {0x63, "chi"}, {0x64, "delta"}, {0x65, "epsilon"}, {0x66, "phi"}, {0x67, "gamma"},
    {0x68, "eta"}, {0x69, "iota"}, {0x6A, "phi1"}, {0x6B, "kappa"}, {0x6C, "lambda"}, {0x6D, "mu"},
    {0x6E, "nu"}, {0x6F, "omicron"}, {0x70, "pi"}, {0x71, "theta"}, {0x72, "rho"}, {0x73, "sigma"},
    {0x74, "tau"}, {0x75, "upsilon"}, {0x76, "omega1"}, {0x77, "omega"}, {0x78, "xi"}, {0x79, "psi"},
    {0x7A, "zeta"}, {0x7B, "braceleft"}, {0x7C, "bar"}, {0x7D, "braceright"}, {0x7E, "similar"}, {0xA0, "Euro"},
    {0xA1, "Upsilon1"}, {0xA2, "minute"}, {0xA3, "lessequal"}, {0xA4, "fraction"}, {0xA5, "infinity"}, {0xA6, "florin"},
    {0xA7, "club"}, {0xA8, "diamond"}, {0xA9, "heart"}, {0xAA, "spade"}, {0xAB, "arrowboth"}, {0xAC, "arrowleft"},
    {0xAD, "arrowup"}, {0xAE, "arrowright"}, {0xAF, "arrowdown"}, {0xB0, "degree"}, {0xB1, "plusminus"}, {0xB2, "second"},
    {0xB3, "greaterequal"}, {0xB4, "multiply"}, {0xB5, "proportional"}, {0xB6, "partialdiff"}, {0xB7, "bullet"}, {0xB8, "divide"},
    {0xB9, "notequal"}, {0xBA, "equivalence"}, {0xBB, "approxequal"}, {0xBC, "ellipsis"}, {0xBD, "arrowvertex"}, {0xBE, "arrowhorizex"},
    {0xBF, "carriagereturn"}, {0xC0, "aleph"}, {0xC1, "Ifraktur"}, {0xC2, "Rfraktur"}, {0xC3, "weierstrass"}, {0xC4, "circlemultiply"},
    {0xC5, "circleplus"}, {0xC6, "emptyset"}, {0xC7, "intersection"}, {0xC8, "union"}, {0xC9, "propersuperset"}, {0xCA, "reflexsuperset"},
    {0xCB, "notsubset"}, {0xCC, "propersubset"}, {0xCD, "reflexsubset"}, {0xCE, "element"}, {0xCF, "notelement"}, {0xD0, "angle"},
    {0xD1, "gradient"}, {0xD2, "registerserif"}, {0xD3, "copyrightserif"}, {0xD4, "trademarkserif"}, {0xD5, "product"}, {0xD6, "radical"},
    {0xD7, "dotmath"}, {0xD8, "logicalnot"}, {0xD9, "logicaland"}, {0xDA, "logicalor"}, {0xDB, "arrowdblboth"}, {0xDC, "arrowdblleft"},
    {0xDD, "arrowdblup"}, {0xDE, "arrowdblright"}, {0xDF, "arrowdbldown"}, {0xE0, "lozenge"}, {0xE1, "angleleft"}, {0xE2, "registersans"},
    {0xE3, "copyrightsans"}, {0xE4, "trademarksans"}, {0xE5, "summation"}, {0xE6, "parenlefttp"}, {0xE7, "parenleftex"}, {0xE8, "parenleftbt"},
    {0xE9, "bracketlefttp"}, {0xEA, "bracketleftex"}, {0xEB, "bracketleftbt"}, {0xEC, "bracelefttp"}, {0xED, "braceleftmid"}, {0xEE, "braceleftbt"},
    {0xEF, "braceex"}, {0xF1, "angleright"}, {0xF2, "integral"}, {0xF3, "integraltp"}, {0xF4, "integralex"}, {0xF5, "integralbt"},
    {0xF6, "parenrighttp"}, {0xF7, "parenrightex"}, {0xF8, "parenrightbt"}, {0xF9, "bracketrighttp"}, {0xFA, "bracketrightex"}, {0xFB, "bracketrightbt"},
    {0xFC, "bracerighttp"}, {0xFD, "bracerightmid"}, {0xFE, "bracerightbt"},
};

// The encoding built into the standard ZapfDingbats font: the character of each code's dingbat,
// runs of consecutive code points from their first code.
constexpr std::pair<std::uint8_t, char32_t> kDingbatRuns[] = {
    {0x21, 0x2701}, {0x25, 0x260E}, {0x26, 0x2706}, {0x2A, 0x261B}, {0x2B, 0x261E}, {0x2C, 0x270C},
    {0x48, 0x2605}, {0x49, 0x2729}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x274F},
    {0x73, 0x25B2}, {0x74, 0x25BC}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x25D7}, {0x78, 0x2758},
    {0x7F, 0}, {0x80, 0x2768}, {0x8E, 0}, {0xA1, 0x2761}, {0xA8, 0x2663}, {0xA9, 0x2666},
    {0xAA, 0x2665}, {0xAB, 0x2660}, {0xAC, 0x2460}, {0xB6, 0x2776}, {0xD4, 0x2794}, {0xD5, 0x2192},
    {0xD6, 0x2194}, {0xD7, 0x2195}, {0xD8, 0x2798}, {0xF0, 0}, {0xF1, 0x27B1}, {0xFF, 0},
};

// The standard Symbol or ZapfDingbats font, not embedded: its codes draw the glyphs of its own
// encoding, not the Latin letters of the standard one.
std::optional<font_encoding::Encoding> built_in_encoding(const Obj& font, const Obj& descriptor) {
    const auto name = font.get("BaseFont").name();
    if (!name) return std::nullopt;
    // An embedded font program brings its own encoding, which the tables above need not match.
    if (descriptor && (descriptor.get("FontFile") || descriptor.get("FontFile2") || descriptor.get("FontFile3")))
        return std::nullopt;
    // Accepts the bare name or one followed by a comma and a style: "Symbol" and "Symbol,Bold"
    // match, "SymbolMT" does not.
    const auto named = [&](std::string_view standard) { return *name == standard || name->starts_with(std::string(standard) + ","); };
    font_encoding::Encoding out;
    if (named("Symbol")) {
        for (const auto& [code, glyph] : kSymbolNames) out.set_glyph(code, glyph);
        return out;
    }
    if (!named("ZapfDingbats")) return std::nullopt;
    out.set_glyph(0x20, "space");
    // A run lasts until the code of the next entry, so the last entry serves only as an end mark,
    // and a character of 0 marks a gap. The run from 0x2C starts at 0x270C, so code 0x2D gets the
    // glyph name uni270D.
    for (std::size_t i = 0; i + 1 < std::size(kDingbatRuns); ++i) {
        const auto [from, first] = kDingbatRuns[i];
        if (first == 0) continue;
        for (unsigned code = from; code < kDingbatRuns[i + 1].first; ++code)
            out.set_glyph(static_cast<std::uint8_t>(code), fmt::format("uni{:04X}", static_cast<std::uint32_t>(first + (code - from))));
    }
    return out;
}

// Gives nothing for an unknown name or an object that is not a name, and the caller goes on to its
// other sources.
std::optional<font_encoding::Base> base_named(const Obj& name) {
    using font_encoding::Base;
    if (name.is_name("WinAnsiEncoding")) return Base::WinAnsi;
    if (name.is_name("MacRomanEncoding")) return Base::MacRoman;
    if (name.is_name("MacExpertEncoding")) return Base::MacExpert;
    if (name.is_name("StandardEncoding")) return Base::Standard;
    return std::nullopt;
}

}  // namespace

std::optional<font_encoding::Encoding> font_encoding_of(const Doc& doc, const Obj& font_obj) {
    using font_encoding::Encoding;
    const Obj font = resolve_dictionary(doc, font_obj);
    if (!font || font.get("Subtype").is_name("Type0")) return std::nullopt;
    const Obj descriptor = resolve_dictionary(doc, font.get("FontDescriptor"));
    const std::int64_t flags = descriptor ? descriptor.get("Flags").int_value().value_or(0) : 0;
    // The bit of value 4 marks a symbolic font, whose codes need not stand for Latin letters.
    // Without a descriptor the flags are 0 and the font counts as non-symbolic.
    const bool symbolic = (flags & 4) != 0;

    const Obj enc = resolve_obj(doc, font.get("Encoding"));
    // A recognised name settles the matter alone, ahead of the built-in tables and the symbolic
    // flag.
    if (const auto base = base_named(enc)) return Encoding(*base);
    std::optional<Encoding> built_in = built_in_encoding(font, descriptor);
    // Reached without an Encoding or with one that is neither a known name nor a dictionary. A
    // symbolic font then gets no result, as assuming the standard encoding could give its codes
    // the wrong letters.
    if (!enc.is_dict()) {
        if (built_in) return built_in;
        if (symbolic) return std::nullopt;
        return Encoding(font_encoding::Base::Standard);
    }
    const auto base = base_named(enc.get("BaseEncoding"));
    // The starting point for codes that Differences leaves alone, in order of precedence. A
    // symbolic font with neither a named base nor a built-in table starts from a
    // default-constructed Encoding, not from the standard one. built_in must not be read after
    // this, as it may have been moved from.
    Encoding out = base       ? Encoding(*base)
                   : built_in ? std::move(*built_in)
                   : symbolic ? Encoding()
                              : Encoding(font_encoding::Base::Standard);
    std::int64_t code = -1;  // no code given yet: names before the first number change nothing
    // A number sets the code, and the names after it take consecutive codes: 65 /A /B 97 /a names
    // the codes 65, 66 and 97.
    for (const Obj& item : resolve_array(doc, enc.get("Differences")).items()) {
        if (item.is_int()) {
            code = item.int_value().value_or(-1);
        } else if (const auto name = item.name()) {
            // The range test keeps the cast to 8 bits exact. Once the code reaches 256, names are
            // ignored until another number brings it back into range.
            if (code >= 0 && code <= 255) out.set_glyph(static_cast<std::uint8_t>(code), *name);
            if (code >= 0 && code <= 255) ++code;
        }
    }
    return out;
}

}  // namespace pdf_import
