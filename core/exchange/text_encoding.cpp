/*
 * Turns the raw bytes of a text into UTF-8, for a whole text or a short preview, and guesses the
 * encoding when it is not given. decode() and preview() both resolve Auto through detect(), drop a
 * byte-order mark that belongs to the chosen encoding, and end the text at U+001A. decode() hands
 * the bytes to a bulk converter for UTF-8, UTF-16 or a code page, while preview() pulls characters
 * one at a time through each_char() and can stop early. The two paths carry the same rules for
 * malformed input in separate code, so a change to one needs the same change in the other.
 */
#include "exchange/text_encoding.h"

#include "base/utf8.h"

#include "exchange/text_encoding_tables.h"

#include <uchardet/uchardet.h>

#include <array>
#include <cstring>
#include <memory>

namespace text_encoding {

namespace {

// info() indexes this array by the enumerator's value, so the rows must stand in enumerator order,
// with Auto at index 0, where out-of-range values also land.
constexpr std::array<EncodingInfo, kEncodingCount> kEncodings{{
    {TextEncoding::Auto, "auto", "Auto-detect", ""},
    {TextEncoding::Utf8, "utf8", "UTF-8", "Unicode"},
    {TextEncoding::Utf16Le, "utf16le", "UTF-16 LE", "Unicode"},
    {TextEncoding::Utf16Be, "utf16be", "UTF-16 BE", "Unicode"},
    {TextEncoding::Win1251, "win1251", "Windows-1251", "Cyrillic"},
    {TextEncoding::Koi8R, "koi8r", "KOI8-R", "Cyrillic"},
    {TextEncoding::Koi8U, "koi8u", "KOI8-U", "Cyrillic"},
    {TextEncoding::Iso8859_5, "iso8859-5", "ISO-8859-5", "Cyrillic"},
    {TextEncoding::Ibm866, "ibm866", "DOS CP866", "Cyrillic"},
    {TextEncoding::Win1252, "win1252", "Windows-1252 (Latin-1)", "Western"},
    {TextEncoding::Win1250, "win1250", "Windows-1250", "Central European"},
    {TextEncoding::Iso8859_2, "iso8859-2", "ISO-8859-2 (Latin-2)", "Central European"},
    {TextEncoding::Ibm852, "ibm852", "DOS CP852", "Central European"},
    {TextEncoding::Ibm437, "ibm437", "DOS CP437 (OEM)", "DOS / OEM"},
    {TextEncoding::Ibm850, "ibm850", "DOS CP850", "DOS / OEM"},
}};

// ---- Single-byte code pages ----------------------------------------------------------------

// Each byte as its UTF-8 bytes, made once at compile time, so that decoding copies four bytes
// and moves on by the character's length, with no branch on the byte.
struct Utf8Char {
    std::array<char, 4> b;  // every table character lies in the Basic Multilingual Plane
    // 1 to 3 in a filled table. In a slot of kTables that is never filled it is 0, and such a byte
    // would decode to nothing.
    std::uint8_t len;
};
using ByteTable = std::array<Utf8Char, 256>;

// `high` gives the characters of bytes 0x80 to 0xFF; the lower half is plain ASCII. Only two- and
// three-byte forms are built for the upper half, so its entries have to be U+0080 or above. For
// example, U+0416 gives 0xC0 | 0x10 and 0x80 | 0x16, the bytes D0 96.
constexpr ByteTable utf8_table(const std::array<char16_t, 128>& high) {
    ByteTable t{};
    for (std::size_t i = 0; i < 0x80; ++i) t[i] = {{char(i), 0, 0, 0}, 1};
    for (std::size_t i = 0; i < 128; ++i) {
        const char32_t c = high[i];
        if (c < 0x800)
            t[0x80 + i] = {{char(0xC0 | c >> 6), char(0x80 | (c & 0x3F)), 0, 0}, 2};
        else
            t[0x80 + i] = {{char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F)), 0}, 3};
    }
    return t;
}

