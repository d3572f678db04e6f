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

#include "base/numeric.h"
#include "base/utf8.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

// ---- ToUnicode ----------------------------------------------------------------------

namespace tounicode {

namespace {

int hex_digit(std::uint8_t c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_letter(std::uint8_t c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

Lexer::Lexer(std::span<const std::uint8_t> data) : data_(data) {}

bool Lexer::next(Tok& t) {
    while (pos_ < data_.size()) {
        const std::uint8_t c = data_[pos_];
        if (c == '<') {
            t.kind = Tok::Kind::Hex;
            t.bytes.clear();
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
            if (i + 3 >= b.size()) return false;
            const char32_t lo = (static_cast<std::uint8_t>(b[i + 2]) << 8) | static_cast<std::uint8_t>(b[i + 3]);
            if (lo < 0xDC00 || lo > 0xDFFF) return false;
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
    std::array<Tok, 3> window;
    std::size_t held = 0;  // tokens in the window
    ToUnicodeMap map;
    std::size_t writes = 0;
    std::u32string chars;  // scratch

    // Whether token k of the window exists (reading more as needed).
    bool has(std::size_t k) {
        while (held <= k) {
            if (!lexer.next(window[held])) return false;
            ++held;
        }
        return true;
    }
    const Tok& at(std::size_t k) const { return window[k]; }
    bool hex(std::size_t k) { return has(k) && window[k].kind == Tok::Kind::Hex; }
    void consume(std::size_t n) {
        for (std::size_t i = n; i < held; ++i) std::swap(window[i - n], window[i]);
        held -= n;
    }
    bool full() const noexcept { return writes >= max_tounicode_writes; }

    void add(std::uint16_t code, std::string text) {
        ++writes;
        map.insert_or_assign(code, std::move(text));
    }

    void add_dest(std::uint16_t code, const std::string& dest) {
        if (!utf16_chars(dest, chars) || chars.empty()) return;
        std::string text;
        for (char32_t c : chars) utf8::append(text, c);
        add(code, std::move(text));
    }

    // Both stop at the first token that does not continue the section, which stays for the walk.
    void bfchar() {
        while (hex(0) && hex(1) && !full()) {
            add_dest(code_of(at(0).bytes), at(1).bytes);
            consume(2);
        }
    }

    void bfrange() {
        while (hex(0) && hex(1) && has(2) && !full()) {
            const std::uint32_t lo = code_of(at(0).bytes);
            const std::uint32_t hi = code_of(at(1).bytes);
            const Tok& third = at(2);
            if (third.kind == Tok::Kind::Hex) {
                if (utf16_chars(third.bytes, chars) && !chars.empty()) {
                    const char32_t last = chars.back();
                    std::string prefix;
                    for (std::size_t k = 0; k + 1 < chars.size(); ++k) utf8::append(prefix, chars[k]);
                    for (std::uint32_t code = lo; code <= hi && !full(); ++code) {
                        const char32_t c = last + (code - lo);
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

    void run() {
        while (has(0) && !full()) {
            const Tok& t = at(0);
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
    return std::move(r.map);
}

// ---- registered collections -------------------------------------------------------------

namespace {

ToUnicodeMap read_collection(const std::filesystem::path& path) {
    ToUnicodeMap map;
    std::ifstream in(path);
    std::string line;
    for (std::uint32_t cid = 0; cid <= 0xFFFF && std::getline(in, line); ++cid) {
        char32_t cp = 0;
        std::size_t digits = 0;
        for (const char c : line) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0 || ++digits > 6) break;
            cp = cp * 16 + static_cast<char32_t>(d);
        }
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
    const std::lock_guard lock(mu);
    if (const auto it = read.find(key); it != read.end()) return it->second;
    std::shared_ptr<const ToUnicodeMap> map;
    std::error_code ec;
    if (std::filesystem::is_regular_file(key, ec)) {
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
        const auto it = std::lower_bound(cid_widths.begin(), cid_widths.end(), code,
                                         [](const auto& e, std::uint32_t c) { return e.first < c; });
        return it != cid_widths.end() && it->first == code ? it->second : default_width;
    }
    if (code < first_char || code - first_char >= widths.size()) return default_width;
    return widths[code - first_char];
}

namespace {

std::uint32_t code_value(double v) noexcept { return numeric::saturating_cast<std::uint32_t>(v); }

// Reads /W groups into (code, width) writes, in file order, at most `max_cid_width_writes`.
std::vector<std::pair<std::uint32_t, double>> read_w(const std::vector<Obj>& w) {
    std::vector<std::pair<std::uint32_t, double>> out;
    out.reserve(std::min(w.size(), max_cid_width_writes));
    auto room = [&] { return out.size() < max_cid_width_writes; };
    std::size_t i = 0;
    while (i + 1 < w.size() && room()) {
        const auto c = f32_number(w[i]);
        if (!c) break;
        const std::uint32_t first = code_value(*c);
        const auto c_last = f32_number(w[i + 1]);
        if (!c_last) {
            if (!w[i + 1].is_array()) break;
            std::uint64_t code = first;
            for (const Obj& e : w[i + 1].items()) {
                if (code > std::numeric_limits<std::uint32_t>::max() || !room()) break;
                if (const auto width = f32_number(e)) out.emplace_back(static_cast<std::uint32_t>(code), *width);
                ++code;
            }
            i += 2;
            continue;
        }
        if (i + 2 >= w.size()) break;
        const auto width = f32_number(w[i + 2]);
        if (!width) break;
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
        const bool ascending = std::adjacent_find(writes.begin(), writes.end(), [](const auto& a, const auto& b) {
                                   return a.first >= b.first;
                               }) == writes.end();
        if (!ascending) {
            std::stable_sort(writes.begin(), writes.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            // Of equal codes the last written wins.
            std::size_t out = 0;
            for (std::size_t k = 0; k < writes.size(); ++k) {
                if (k + 1 < writes.size() && writes[k + 1].first == writes[k].first) continue;
                writes[out++] = writes[k];
            }
            writes.resize(out);
        }
        fw.cid_widths = std::move(writes);
        return fw;
    }
    fw.widths = floats_of(doc, font.get("Widths"));
    if (fw.widths.empty()) return std::nullopt;
    const Obj first = font.get("FirstChar");
    if (first.is_int())
        fw.first_char = static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(first.int_value().value_or(0), 0, std::numeric_limits<std::uint32_t>::max()));
    const Obj descriptor = resolve_dictionary(doc, font.get("FontDescriptor"));
    fw.default_width = descriptor ? f32_number(descriptor.get("MissingWidth")).value_or(0.0) : 0.0;
    // A Type 3 font's widths are in its own glyph space, which its FontMatrix maps to text space
    // (often 2048 or 100 units to the em, not 1000): in thousandths they are scaled by it.
    if (font.get("Subtype").is_name("Type3")) {
        const std::vector<double> m = floats_of(doc, font.get("FontMatrix"));
        if (m.size() == 6 && std::isfinite(m[0]) && m[0] > 0 && m[0] <= 1) {
            for (double& w : fw.widths) w *= m[0] * 1000;
            fw.default_width *= m[0] * 1000;
        }
    }
    return fw;
}

// ---- simple-font encodings ----------------------------------------------------------

namespace {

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
    const bool symbolic = (flags & 4) != 0;

    const Obj enc = resolve_obj(doc, font.get("Encoding"));
    if (const auto base = base_named(enc)) return Encoding(*base);
    if (!enc.is_dict()) {
        if (symbolic) return std::nullopt;
        return Encoding(font_encoding::Base::Standard);
    }
    const auto base = base_named(enc.get("BaseEncoding"));
    Encoding out = base ? Encoding(*base) : symbolic ? Encoding() : Encoding(font_encoding::Base::Standard);
    std::int64_t code = -1;  // no code given yet: names before the first number change nothing
    for (const Obj& item : resolve_array(doc, enc.get("Differences")).items()) {
        if (item.is_int()) {
            code = item.int_value().value_or(-1);
        } else if (const auto name = item.name()) {
            if (code >= 0 && code <= 255) out.set_glyph(static_cast<std::uint8_t>(code), *name);
            if (code >= 0 && code <= 255) ++code;
        }
    }
    return out;
}

}  // namespace pdf_import
