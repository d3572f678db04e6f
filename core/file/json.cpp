/*
 * Reads and writes JSON straight from and into the caller's types, with no tree in between. The
 * Reader moves one cursor through the text: a read peeks at the next kind, takes the value and
 * steps past it, while read_fields and the variant functions drive it by tables of names. The
 * first failure is kept with its position and makes later reads return false, so callers may stop
 * at any false. String views can point into one shared scratch buffer and must be used before the
 * next string is read. The Writer appends indented text, tracking depth, a pending key and whether
 * the open container is empty.
 */
#include "file/json.h"
#include "base/utf8.h"

#include "base/numeric.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace json {

namespace {

// JSON's own four blanks; anything else between tokens, such as a form feed, makes peek return
// Kind::Bad.
bool is_ws(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Returns -1 for a character that is no hex digit, which the caller must test before converting to
// unsigned.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a number lexeme that does not fit a double lies above its range (rather than
// below it): its decimal magnitude, leading digit position plus exponent, is positive.
bool magnitude_too_large(std::string_view lex) {
    // Worked through: "1e400" has one integer digit, so 1 + 400 = 401, above the range.
    // "0.001e-400" has no integer digits and two zeros after the point, so -400 - 2 = -402, below
    // it. Leading zeros of the integer part are not counted.
    std::size_t i = 0;
    if (i < lex.size() && lex[i] == '-') ++i;
    long long int_digits = 0, lead_zeros = 0;
    bool seen_nonzero = false;
    for (; i < lex.size() && lex[i] >= '0' && lex[i] <= '9'; ++i) {
        if (lex[i] != '0') seen_nonzero = true;
        if (seen_nonzero) ++int_digits;
    }
    if (i < lex.size() && lex[i] == '.') {
        for (++i; i < lex.size() && lex[i] >= '0' && lex[i] <= '9'; ++i) {
            if (!seen_nonzero && lex[i] == '0' && int_digits == 0) ++lead_zeros;
            else seen_nonzero = true;
        }
    }
    long long exp = 0;
    if (i < lex.size() && (lex[i] == 'e' || lex[i] == 'E')) {
        ++i;
        bool neg = false;
        if (i < lex.size() && (lex[i] == '+' || lex[i] == '-')) neg = lex[i++] == '-';
        // The clamp keeps an exponent of any length from overflowing. The subtraction needs digits
        // only, which scan_number has already made sure of.
        for (; i < lex.size(); ++i) exp = std::min<long long>(exp * 10 + (lex[i] - '0'), 1LL << 40);
        if (neg) exp = -exp;
    }
    const long long mag = int_digits > 0 ? int_digits + exp : exp - lead_zeros;
    return mag > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reader

Kind Reader::peek() noexcept {
    while (pos_ < text_.size() && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) return Kind::End;
    // The first character alone decides, and the cursor stays on it. A kind is therefore a promise
    // to be checked: "nul" is reported as Null here and refused by literal.
    switch (text_[pos_]) {
        case 'n': return Kind::Null;
        case 't':
        case 'f': return Kind::Bool;
        case '"': return Kind::String;
        case '[': return Kind::Array;
        case '{': return Kind::Object;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': return Kind::Number;
        default: return Kind::Bad;
    }
}

// Both numbers start at 1, and the scan from the beginning is made only when an error is reported.
// Columns count characters, not bytes: UTF-8 continuation bytes are passed over, so a two-byte
// letter advances the column by one.
std::pair<std::size_t, std::size_t> Reader::line_column(std::size_t offset) const noexcept {
    offset = std::min(offset, text_.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < offset; ++i)
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
    return {line, column};
}

// Only the first failure is recorded; those met while callers unwind cannot replace it. It returns
// false so that a reading function can fail and return in one statement.
bool Reader::fail_at(std::size_t offset, std::string_view message) {
    if (failed_) return false;
    failed_ = true;
    const auto [line, column] = line_column(offset);
    error_ = fmt::format("{} at line {} column {}", message, line, column);
    return false;
}

// Skips blanks first, so that the error points at the next token and not at the gap before it.
bool Reader::fail(std::string_view message) {
    peek();
    return fail_at(pos_, message);
}

// Reported at the end of the text, wherever the cursor stood when the input ran out.
bool Reader::end_of_input(std::string_view what) {
    return fail_at(text_.size(), fmt::format("EOF while parsing {}", what));
}

// Does not look at what follows the word: "nullx" passes here, and the x is refused by the next
// call that expects a comma, a bracket or the end.
bool Reader::literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return fail_at(pos_, "expected value");
    pos_ += word.size();
    return true;
}

// Scans the unwanted value in order to quote it, so a malformed value is reported as malformed and
// not as the wrong type. Reading 3.5 as a boolean gives "invalid type: floating point `3.5`,
// expected a boolean".
bool Reader::fail_type(std::string_view expected) {
    if (failed_) return false;
    const Kind k = peek();
    // Kept because scanning moves the cursor, while the message belongs at the value's start.
    const std::size_t start = pos_;
    std::string found;
    switch (k) {
        case Kind::Null:
            if (!literal("null")) return false;
            found = "null";
            break;
        case Kind::Bool: {
            const bool t = text_[pos_] == 't';
            if (!literal(t ? "true" : "false")) return false;
            found = t ? "boolean `true`" : "boolean `false`";
            break;
        }
        case Kind::Number: {
            Number n;
            if (!scan_number(n)) return false;
            found = fmt::format("{} `{}`", n.integer ? "integer" : "floating point", n.text);
            break;
        }
        case Kind::String: {
            std::string_view s;
            if (!scan_string(scratch_, s)) return false;
            found = "string ";
            append_quoted(found, s);
            break;
        }
        case Kind::Array: found = "sequence"; break;
        case Kind::Object: found = "map"; break;
        case Kind::End: return end_of_input("a value");
        case Kind::Bad: return fail_at(start, "expected value");
    }
    return fail_at(start, fmt::format("invalid type: {}, expected {}", found, expected));
}

// The cursor must be on a minus sign or a digit, as peek leaves it for Kind::Number. A point or an
// exponent clears integer, so 1e2 counts as floating point. n.text is a view into the input.
bool Reader::scan_number(Number& n) {
    const std::size_t start = pos_;
    const std::size_t size = text_.size();
    auto digit = [&](std::size_t i) { return i < size && text_[i] >= '0' && text_[i] <= '9'; };
    n = Number{};
    n.begin = start;
    if (text_[pos_] == '-') {
        n.negative = true;
        ++pos_;
    }
    // A leading zero ends the integer part: "012" scans as 0, and the 1 left behind fails as an
    // unexpected character.
    if (pos_ < size && text_[pos_] == '0') {
        ++pos_;
    } else if (digit(pos_)) {
        while (digit(pos_)) ++pos_;
    } else {
        return fail_at(start, "invalid number");
    }
    if (pos_ < size && text_[pos_] == '.') {
        ++pos_;
        n.integer = false;
        if (!digit(pos_)) return fail_at(start, "invalid number");
        while (digit(pos_)) ++pos_;
    }
    if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        n.integer = false;
        if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digit(pos_)) return fail_at(start, "invalid number");
        while (digit(pos_)) ++pos_;
    }
    n.end = pos_;
    n.text = text_.substr(start, pos_ - start);
    return true;
}