// Indexed by enumerator value like kEncodings; the slots of Auto, UTF-8 and UTF-16 stay zeroed. A
// new code page needs its line here too: without it single_byte() would accept the encoding, yet
// its text would decode to an empty string.
constexpr std::array<ByteTable, kEncodingCount> kTables = [] {
    std::array<ByteTable, kEncodingCount> h{};
    h[std::size_t(TextEncoding::Win1251)] = utf8_table(tables::kWin1251);
    h[std::size_t(TextEncoding::Koi8R)] = utf8_table(tables::kKoi8R);
    h[std::size_t(TextEncoding::Koi8U)] = utf8_table(tables::kKoi8U);
    h[std::size_t(TextEncoding::Iso8859_5)] = utf8_table(tables::kIso8859_5);
    h[std::size_t(TextEncoding::Ibm866)] = utf8_table(tables::kIbm866);
    h[std::size_t(TextEncoding::Win1252)] = utf8_table(tables::kWin1252);
    h[std::size_t(TextEncoding::Win1250)] = utf8_table(tables::kWin1250);
    h[std::size_t(TextEncoding::Iso8859_2)] = utf8_table(tables::kIso8859_2);
    h[std::size_t(TextEncoding::Ibm852)] = utf8_table(tables::kIbm852);
    h[std::size_t(TextEncoding::Ibm437)] = utf8_table(tables::kIbm437);
    h[std::size_t(TextEncoding::Ibm850)] = utf8_table(tables::kIbm850);
    return h;
}();

// Relies on the enumerators from Win1251 to the last being code pages. The upper bound keeps a
// stray value from indexing past the end of kTables.
bool single_byte(TextEncoding e) { return std::size_t(e) >= std::size_t(TextEncoding::Win1251) && std::size_t(e) < kEncodingCount; }

// The reverse of utf8_table(): D0 96 becomes 0x10 << 6 | 0x16, which is U+0416. The masks also
// clear the sign bits that a negative char brings when it is widened.
char32_t table_char(const ByteTable& t, std::uint8_t byte) {
    const Utf8Char& c = t[byte];
    if (c.len == 1) return char32_t(c.b[0]);
    if (c.len == 2) return char32_t(c.b[0] & 0x1F) << 6 | char32_t(c.b[1] & 0x3F);
    return char32_t(c.b[0] & 0x0F) << 12 | char32_t(c.b[1] & 0x3F) << 6 | char32_t(c.b[2] & 0x3F);
}

void decode_single_byte(std::span<const std::uint8_t> bytes, const ByteTable& t, std::string& out) {
    // Sized exactly first: a guess of three bytes each would hold three times the text.
    std::size_t size = 0;
    for (std::uint8_t b : bytes) size += t[b].len;
    // Every character writes four bytes: room for the last one's unused bytes beyond the text.
    out.resize_and_overwrite(size + 3, [&](char* o, std::size_t) {
        for (std::uint8_t b : bytes) {
            // The unused bytes of one character are overwritten by the next. A last character of
            // length 1 starts at size - 1 and writes up to size + 2, the final byte of the spare
            // room.
            std::memcpy(o, t[b].b.data(), 4);
            o += t[b].len;
        }
        // The returned length cuts off the three spare bytes.
        return size;
    });
}

// ---- UTF-8 ---------------------------------------------------------------------------------

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool in(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; }

// Length of the well-formed sequence at p (positive), or minus the length of its maximal invalid
// subpart: the lead byte and the continuation bytes that could still have begun a character.
int utf8_step(const std::uint8_t* p, std::size_t left) {
    // Needs at least one byte. ASCII must be handled by the caller beforehand, because it would
    // fall through to the invalid case below.
    const std::uint8_t b0 = p[0];
    int need;
    // Bounds of the second byte alone; four lead bytes narrow them, and later bytes take the full
    // 80 to BF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (in(b0, 0xC2, 0xDF)) {
        need = 1;
    } else if (in(b0, 0xE0, 0xEF)) {
        need = 2;
        // A lower second byte would be an overlong form: E0 9F BF would spell U+07FF, which fits
        // in two bytes. The F0 case below is the same for characters under U+10000.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (in(b0, 0xF0, 0xF4)) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1, which could only start overlong forms, and F5 to
        // FF.
        return -1;
    }
    // At each turn k bytes have been accepted, so a failure returns -k and leaves the offending
    // byte for the next call. With E2 82 41 the third byte fails at k = 2: E2 82 is one invalid
    // part and 41 is still read as a letter.
    for (int k = 1; k <= need; ++k) {
        if (std::size_t(k) >= left) return -k;
        if (!in(p[k], k == 1 ? lo : 0x80, k == 1 ? hi : 0xBF)) return -k;
    }
    return need + 1;
}

