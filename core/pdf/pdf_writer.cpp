/*
 * Builds PDF syntax as text in growing strings, compresses bytes with zlib and assembles the
 * finished file. Values and content operators are formatted on their own first; a Value then goes
 * to the Writer, which notes the byte position where each object begins and turns those positions
 * into the cross-reference table. The Writer keeps the message of the first refusal, writes no
 * object after it and reports it only from finish(), so the result of finish() is where a failed
 * export shows.
 */
#include "pdf/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace pdf_writer {

void append_number(std::string& out, float v) {
    if (!std::isfinite(v) || v == 0.0f) {
        out += '0';
        return;
    }
    // Fixed notation with no precision gives the shortest digits that round-trip; the largest
    // float needs 39 digits before the point.
    char buf[64];
    // Very small values give the longest text, a sign, "0." and a run of zeros before the digits,
    // about fifty characters; 64 bytes therefore hold every float and the result's error code
    // needs no check.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, res.ptr);
    // Readers take a number without a point for an integer, and integers past 64 bits (or
    // past a reader's 32-bit limit) fail to read; such a whole number keeps a point.
    if (std::fabs(v) >= 2147483648.0f && std::string_view(buf, res.ptr).find('.') == std::string_view::npos)
        out += ".0";
}

std::string number(float v) {
    std::string s;
    append_number(s, v);
    return s;
}

// ---- values ------------------------------------------------------------------

void Value::sep() {
    // No finished token ends in "[" or "<<": name() escapes both characters and strings end with
    // their own closing delimiter. The last bytes are thus enough to recognise a bracket just
    // opened, after which no space is put.
    if (out_.empty()) return;
    const char last = out_.back();
    if (last == '[' || (last == '<' && out_.size() >= 2 && out_[out_.size() - 2] == '<')) return;
    out_ += ' ';
}

Value& Value::dict() {
    sep();
    out_ += "<<";
    ++depth_;
    return *this;
}
Value& Value::end_dict() {
    // A close with nothing open is remembered for good. Were the depth merely lowered to −1, a
    // later dict() would bring it back to 0 and the value would pass as balanced.
    if (depth_ <= 0) broken_ = true;
    else --depth_;
    out_ += " >>";
    return *this;
}
Value& Value::array() {
    sep();
    out_ += '[';
    ++depth_;
    return *this;
}
Value& Value::end_array() {
    if (depth_ <= 0) broken_ = true;
    else --depth_;
    out_ += ']';
    return *this;
}

Value& Value::name(std::string_view n) {
    sep();
    out_ += '/';
    static constexpr std::string_view kDelims = "()<>[]{}/%#";
    for (unsigned char c : n) {
        // "#" is among the escaped characters because it introduces the escapes: "A B" becomes
        // "A#20B", and a literal "A#20B" becomes "A#2320B".
        if (c < 0x21 || c > 0x7E || kDelims.find(static_cast<char>(c)) != std::string_view::npos)
            out_ += fmt::format("#{:02X}", c);
        else
            out_ += static_cast<char>(c);
    }
    return *this;
}

Value& Value::num(float v) {
    sep();
    append_number(out_, v);
    return *this;
}
Value& Value::integer(std::int64_t v) {
    sep();
    out_ += fmt::format("{}", v);
    return *this;
}
Value& Value::boolean(bool v) {
    sep();
    out_ += v ? "true" : "false";
    return *this;
}
Value& Value::null() {
    sep();
    out_ += "null";
    return *this;
}
Value& Value::ref(ObjNum n) {
    sep();
    out_ += fmt::format("{} 0 R", n);
    return *this;
}

Value& Value::text(std::string_view bytes) {
    sep();
    out_ += '(';
    for (unsigned char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            out_ += '\\';
            out_ += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7E) {
            // Always three octal digits, so that a digit following the byte is not read as part of
            // the escape: byte 7 and then "1" gives "\0071".
            out_ += fmt::format("\\{:03o}", c);
        } else {
            out_ += static_cast<char>(c);
        }
    }
    out_ += ')';
    return *this;
}