bool Reader::read_f64(double& out) { return read_float("f64", out); }

// Serves both widths, with expected naming the one asked for in the error. out is written only on
// success.
bool Reader::read_float(std::string_view expected, double& out) {
    if (failed_) return false;
    if (peek() != Kind::Number) return fail_type(expected);
    Number n;
    if (!scan_number(n)) return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
    // from_chars gives the same code for too large and too small, so the digits have to tell them
    // apart: 1e400 fails, while -1e-400 reads as -0.0.
    if (ec == std::errc::result_out_of_range) {
        if (magnitude_too_large(n.text)) return fail_at(n.begin, "number out of range");
        v = n.negative ? -0.0 : 0.0;  // below the smallest subnormal: reads as zero
    } else if (ec != std::errc() || ptr != n.text.data() + n.text.size()) {
        return fail_at(n.begin, "invalid number");
    }
    out = v;
    return true;
}

bool Reader::read_f32(float& out) {
    double d = 0;
    if (!read_float("f32", d)) return false;
    // A finite number too large for a float saturates rather than becoming infinite, which
    // the model could not save again as it was.
    float f = numeric::to_f32(d);
    // For example 1e39 fits a double but no float, and reads as the largest float. 1e400 never
    // gets this far, because read_float refuses it.
    if (std::isinf(f)) f = f > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    out = f;
    return true;
}