// The character of a well-formed sequence of `len` bytes.
char32_t utf8_char(const std::uint8_t* p, int len) {
    // The shift leaves just the payload bits of the lead byte: 1F for two bytes, 0F for three, 07
    // for four. It does not suit a length of 1, so ASCII is not passed here.
    char32_t c = p[0] & (0x7F >> len);
    for (int k = 1; k < len; ++k) c = c << 6 | (p[k] & 0x3F);
    return c;
}

// Well-formed stretches are copied as they are; each maximal invalid subpart becomes one U+FFFD.
void decode_utf8(std::span<const std::uint8_t> bytes, std::string& out) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    out.reserve(n);
    // Bytes from `kept` up to `i` are checked but not yet copied. They are flushed only at an
    // invalid part or at the end, so clean text takes a single append.
    std::size_t i = 0, kept = 0;
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            // A set high bit in any of the eight bytes ends the fast run. The mask is the same for
            // each byte, so the machine's byte order does not matter; the loop below then finds
            // the exact position.
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        while (i < n && p[i] < 0x80) ++i;
        if (i == n) break;
        const int step = utf8_step(p + i, n - i);
        if (step > 0) {
            i += std::size_t(step);
            continue;
        }
        // For 41 FF 42 this copies 41, the replacement follows, and `kept` moves to 2, so that the
        // final append adds 42.
        out.append(reinterpret_cast<const char*>(p + kept), i - kept);
        out.append(kReplacementUtf8);
        i += std::size_t(-step);
        kept = i;
    }
    out.append(reinterpret_cast<const char*>(p + kept), n - kept);
}

// ---- UTF-16 --------------------------------------------------------------------------------

// Units to characters; a surrogate without its partner and an odd last byte are U+FFFD each.
// Stops before U+001A.
template <bool kLittle>
void decode_utf16(std::span<const std::uint8_t> bytes, std::string& out) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    // Reads two bytes, so the caller must have checked that i + 1 is inside the input.
    auto unit = [p](std::size_t i) -> char32_t {
        return kLittle ? char32_t(p[i]) | char32_t(p[i + 1]) << 8 : char32_t(p[i]) << 8 | char32_t(p[i + 1]);
    };
    // Two bytes give at most three, a pair four; an odd byte three.
    out.resize_and_overwrite(n / 2 * 3 + 3, [&](char* o, std::size_t) {
        char* const begin = o;
        auto put3 = [&](char32_t c) {
            o[0] = char(0xE0 | c >> 12);
            o[1] = char(0x80 | (c >> 6 & 0x3F));
            o[2] = char(0x80 | (c & 0x3F));
            o += 3;
        };
        std::size_t i = 0;
        for (; i + 1 < n; i += 2) {
            const char32_t u = unit(i);
            if (u < 0x80) {
                // The test is on whole units, because a byte 1A may be half of another character:
                // U+041A is stored as 1A 04 in little-endian order.
                if (u == 0x1A) return std::size_t(o - begin);
                *o++ = char(u);
            } else if (u < 0x800) {
                o[0] = char(0xC0 | u >> 6);
                o[1] = char(0x80 | (u & 0x3F));
                o += 2;
            } else if (u < 0xD800 || u > 0xDFFF) {
                put3(u);
            } else if (u <= 0xDBFF && i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                const char32_t c = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                o[0] = char(0xF0 | c >> 18);
                o[1] = char(0x80 | (c >> 12 & 0x3F));
                o[2] = char(0x80 | (c >> 6 & 0x3F));
                o[3] = char(0x80 | (c & 0x3F));
                o += 4;
                // Skips the low surrogate; the loop's own step skips the high one.
                i += 2;
            } else {
                // Just this unit is replaced. The unit after it is decoded on its own, so a letter
                // following a lone surrogate survives.
                put3(utf8::replacement);
                // A high surrogate with only one byte after it: the partner the file cut short,
                // so one sequence with that byte.
                if (u <= 0xDBFF && n - i == 3) ++i;
            }
        }
        // Not reached for a byte already joined to a cut-off pair above, since i then equals n.
        if (i < n) put3(utf8::replacement);
        return std::size_t(o - begin);
    });
}