Value& Value::hex(std::span<const std::uint8_t> bytes) {
    sep();
    out_ += '<';
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (std::uint8_t b : bytes) {
        out_ += kHex[b >> 4];
        out_ += kHex[b & 15];
    }
    out_ += '>';
    return *this;
}

Value& Value::nums(std::span<const float> vs) {
    for (float v : vs) num(v);
    return *this;
}

Value& Value::num_array(std::span<const float> vs) {
    array();
    nums(vs);
    return end_array();
}

// ---- content -------------------------------------------------------------------

Content& Content::op(std::string_view op, std::initializer_list<float> operands) {
    // The parameter hides the method's name, hence "this->"; the explicit span selects the other
    // overload.
    return this->op(op, std::span<const float>(operands.begin(), operands.size()));
}

Content& Content::op(std::string_view op, std::span<const float> operands) {
    for (float v : operands) {
        append_number(out_, v);
        out_ += ' ';
    }
    out_ += op;
    out_ += '\n';
    return *this;
}

Content& Content::dash(std::span<const float> lengths, float phase) {
    Value v;
    v.num_array(lengths).num(phase);
    out_ += v.str();
    out_ += " d\n";
    return *this;
}

Content& Content::name_op(std::string_view name, std::string_view op) {
    // Going through Value gives the name the same #xx escapes as Value::key, so it matches the key
    // written in a resource dictionary.
    Value v;
    v.name(name);
    out_ += v.str();
    out_ += ' ';
    out_ += op;
    out_ += '\n';
    return *this;
}

Content& Content::font(std::string_view name, float size) {
    Value v;
    v.name(name).num(size);
    out_ += v.str();
    out_ += " Tf\n";
    return *this;
}

Content& Content::codes(std::span<const std::uint16_t> codes, std::string_view op) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out_ += '<';
    // Each code takes exactly four digits, high nibble first, so the codes need no separator:
    // 0x0041 gives "0041".
    for (std::uint16_t c : codes)
        for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(c >> shift) & 15];
    out_ += "> ";
    out_ += op;
    out_ += '\n';
    return *this;
}

Content& Content::begin_actual_text(char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto hex4 = [&](std::uint32_t v) {
        for (int shift = 12; shift >= 0; shift -= 4) out_ += kHex[(v >> shift) & 15];
    };
    // FEFF is the byte order mark that makes the string UTF-16BE, the form the digits below
    // follow.
    out_ += "/Span <</ActualText <FEFF";
    // Characters past 0xFFFF need a surrogate pair: for U+1F600, v is 0xF600, its upper bits 0x3D
    // give D83D and its lower ten bits 0x200 give DE00.
    if (c > 0xFFFF) {
        const std::uint32_t v = c - 0x10000;
        hex4(0xD800 + (v >> 10));
        hex4(0xDC00 + (v & 0x3FF));
    } else {
        hex4(c);
    }
    // The first ">" ends the hexadecimal string, the other two the dictionary.
    out_ += ">>> BDC\n";
    return *this;
}

// ---- compression ---------------------------------------------------------------------