// Accepts whole numbers from 0 to max, written without point or exponent, so 2.0 is refused as
// floating point. Any minus sign is refused too, even in -0.
bool Reader::read_unsigned(std::uint64_t max, std::string_view expected, std::uint64_t& out) {
    if (failed_) return false;
    if (peek() != Kind::Number) return fail_type(expected);
    Number n;
    if (!scan_number(n)) return false;
    if (!n.integer)
        return fail_at(n.begin,
                       fmt::format("invalid type: floating point `{}`, expected {}", n.text, expected));
    std::uint64_t v = 0;
    if (!n.negative) {
        const auto [ptr, ec] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
        // 300 read as u8 parses but exceeds max, and a number beyond 64 bits fails in from_chars;
        // both end in the same error below.
        if (ec == std::errc() && v <= max) {
            out = v;
            return true;
        }
    }
    return fail_at(n.begin, fmt::format("invalid value: integer `{}`, expected {}", n.text, expected));
}

// The bound passed to read_unsigned is what makes the narrowing cast lossless, here and in
// read_u32.
bool Reader::read_u8(std::uint8_t& out) {
    std::uint64_t v = 0;
    if (!read_unsigned(0xFF, "u8", v)) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

bool Reader::read_u32(std::uint32_t& out) {
    std::uint64_t v = 0;
    if (!read_unsigned(0xFFFFFFFFu, "u32", v)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

bool Reader::read_u64(std::uint64_t& out) {
    return read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

bool Reader::read_bool(bool& out) {
    if (failed_) return false;
    if (peek() != Kind::Bool) return fail_type("a boolean");
    const bool t = text_[pos_] == 't';
    if (!literal(t ? "true" : "false")) return false;
    out = t;
    return true;
}

// False means either that no null was there, with nothing but blanks consumed, or that reading
// failed. Callers tell the two apart with ok().
bool Reader::take_null() {
    if (failed_ || peek() != Kind::Null) return false;
    return literal("null");
}

bool Reader::read_null(std::string_view expected) {
    if (failed_) return false;
    if (peek() != Kind::Null) return fail_type(expected);
    return literal("null");
}

// Reads the string at pos_ (its opening quote). Without escapes or invalid UTF-8 the result
// is a view into the text; otherwise it is decoded into `buf` and the view points there.
bool Reader::scan_string(std::string& buf, std::string_view& view) {
    // Plain stretches are not copied one character at a time: seg marks the first raw byte not yet
    // taken over. In "a\nb" the escape flushes the a, appends a newline and moves seg to the b,
    // which the closing quote flushes. If nothing was flushed, the view can point at the input
    // itself.
    const std::size_t size = text_.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    std::size_t seg = ++pos_;
    bool building = false;
    auto flush = [&](std::size_t upto) {
        if (!building) {
            // buf may still hold an earlier string, so it is emptied at the first flush, not on
            // entry.
            buf.clear();
            building = true;
        }
        buf.append(text_.data() + seg, upto - seg);
    };
    for (;;) {
        while (pos_ < size) {
            const unsigned char c = bytes[pos_];
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++pos_;
        }
        if (pos_ >= size) return end_of_input("a string");
        const unsigned char c = bytes[pos_];
        if (c == '"') {
            if (building) {
                flush(pos_);
                view = buf;
            } else {
                view = text_.substr(seg, pos_ - seg);
            }
            ++pos_;
            return true;
        }
        if (c < 0x20)
            return fail_at(pos_, "control character (\\u0000-\\u001F) found while parsing a string");
        if (c >= 0x80) {
            // A malformed sequence's maximal invalid part becomes one U+FFFD.
            const utf8::Decoded d = utf8::decode(text_, pos_);
            // A valid sequence simply stays in the current stretch. The loop relies on d.len being
            // at least 1 in both branches; a zero would never move on.
            if (d.valid) {
                pos_ += d.len;
            } else {
                flush(pos_);
                buf.append(kReplacement);
                pos_ += d.len;
                seg = pos_;
            }
            continue;
        }
        // Backslash escape.
        flush(pos_);
        // Remembers the backslash, so that an unknown escape is reported where it begins.
        const std::size_t esc = pos_;
        if (++pos_ >= size) return end_of_input("a string");
        switch (text_[pos_++]) {
            case '"': buf += '"'; break;
            case '\\': buf += '\\'; break;
            case '/': buf += '/'; break;
            case 'b': buf += '\b'; break;
            case 'f': buf += '\f'; break;
            case 'n': buf += '\n'; break;
            case 'r': buf += '\r'; break;
            case 't': buf += '\t'; break;
            case 'u': {
                auto hex4 = [&](std::uint32_t& cp) {
                    if (pos_ + 4 > size) return end_of_input("a string");
                    cp = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int h = hex_value(text_[pos_ + k]);
                        if (h < 0) return fail_at(pos_ + k, "invalid escape");
                        cp = cp * 16 + static_cast<std::uint32_t>(h);
                    }
                    pos_ += 4;
                    return true;
                };
                std::uint32_t cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate needs its low half next; alone it cannot be UTF-8.
                    std::uint32_t lo = 0;
                    if (pos_ + 1 < size && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
                        const std::size_t save = pos_;
                        pos_ += 2;
                        if (!hex4(lo)) return false;
                        if (lo >= 0xDC00 && lo <= 0xDFFF) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        } else {
                            pos_ = save;
                            cp = 0xFFFD;
                        }
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                utf8::append(buf, char32_t(cp));
                break;
            }
            default: return fail_at(esc, "invalid escape");
        }
        // Raw text resumes after the escape; without this the escape's own characters would be
        // copied as well.
        seg = pos_;
    }
}

// The view may lie in scratch_, which the next string, key or skipped value can overwrite. Use
// read_string for text that has to last.
bool Reader::read_string_view(std::string_view& out) {
    if (failed_) return false;
    if (peek() != Kind::String) return fail_type("a string");
    return scan_string(scratch_, out);
}

bool Reader::read_string(std::string& out) {
    std::string_view v;
    if (!read_string_view(v)) return false;
    out.assign(v);
    return true;
}

bool Reader::open(char bracket, std::string_view expected) {
    if (failed_) return false;
    const Kind want = bracket == '{' ? Kind::Object : Kind::Array;
    if (peek() != want) return fail_type(expected);
    // This bound also limits the recursion of skip_value, which opens each nested container
    // through here.
    if (depth_ >= kMaxDepth) return fail_at(pos_, "recursion limit exceeded");
    ++pos_;
    ++depth_;
    // first_ is indexed by the new depth, from 1 up to kMaxDepth, so each level remembers
    // separately whether a comma is due.
    first_[static_cast<std::size_t>(depth_)] = true;
    return true;
}

bool Reader::begin_object(std::string_view expected) { return open('{', expected); }
bool Reader::begin_array(std::string_view expected) { return open('[', expected); }

// True leaves the cursor behind the colon, and the caller must consume exactly one value before
// calling again. False means the object was closed or reading failed, so ok() has to be checked
// after the loop.
bool Reader::next_key(std::string_view& key) {
    if (failed_) return false;
    const std::size_t size = text_.size();
    auto skip = [&] {
        while (pos_ < size && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    };
    skip();
    if (pos_ >= size) return end_of_input("an object");
    char c = text_[pos_];
    bool& first = first_[static_cast<std::size_t>(depth_)];
    if (c == '}') {
        // mark_ is the place for errors about the object as a whole, such as a missing field;
        // otherwise it holds the start of the latest key.
        mark_ = pos_++;
        --depth_;
        return false;
    }
    if (first) {
        first = false;
    } else {
        if (c != ',') return fail_at(pos_, "expected `,` or `}`");
        ++pos_;
        skip();
        if (pos_ >= size) return end_of_input("an object");
        c = text_[pos_];
        if (c == '}') return fail_at(pos_, "trailing comma");
    }
    if (c != '"') return fail_at(pos_, "key must be a string");
    mark_ = pos_;
    if (!scan_string(scratch_, key)) return false;
    skip();
    if (pos_ >= size) return end_of_input("an object");
    if (text_[pos_] != ':') return fail_at(pos_, "expected `:`");
    ++pos_;
    return true;
}

// Has the same contract as next_key, with the cursor left at the element. It does not inspect a
// first element, so in "[,1]" the comma is refused by whatever reads the value.
bool Reader::next_element() {
    if (failed_) return false;
    const std::size_t size = text_.size();
    auto skip = [&] {
        while (pos_ < size && is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    };
    skip();
    if (pos_ >= size) return end_of_input("a list");
    bool& first = first_[static_cast<std::size_t>(depth_)];
    if (text_[pos_] == ']') {
        mark_ = pos_++;
        --depth_;
        return false;
    }
    if (first) {
        first = false;
        return true;
    }
    if (text_[pos_] != ',') return fail_at(pos_, "expected `,` or `]`");
    ++pos_;
    skip();
    if (pos_ >= size) return end_of_input("a list");
    if (text_[pos_] == ']') return fail_at(pos_, "trailing comma");
    return true;
}

// Checks what it passes over: a syntax error inside an ignored field still fails the reading.
bool Reader::skip_value() {
    if (failed_) return false;
    switch (peek()) {
        case Kind::Null: return literal("null");
        case Kind::Bool: return literal(text_[pos_] == 't' ? "true" : "false");
        case Kind::Number: {
            Number n;
            return scan_number(n);
        }
        case Kind::String: {
            std::string_view v;
            return scan_string(scratch_, v);
        }
        case Kind::Array:
            if (!open('[', "a sequence")) return false;
            while (next_element())
                if (!skip_value()) return false;
            // The loop ends on the closing bracket and on an error alike; ok() tells which it was.
            return ok();
        case Kind::Object: {
            if (!open('{', "a map")) return false;
            std::string_view k;
            while (next_key(k))
                if (!skip_value()) return false;
            return ok();
        }
        case Kind::End: return end_of_input("a value");
        case Kind::Bad: break;
    }
    return fail_at(pos_, "expected value");
}

// Belongs after the outermost value, since nothing before it objects to text that follows.
bool Reader::finish() {
    if (failed_) return false;
    if (peek() != Kind::End) return fail_at(pos_, "trailing characters");
    return true;
}

// ---------------------------------------------------------------------------------------
// Writer

void append_quoted(std::string& out, std::string_view s) {
    // Cannot fail: malformed UTF-8 is replaced rather than reported. DEL and the C1 controls are
    // escaped although JSON allows them raw, and other valid non-ASCII text is copied unchanged.
    // As in scan_string, seg and i bound a stretch that is copied in one piece.
    static constexpr char kHex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    out += '"';
    std::size_t seg = 0, i = 0;
    auto flush = [&] { out.append(s.data() + seg, i - seg); };
    auto escape_byte = [&](unsigned c) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    while (i < n) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c < 0x80) {
            flush();
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default: escape_byte(c); break;  // other C0 controls and DEL
            }
            seg = ++i;
            continue;
        }
        const utf8::Decoded d = utf8::decode(s, i);
        // A length of 0 stands for malformed here, while d.len still says how many bytes to pass
        // over.
        const std::size_t len = d.valid ? d.len : 0;
        if (len == 0) {
            flush();
            out += kReplacement;
            i += d.len;
            seg = i;
        } else if (len == 2 && c == 0xC2 && p[i + 1] < 0xA0) {
            flush();  // C1 control, U+0080 to U+009F
            escape_byte(p[i + 1]);
            i += 2;
            seg = i;
        } else {
            i += len;
        }
    }
    flush();
    out += '"';
}

void Writer::indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }

// Must run before anything is appended for a value or a key. A value after its key stays on the
// same line and clears the flag; at depth 0 nothing is needed; otherwise it starts a new line,
// after a comma unless this is the container's first item.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0) return;
    out_ += first_ ? "\n" : ",\n";
    first_ = false;
    indent();
}