bool starts_with(std::span<const std::uint8_t> b, std::initializer_list<std::uint8_t> mark) {
    if (b.size() < mark.size()) return false;
    std::size_t i = 0;
    for (std::uint8_t m : mark)
        if (b[i++] != m) return false;
    return true;
}

bool equal_ci(std::string_view a, std::string_view b) { return utf8::ascii_iequal(a, b); }

// Feeds the decoded characters to `emit` until it returns false or the bytes end.
template <class Emit>
void each_char(std::span<const std::uint8_t> bytes, TextEncoding e, Emit&& emit) {
    // Resolved before the switch so that the mark is tested against the detected encoding. U+001A
    // gets no special treatment here; stopping at it is left to `emit`.
    if (e == TextEncoding::Auto) e = detect(bytes);
    switch (e) {
        case TextEncoding::Utf8: {
            if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
            const std::uint8_t* p = bytes.data();
            for (std::size_t i = 0; i < bytes.size();) {
                // Has to come before utf8_step(), which reports ASCII bytes as invalid.
                if (p[i] < 0x80) {
                    if (!emit(char32_t(p[i]))) return;
                    ++i;
                    continue;
                }
                const int step = utf8_step(p + i, bytes.size() - i);
                if (!emit(step > 0 ? utf8_char(p + i, step) : utf8::replacement)) return;
                i += std::size_t(step > 0 ? step : -step);
            }
            return;
        }
        case TextEncoding::Utf16Le:
        case TextEncoding::Utf16Be: {
            const bool le = e == TextEncoding::Utf16Le;
            if (starts_with(bytes, le ? std::initializer_list<std::uint8_t>{0xFF, 0xFE}
                                      : std::initializer_list<std::uint8_t>{0xFE, 0xFF}))
                bytes = bytes.subspan(2);
            auto unit = [&](std::size_t i) -> char32_t {
                return le ? char32_t(bytes[i]) | char32_t(bytes[i + 1]) << 8
                          : char32_t(bytes[i]) << 8 | char32_t(bytes[i + 1]);
            };
            std::size_t i = 0;
            for (; i + 1 < bytes.size(); i += 2) {
                const char32_t u = unit(i);
                char32_t cp = u;
                // Same pairing rules as decode_utf16(), so a preview shows the replacements that a
                // full decode would produce.
                if (u >= 0xD800 && u <= 0xDBFF) {
                    if (i + 3 < bytes.size()) {
                        const char32_t lo = unit(i + 2);
                        if (lo >= 0xDC00 && lo <= 0xDFFF) {
                            cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                            i += 2;
                        } else {
                            cp = utf8::replacement;
                        }
                    } else {
                        cp = utf8::replacement;
                        if (bytes.size() - i == 3) ++i;  // its partner cut short
                    }
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    cp = utf8::replacement;
                }
                if (!emit(cp)) return;
            }
            if (i < bytes.size()) emit(utf8::replacement);  // a lone last byte
            return;
        }
        default: {
            // A value outside the known encodings yields no characters, just as decode() returns
            // an empty string for it.
            if (!single_byte(e)) return;
            const ByteTable& t = kTables[std::size_t(e)];
            for (std::uint8_t b : bytes)
                if (!emit(table_char(t, b))) return;
            return;
        }
    }
}

}  // namespace

std::span<const EncodingInfo> encodings() { return kEncodings; }

const EncodingInfo& info(TextEncoding e) {
    const auto i = std::size_t(e);
    return kEncodings[i < kEncodingCount ? i : 0];
}

// The match is exact, letter case included; "auto" is a valid key as well.
std::optional<TextEncoding> from_key(std::string_view key) {
    for (const EncodingInfo& i : kEncodings)
        if (i.key == key) return i.value;
    return std::nullopt;
}