Bytes deflate(std::span<const std::uint8_t> data, int level) {
    z_stream z{};
    // An empty result means failure: even empty input compresses to a few bytes of header and
    // checksum.
    if (deflateInit(&z, std::clamp(level, 0, 9)) != Z_OK) return {};
    Bytes out;
    out.reserve(data.size() / 2 + 64);
    // zlib counts in 32-bit units: the input goes in bounded pieces (the loop of zlib's own
    // example).
    constexpr std::size_t kChunk = std::size_t{1} << 24;
    std::uint8_t buf[1 << 16];
    std::size_t in_at = 0;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t in_now = std::min(data.size() - in_at, kChunk);
        z.next_in = const_cast<Bytef*>(data.data() + in_at);
        z.avail_in = static_cast<uInt>(in_now);
        in_at += in_now;
        // The last piece carries Z_FINISH. Empty input reaches it on the first pass, so the loop
        // ends there too.
        flush = in_at == data.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            // Only a stream error is fatal. When the output ended exactly at the buffer's end, the
            // next call may report that it had nothing to do; it leaves the buffer empty and the
            // inner loop stops.
            if (::deflate(&z, flush) == Z_STREAM_ERROR) {
                deflateEnd(&z);
                return {};
            }
            out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

// ---- the file -------------------------------------------------------------------------

Writer::Writer() {
    out_ = "%PDF-1.7\n%\x80\x80\x80\x80\n\n";
    // Entry 0 stands for no object, which lets the vector be indexed by object number. Zero can
    // mean "not written" because the header already occupies the file's first bytes.
    offsets_.push_back(0);
}

bool Writer::begin(ObjNum n) {
    if (!error_.empty()) return false;
    if (n == 0 || n > kMaxObject) {
        // Number 0 is what an exhausted Counter hands out, hence the different message.
        error_ = n == 0 ? "too many PDF objects" : fmt::format("object number {} out of range", n);
        return false;
    }
    if (n < offsets_.size() && offsets_[n] != 0) {
        error_ = fmt::format("object {} written twice", n);
        return false;
    }
    if (n >= offsets_.size()) offsets_.resize(std::size_t{n} + 1, 0);
    // Taken before the "n 0 obj" line is appended, since the table must point at that line.
    offsets_[n] = out_.size();
    out_ += fmt::format("{} 0 obj\n", n);
    return true;
}

void Writer::object(ObjNum n, const Value& value) {
    // Checked before begin(), so a refused value leaves neither a half-written object nor an
    // offset behind.
    if (!value.balanced()) {
        if (error_.empty()) error_ = fmt::format("object {} is not balanced", n);
        return;
    }
    if (!begin(n)) return;
    out_ += value.str();
    out_ += "\nendobj\n";
}

void Writer::stream(ObjNum n, const Value& dict, std::span<const std::uint8_t> data) {
    if (!dict.balanced()) {
        if (error_.empty()) error_ = fmt::format("object {} is not balanced", n);
        return;
    }
    if (!begin(n)) return;
    out_ += "<<";
    if (!dict.str().empty()) {
        out_ += ' ';
        out_ += dict.str();
    }
    // The length counts the data alone; the line break before "endstream" lies outside it.
    out_ += fmt::format(" /Length {} >>\nstream\n", data.size());
    out_.append(reinterpret_cast<const char*>(data.data()), data.size());
    out_ += "\nendstream\nendobj\n";
}

std::expected<Bytes, std::string> Writer::finish(ObjNum root) && {
    if (!error_.empty()) return std::unexpected(error_);
    if (root == 0 || root >= offsets_.size() || offsets_[root] == 0)
        return std::unexpected(fmt::format("root object {} was not written", root));
    const std::size_t xref_at = out_.size();
    const std::size_t count = offsets_.size();
    out_ += fmt::format("xref\n0 {}\n", count);
    // Free entries form a list through entry 0, in ascending order, ending back at 0.
    std::vector<std::size_t> free_after(count, 0);
    // Walking down, `next` holds the nearest free number above i. With six entries of which 2 and
    // 4 are free, entry 4 gets 0, entry 2 gets 4 and entry 0 gets 2: the list runs 0, 2, 4, 0.
    for (std::size_t i = count, next = 0; i-- > 0;) {
        free_after[i] = next;
        if (i != 0 && offsets_[i] == 0) next = i;
    }
    auto next_free = [&](std::size_t from) { return free_after[from]; };
    out_.reserve(out_.size() + 20 * count + 128);
    for (std::size_t i = 0; i < count; ++i) {
        // Each entry must be exactly 20 bytes, the space before the line break included, because
        // readers find an entry by multiplying its number.
        if (i == 0) out_ += fmt::format("{:010} 65535 f \n", next_free(0));
        else if (offsets_[i] == 0) out_ += fmt::format("{:010} 00001 f \n", next_free(i));
        else out_ += fmt::format("{:010} 00000 n \n", offsets_[i]);
    }
    // /Size is the largest number written plus one, as entry 0 is counted.
    out_ += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n", count, root, xref_at);
    return Bytes(out_.begin(), out_.end());
}

}  // namespace pdf_writer