void Writer::begin_object() {
    before_value();
    out_ += '{';
    ++depth_;
    first_ = true;
}

// The depth drops first, so the brace lines up with the line that opened the object. An empty
// object stays on one line as {}.
void Writer::end_object() {
    --depth_;
    if (!first_) {
        out_ += '\n';
        indent();
    }
    out_ += '}';
    // One flag is enough for all depths: once a container closes, its parent holds at least that
    // one item and cannot be empty.
    first_ = false;
}

void Writer::begin_array() {
    before_value();
    out_ += '[';
    ++depth_;
    first_ = true;
}

void Writer::end_array() {
    --depth_;
    if (!first_) {
        out_ += '\n';
        indent();
    }
    out_ += ']';
    first_ = false;
}

// The key takes the comma and the line break, and after_key_ keeps the value from adding its own.
// Exactly one value has to follow.
void Writer::key(std::string_view name) {
    before_value();
    append_quoted(out_, name);
    out_ += ": ";
    after_key_ = true;
}

// JSON keys must be strings, so the number is written in quotes; read_number_key is the reverse.
// The largest 64-bit value has 20 digits, which fit the buffer.
void Writer::number_key(std::uint64_t k) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, k);
    key(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void Writer::null() {
    before_value();
    out_ += "null";
}

void Writer::boolean(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void Writer::u64(std::uint64_t v) {
    before_value();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

namespace {
// JSON has no infinities or NaN. Infinity becomes the largest finite value of its sign, and NaN
// becomes nan_as, or 0 if that is not finite either.
template <class F>
void append_float(std::string& out, F v, double nan_as) {
    if (!std::isfinite(v)) {
        if (std::isnan(v)) {
            v = std::isfinite(nan_as) ? static_cast<F>(nan_as) : F(0);
        } else {
            v = v > 0 ? std::numeric_limits<F>::max() : std::numeric_limits<F>::lowest();
        }
    }
    char buf[40];
    // Without a precision, to_chars gives the shortest text that reads back to the same value.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
    // Whole values come out as bare digits, so 3 is written as 3.0 and is recognised as floating
    // point when read.
    if (std::find_if(buf, r.ptr, [](char c) { return c == '.' || c == 'e'; }) == r.ptr) out += ".0";
}
}  // namespace

void Writer::f64(double v) {
    before_value();
    append_float(out_, v, nan_as_);
}

// Kept as a float up to the formatting: 0.1f is written as 0.1, whereas widened to double it would
// bring a tail of extra digits.
void Writer::f32(float v) {
    before_value();
    append_float(out_, v, nan_as_);
}

void Writer::string(std::string_view s) {
    before_value();
    append_quoted(out_, s);
}

// ---------------------------------------------------------------------------------------
// Records and enumerations

bool fail_length(Reader& r, std::size_t offset, std::size_t got, std::string_view expected) {
    return r.fail_at(offset, fmt::format("invalid length {}, expected {}", got, expected));
}

bool fail_count(Reader& r, std::size_t offset, std::size_t got, std::size_t n) {
    return fail_length(r, offset, got, fmt::format("a sequence of {} elements", n));
}

// Call it straight after next_key: the error is placed at mark_, which reading a nested value
// would move. Leading zeros are accepted, so "007" is 7.
bool read_number_key(Reader& r, std::string_view key, std::uint64_t max, std::uint64_t& out) {
    // Decimal digits only: no sign, no space, no exponent.
    const bool digits = !key.empty() && std::all_of(key.begin(), key.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
    std::uint64_t v = 0;
    if (digits) {
        const auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
        if (ec == std::errc() && v <= max) {
            out = v;
            return true;
        }
    }
    std::string quoted;
    append_quoted(quoted, key);
    const std::string_view expected = max == 0xFF ? "u8" : max == 0xFFFF ? "u16" : max == 0xFFFFFFFFu ? "u32" : "u64";
    return r.fail_at(r.mark(), fmt::format("invalid value: string {}, expected {} as a map key", quoted, expected));
}

// Fills out from an object, matched by name, or from an array, matched by table position;
// reordering a table therefore changes the meaning of arrays already written. Unknown names are
// skipped. Fields that do not appear keep what out held before the call.
bool read_fields(Reader& r, std::string_view expected, std::span<const Field> fields,
                 std::size_t min_len, void* out) {
    // seen has one bit per field, which is where the limit of 64 comes from.
    assert(fields.size() <= 64);
    const Kind kind = r.peek();
    if (kind == Kind::Object) {
        if (!r.begin_object(expected)) return false;
        std::uint64_t seen = 0;
        std::size_t guess = 0;  // writers put keys in table order: try the next one first
        std::string_view key;
        while (r.next_key(key)) {
            // With keys in table order each one matches at the first comparison. Any other key
            // costs a scan of the table, and the guess then continues behind the field found.
            std::size_t i = guess < fields.size() && fields[guess].name == key ? guess : fields.size();
            if (i == fields.size())
                for (i = 0; i < fields.size() && fields[i].name != key; ++i) {
                }
            if (i == fields.size()) {
                if (!r.skip_value()) return false;
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << i;
            // Tested before the value is read, while mark_ still points at the repeated key.
            if (seen & bit)
                return r.fail_at(r.mark(), fmt::format("duplicate field `{}`", fields[i].name));
            if (!fields[i].read(r, out)) return false;
            seen |= bit;
            guess = i + 1;
        }
        if (!r.ok()) return false;
        // Runs only after a proper close, so mark_ is the closing brace and the missing field is
        // reported there.
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].need == Need::Required && !(seen & (std::uint64_t{1} << i)))
                return r.fail_at(r.mark(), fmt::format("missing field `{}`", fields[i].name));
        return true;
    }
    if (kind == Kind::Array) {
        if (!r.begin_array(expected)) return false;
        std::size_t n = 0;
        auto length_error = [&](std::size_t offset, std::size_t got) {
            return fail_length(r, offset, got,
                               fmt::format("{} with {} elements", expected, fields.size()));
        };
        while (r.next_element()) {
            if (n == fields.size()) return length_error(r.offset(), n + 1);
            if (!fields[n].read(r, out)) return false;
            ++n;
        }
        if (!r.ok()) return false;
        // The array form does not consult Need; min_len alone decides how many trailing fields may
        // be absent. With 10 fields and a min_len of 8, arrays of 8 to 10 elements are accepted.
        if (n < min_len) return length_error(r.mark(), n);
        return true;
    }
    return r.fail_type(expected);
}

void write_fields(Writer& w, std::span<const Field> fields, const void* in) {
    w.begin_object();
    for (const Field& f : fields) {
        // A field left out here can be read back only if it is not Required in the same table.
        if (f.is_empty && f.is_empty(in)) continue;
        w.key(f.name);
        // Set anew for each field, because a nested record resets it to 0 when it ends.
        w.nan_as(f.nan_as);
        f.write(w, in);
    }
    w.nan_as(0.0);
    w.end_object();
}

bool fail_unknown_variant(Reader& r, std::size_t offset, std::string_view name,
                          std::span<const std::string_view> names) {
    // The name as a JSON string (control characters escaped), in backquotes like the others.
    std::string quoted;
    append_quoted(quoted, name);
    // Swaps the surrounding quotes for backquotes. Both exist even for an empty name, since
    // append_quoted always writes the pair.
    quoted.front() = quoted.back() = '`';
    std::string msg = "unknown variant " + quoted;
    if (names.empty()) {
        msg += ", there are no variants";
    } else if (names.size() == 1) {
        msg += fmt::format(", expected `{}`", names[0]);
    } else if (names.size() == 2) {
        msg += fmt::format(", expected `{}` or `{}`", names[0], names[1]);
    } else {
        msg += ", expected one of ";
        for (std::size_t i = 0; i < names.size(); ++i)
            msg += fmt::format("{}`{}`", i ? ", " : "", names[i]);
    }
    return r.fail_at(offset, msg);
}

// Accepts "Name", setting bare, or {"Name": value}, leaving the cursor at the value. In the second
// case the caller reads that value and then calls end_variant.
bool begin_variant(Reader& r, std::string_view expected, std::span<const std::string_view> names,
                   std::size_t& index, bool& bare) {
    const Kind kind = r.peek();
    // Taken after peek has skipped the blanks, so it is the start of the token itself.
    const std::size_t start = r.offset();
    auto find = [&](std::string_view name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        return names.size();
    };
    if (kind == Kind::String) {
        std::string_view name;
        if (!r.read_string_view(name)) return false;
        index = find(name);
        if (index == names.size()) return fail_unknown_variant(r, start, name, names);
        bare = true;
        return true;
    }
    if (kind != Kind::Object) return r.fail_type(expected);
    if (!r.begin_object(expected)) return false;
    std::string_view name;
    // An empty object ends the keys without an error, so one is raised here; if next_key itself
    // failed, its message stands. The result is false either way.
    if (!r.next_key(name)) return r.ok() && r.fail_at(r.mark(), "expected variant identifier");
    index = find(name);
    if (index == names.size()) return fail_unknown_variant(r, r.mark(), name, names);
    bare = false;
    return true;
}

// A further key means the object names two variants, hence the length of 2. Otherwise next_key has
// consumed the closing brace or failed, and ok() says which.
bool end_variant(Reader& r) {
    std::string_view name;
    if (r.next_key(name)) return fail_length(r, r.mark(), 2, "map with a single key");
    return r.ok();
}

// For a caller that received the bare form of a variant that needs a value.
bool fail_bare_variant(Reader& r, std::size_t offset, std::string_view form) {
    return r.fail_at(offset, fmt::format("invalid type: unit variant, expected {}", form));
}

bool read_variant_name(Reader& r, std::string_view expected, std::span<const std::string_view> names,
                       std::size_t& index) {
    bool bare = false;
    if (!begin_variant(r, expected, names, index, bare)) return false;
    // A bare name is already complete. The object form still needs its unit value and then its
    // closing brace, in that order.
    return bare || (read_unit_value(r) && end_variant(r));
}

}  // namespace json