// Goes from the strongest evidence to the weakest: a mark, then validity as UTF-8 over all the
// bytes, then the statistical detector. Pure ASCII counts as UTF-8 and never reaches the detector.
// Auto is never returned, so callers can use the result without checking for it.
TextEncoding detect(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) return TextEncoding::Utf8;
    if (starts_with(bytes, {0xFF, 0xFE})) return TextEncoding::Utf16Le;
    if (starts_with(bytes, {0xFE, 0xFF})) return TextEncoding::Utf16Be;
    if (utf8::is_valid(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return TextEncoding::Utf8;

    // Owned by a smart pointer so that the early returns below release the detector too.
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
    if (!ud) return TextEncoding::Win1252;
    if (uchardet_handle_data(ud.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) != 0)
        return TextEncoding::Win1252;
    // Tells the detector that no more data follows, which has to happen before the result is asked
    // for.
    uchardet_data_end(ud.get());
    // The name belongs to the detector, so the view made from it is used only while `ud` is alive.
    const char* name = uchardet_get_charset(ud.get());
    const std::string_view n = name ? name : "";
    static constexpr std::pair<std::string_view, TextEncoding> kNames[] = {
        {"UTF-8", TextEncoding::Utf8},           {"KOI8-R", TextEncoding::Koi8R},
        {"KOI8-U", TextEncoding::Koi8U},         {"IBM866", TextEncoding::Ibm866},
        {"UTF-16LE", TextEncoding::Utf16Le},     {"UTF-16BE", TextEncoding::Utf16Be},
        {"ISO-8859-5", TextEncoding::Iso8859_5}, {"ISO-8859-2", TextEncoding::Iso8859_2},
        {"windows-1251", TextEncoding::Win1251}, {"windows-1250", TextEncoding::Win1250},
    };
    // The detector's own spelling of a name differs between its versions only in case.
    for (const auto& [k, v] : kNames)
        if (equal_ci(n, k)) return v;
    // Reached when the detector has no answer or names a charset that is not in the list.
    return TextEncoding::Win1252;
}

std::string decode(std::span<const std::uint8_t> bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Auto) encoding = detect(bytes);
    std::string out;
    switch (encoding) {
        case TextEncoding::Utf16Le:
            // Only the mark of this byte order is removed. The opposite one would stay and be
            // decoded as the unit FFFE.
            if (starts_with(bytes, {0xFF, 0xFE})) bytes = bytes.subspan(2);
            decode_utf16<true>(bytes, out);
            return out;
        case TextEncoding::Utf16Be:
            if (starts_with(bytes, {0xFE, 0xFF})) bytes = bytes.subspan(2);
            decode_utf16<false>(bytes, out);
            return out;
        default:
            break;
    }
    if (encoding == TextEncoding::Utf8 && starts_with(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
    // The byte 1A is the character U+001A in UTF-8 and in every code page here, and never part of
    // another character, so the text can be cut before decoding.
    if (const void* eof = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0x1A, bytes.size()))
        bytes = bytes.first(std::size_t(static_cast<const std::uint8_t*>(eof) - bytes.data()));
    if (encoding == TextEncoding::Utf8) decode_utf8(bytes, out);
    else if (single_byte(encoding)) decode_single_byte(bytes, kTables[std::size_t(encoding)], out);
    return out;
}

std::string preview(std::span<const std::uint8_t> bytes, TextEncoding encoding, std::size_t lines) {
    std::string out;
    if (lines == 0) return out;
    std::size_t breaks = 0, line_chars = 0;
    // Set when the previous character was CR, so that the LF of a CR LF pair is not counted as a
    // second break. CR LF LF still gives two breaks, since the first LF clears the flag.
    bool after_cr = false;
    // Returning false ends the walk, so the rest of a large input is not decoded. With Auto,
    // detect() has still looked at all of it.
    each_char(bytes, encoding, [&](char32_t c) {
        if (c == 0x1A) return false;
        if (c == U'\n' && after_cr) {
            after_cr = false;
            return true;
        }
        after_cr = c == U'\r';
        if (c == U'\r' || c == U'\n') {
            // The last allowed break stops the walk before it is written, so the result has no
            // trailing newline from it: with lines = 2, "a\nb\nc" gives "a\nb".
            if (++breaks == lines || out.size() + 1 > kPreviewMaxBytes) return false;
            out.push_back('\n');
            line_chars = 0;
            return true;
        }
        // An overlong line is cut but still read to its end, so that its break is found and the
        // next line starts in the right place.
        if (line_chars == kPreviewLineChars) return true;
        // A character takes at most four bytes in UTF-8.
        if (out.size() + 4 > kPreviewMaxBytes) return false;
        utf8::append(out, c);
        ++line_chars;
        return true;
    });
    return out;
}

}  // namespace text_encoding
