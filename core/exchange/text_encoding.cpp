#include "exchange/text_encoding.h"

#include "base/utf8.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <array>
#include <cerrno>
#include <memory>
#include <mutex>

namespace text_encoding {

namespace {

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

using HighHalf = std::array<char32_t, 128>;

// Where the system decoder departs from the web's definition of these pages: it refuses the
// unassigned bytes of the windows-125x pages, which the web maps to the C1 controls of the same
// value, and gives KOI8-U's 0xAE and 0xBE box-drawing characters where the web has Ў and ў.
struct Override {
    std::uint8_t byte;
    char32_t cp;
};
constexpr Override kWin1252Fix[] = {{0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D}};
constexpr Override kWin1251Fix[] = {{0x98, 0x98}};
constexpr Override kWin1250Fix[] = {{0x81, 0x81}, {0x83, 0x83}, {0x88, 0x88}, {0x90, 0x90}, {0x98, 0x98}};
constexpr Override kKoi8UFix[] = {{0xAE, 0x045E}, {0xBE, 0x040E}};

struct PageSource {
    TextEncoding e;
    const char* iconv_name;
    std::span<const Override> fixes;
};
constexpr PageSource kPages[] = {
    {TextEncoding::Win1251, "CP1251", kWin1251Fix},     {TextEncoding::Koi8R, "KOI8-R", {}},
    {TextEncoding::Koi8U, "KOI8-U", kKoi8UFix},         {TextEncoding::Iso8859_5, "ISO-8859-5", {}},
    {TextEncoding::Ibm866, "IBM866", {}},               {TextEncoding::Win1252, "CP1252", kWin1252Fix},
    {TextEncoding::Win1250, "CP1250", kWin1250Fix},     {TextEncoding::Iso8859_2, "ISO-8859-2", {}},
    {TextEncoding::Ibm852, "IBM852", {}},               {TextEncoding::Ibm437, "IBM437", {}},
    {TextEncoding::Ibm850, "IBM850", {}},
};

struct IconvHandle {
    iconv_t cd;
    explicit IconvHandle(const char* from) : cd(iconv_open("UTF-32LE", from)) {}
    ~IconvHandle() {
        if (cd != iconv_t(-1)) iconv_close(cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
};

// The upper 128 characters, each byte converted alone; a byte the decoder refuses is U+FFFD.
HighHalf build_page(const PageSource& src) {
    HighHalf t;
    t.fill(utf8::replacement);
    IconvHandle h(src.iconv_name);
    if (h.cd != iconv_t(-1)) {
        for (int b = 0x80; b < 0x100; ++b) {
            char in = char(b);
            unsigned char out[8] = {};
            char* ip = &in;
            char* op = reinterpret_cast<char*>(out);
            std::size_t il = 1, ol = sizeof out;
            iconv(h.cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(h.cd, &ip, &il, &op, &ol) != std::size_t(-1) && il == 0 && ol == 4)
                t[b - 0x80] = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 |
                              char32_t(out[3]) << 24;
        }
    }
    for (const Override& f : src.fixes) t[f.byte - 0x80] = f.cp;
    return t;
}

const HighHalf& page_table(TextEncoding e) {
    static std::array<HighHalf, kEncodingCount> tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const PageSource& p : kPages) tables[std::size_t(p.e)] = build_page(p);
    });
    return tables[std::size_t(e)];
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
    if (e == TextEncoding::Auto) e = detect(bytes);
    switch (e) {
        case TextEncoding::Utf8: {
            if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
            const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            for (std::size_t i = 0; i < s.size();) {
                const auto c = static_cast<unsigned char>(s[i]);
                if (c < 0x80) {
                    if (!emit(char32_t(c))) return;
                    ++i;
                    continue;
                }
                const utf8::Decoded d = utf8::decode(s, i);
                if (!emit(d.cp)) return;
                i += d.len;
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
            const HighHalf& t = page_table(e);
            for (std::uint8_t b : bytes)
                if (!emit(b < 0x80 ? char32_t(b) : t[b - 0x80])) return;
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

std::optional<TextEncoding> from_key(std::string_view key) {
    for (const EncodingInfo& i : kEncodings)
        if (i.key == key) return i.value;
    return std::nullopt;
}

TextEncoding detect(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) return TextEncoding::Utf8;
    if (starts_with(bytes, {0xFF, 0xFE})) return TextEncoding::Utf16Le;
    if (starts_with(bytes, {0xFE, 0xFF})) return TextEncoding::Utf16Be;
    if (utf8::is_valid(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return TextEncoding::Utf8;

    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> ud(uchardet_new(), uchardet_delete);
    if (!ud) return TextEncoding::Win1252;
    if (uchardet_handle_data(ud.get(), reinterpret_cast<const char*>(bytes.data()), bytes.size()) != 0)
        return TextEncoding::Win1252;
    uchardet_data_end(ud.get());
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
    return TextEncoding::Win1252;
}

std::string decode(std::span<const std::uint8_t> bytes, TextEncoding encoding) {
    std::string out;
    out.reserve(bytes.size());
    each_char(bytes, encoding, [&](char32_t c) {
        if (c == 0x1A) return false;
        utf8::append(out, c);
        return true;
    });
    return out;
}

std::string preview(std::span<const std::uint8_t> bytes, TextEncoding encoding, std::size_t lines) {
    std::string out;
    if (lines == 0) return out;
    std::size_t breaks = 0, line_chars = 0;
    bool after_cr = false;
    each_char(bytes, encoding, [&](char32_t c) {
        if (c == 0x1A) return false;
        if (c == U'\n' && after_cr) {
            after_cr = false;
            return true;
        }
        after_cr = c == U'\r';
        if (c == U'\r' || c == U'\n') {
            if (++breaks == lines || out.size() + 1 > kPreviewMaxBytes) return false;
            out.push_back('\n');
            line_chars = 0;
            return true;
        }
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
