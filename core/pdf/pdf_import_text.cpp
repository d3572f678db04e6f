// Text showing: decoding shown strings, measuring them, recording text fragments and moving
// the text matrix; the fonts of "Tf"; choosing fonts that really draw each fragment.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <sys/stat.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "editing/autocorrect.h"
#include "pdf/pdf_import.h"
#include "text/text.h"
#include "text/text_advance.h"

namespace pdf_import {

namespace {

// The size fonts are laid out at when their coverage is checked.
constexpr float kProbeSize = 100.0f;

template <class Map>
const typename Map::mapped_type* entry(const Map& map, const std::optional<std::string>& name) {
    if (!name) return nullptr;
    const auto it = map.find(*name);
    return it == map.end() ? nullptr : &it->second;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;

std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Strings are short and mostly ASCII: eight bytes at a time.
bool is_ascii(std::string_view s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8)
        if (load8(s.data() + i) & kHighBits) return false;
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// Control characters are no text a reader sees: a form feed or line break that a font's codes
// decode to would break the page or the line where the PDF shows none. A tab stays, the other
// white-space controls read as a space and the rest are left out. True when the text changed.
bool drop_controls(std::string& text) {
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; };
    auto it = std::ranges::find_if(text, control);
    if (it == text.end()) return false;
    std::size_t kept = static_cast<std::size_t>(it - text.begin());
    for (std::size_t i = kept; i < text.size(); ++i) {
        const char c = text[i];
        if (!control(c))
            text[kept++] = c;
        else if (c >= '\n' && c <= '\r')
            text[kept++] = ' ';
    }
    text.resize(kept);
    return true;
}

// `ascii` is set when the text is known to be ASCII, so that it is not looked over again.
std::string decode_text(const ToUnicodeMap* cid, const ToUnicodeMap* map, const font_encoding::Encoding* enc,
                        std::span<const std::uint8_t> bytes, bool& ascii) {
    std::string text;
    ascii = false;
    if (cid) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto it = cid->find(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
            if (it != cid->end()) text += it->second;
        }
    } else if (map) {
        // Subsets often number their codes in their own order: the map knows what each one is.
        for (const std::uint8_t b : bytes) {
            if (const auto it = map->find(b); it != map->end())
                text += it->second;
            else if (enc)
                text += enc->text(b);
            else if (b < 0x80)
                text += static_cast<char>(b);
        }
    } else if (enc) {
        text = enc->decode(bytes);
    } else {
        const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ascii = is_ascii(raw);
        if (ascii)
            text.assign(raw);
        else
            text = utf8::repair(raw);
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (drop_controls(text)) ascii = false;
    return text;
}

bool all_white(std::string_view text) {
    for (const char32_t c : utf8::chars(text))
        if (!autocorrect::is_white_space(c)) return false;
    return true;
}

std::size_t count_spaces(std::string_view text) { return static_cast<std::size_t>(std::ranges::count(text, ' ')); }

// What the advance needs of a decoded string: its characters, its spaces and whether it is all
// white space. ASCII, the common case, is counted without decoding.
struct TextCounts {
    std::size_t chars = 0, spaces = 0;
    bool white = true;
};
TextCounts counts_of(std::string_view text, bool ascii) {
    if (!ascii && !is_ascii(text)) return {utf8::len(text), count_spaces(text), all_white(text)};
    TextCounts t;
    t.chars = text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        // A byte of x is zero where the text has a space; with the high bits clear, adding 0x7F
        // to each byte sets its high bit exactly when it is not zero, without carries between bytes.
        const std::uint64_t x = load8(text.data() + i) ^ 0x2020202020202020ull;
        const std::uint64_t nonzero = ((x & kLowBits) + kLowBits) | x;
        // One bit per space at the bottom of its byte; the multiply sums the bytes into the top one.
        t.spaces += static_cast<std::size_t>((((~nonzero & kHighBits) >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < text.size(); ++i) t.spaces += text[i] == ' ';
    // White space in ASCII: the space and tab to carriage return.
    for (const char c : text)
        if (c != ' ' && (c < '\t' || c > '\r')) {
            t.white = false;
            break;
        }
    return t;
}

// Every character has its glyph, except white space, which may draw nothing.
bool covers(const text::ShapedRun& run, std::u32string_view chars) {
    if (run.glyphs.size() != chars.size()) return false;
    for (std::size_t i = 0; i < chars.size(); ++i)
        if (run.glyphs[i].id == 0 && !autocorrect::is_white_space(chars[i])) return false;
    return true;
}

// The layout of the text at the probe size when the face is usable, loads and covers it.
std::optional<text::ShapedRun> library_cover(const text::FontLibrary& library, std::size_t face,
                                             std::string_view text, std::u32string_view chars) {
    if (!library.usable(face)) return std::nullopt;
    const auto fd = library.font_data(face);
    if (!fd) return std::nullopt;
    text::ShapedRun run = text::layout(*fd, text, kProbeSize);
    if (!covers(run, chars)) return std::nullopt;
    return run;
}

// The colour a shown string is drawn in: the fill colour under the fill opacity. Invisible text
// (mode 3, or 7 which also clips), the words of a scan laid over its picture, is kept as text to
// find and copy, and drawn as the page draws it, not at all.
color::Hsva shown_color(const GState& gs, std::int64_t render_mode) {
    color::Hsva color = gs.fill;
    color.a = gs.fill.a * static_cast<float>(gs.fill_alpha);
    if (render_mode == 3 || render_mode == 7) color.a = 0;
    return color;
}

}  // namespace

// ---- the font of "Tf" ------------------------------------------------------------------

std::size_t map_font(const text::FontLibrary& library, const std::unordered_map<std::string, std::size_t>& lib_fonts,
                     std::string_view name) {
    const auto it = lib_fonts.find(std::string(name));
    return it != lib_fonts.end() ? it->second : library.default_index();
}

void Interp::select_font(std::string_view name, double size) {
    font_name = std::string(name);
    font_set = in.fonts.names.contains(*font_name);
    const auto slot = in.fonts.font_slots.find(*font_name);
    font_index = slot == in.fonts.font_slots.end() ? std::nullopt : std::optional(slot->second);
    lib_font = map_font(in.library, in.fonts.lib_fonts, name);
    embed_index = in.fonts.lib_fonts.contains(*font_name) ? std::nullopt : font_index;
    font_size = size;
}

// ---- showing a string ------------------------------------------------------------------

// Each of the set-ups kept from one string to the next is checked in line, most strings sharing
// it with the one before, and made again out of line.

const Interp::TextMetrics& Interp::metrics_of(const text::FontData& font, double size) {
    const std::tuple key{font.id, font.index, size};
    if (!metrics_.empty() && metrics_.back().first == key) [[likely]]
        return metrics_.back().second;
    return [&]() __attribute__((noinline)) -> const TextMetrics& {
        // Newest first: strings mostly come in the font and size shown last.
        for (auto it = metrics_.rbegin(); it != metrics_.rend(); ++it)
            if (it->first == key) return it->second;
        // A run meets few sizes; a stream that changes size endlessly only lays out again.
        if (metrics_.size() >= 64) metrics_.clear();
        const float at = numeric::to_f32(size);
        const text::ShapedRun run = text::layout(font, " ", at);
        metrics_.emplace_back(key, TextMetrics{run.ascent, run.descent, run.advance});
        return metrics_.back().second;
    }();
}

const std::optional<text::FontData>& Interp::measuring_font() {
    const std::pair key{font_index, lib_font};
    if (measure_ && measure_->first == key) [[likely]]
        return measure_->second;
    [&]() __attribute__((noinline)) {
        std::optional<text::FontData> font;
        if (font_index) {
            if (*font_index < in.embedded.size()) font = in.embedded[*font_index];
        } else {
            font = in.library.font_data(lib_font);
        }
        if (font && !font->bytes) font.reset();
        measure_.emplace(key, std::move(font));
    }();
    return measure_->second;
}

namespace {

// Font names are a few bytes: compared in line rather than through a library call per string.
bool same_name(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    if (a->size() != b->size()) return false;
    for (std::size_t i = 0; i < a->size(); ++i)
        if ((*a)[i] != (*b)[i]) return false;
    return true;
}

}  // namespace

const Interp::FontView& Interp::font_view() {
    if (font_view_ && same_name(font_view_->name, font_name)) [[likely]]
        return *font_view_;
    [&]() __attribute__((noinline)) {
        FontView v;
        v.name = font_name;
        v.cid_map = entry(in.fonts.cid_maps, font_name);
        if (const auto* m = entry(in.fonts.code_maps, font_name)) v.code_map = m->get();
        v.byte_map = entry(in.fonts.byte_maps, font_name);
        v.encoding = entry(in.fonts.encodings, font_name);
        v.widths = entry(in.fonts.font_widths, font_name);
        v.vertical = entry(in.fonts.vertical, font_name);
        font_view_ = std::move(v);
    }();
    return *font_view_;
}

namespace {

struct ShapeNumbers {
    double sx, sy, angle;
    bool skewed;
};
// Out of line, so that the check before it stays small enough to be inlined.
[[gnu::noinline]] ShapeNumbers shape_numbers(const geom::Affine& r) {
    const double sx = std::hypot(r.a, r.b), sy = std::hypot(r.c, r.d);
    return {sx, sy, std::atan2(r.b, r.a), std::abs(r.a * r.c + r.b * r.d) / std::max(sx * sy, 1e-9) > 0.05};
}

// How much wider than tall the glyphs are drawn: the horizontal scaling times the matrix's
// stretch. Within half a percent of 1 it is 1, so that rounding in a matrix splits no run.
double glyph_stretch(double h_scale, double sx, double sy) {
    const double k = std::clamp(h_scale * (sy > 1e-9 ? sx / sy : 1.0), 0.05, 20.0);
    return std::abs(k - 1) < 0.005 ? 1.0 : k;
}

}  // namespace

const Interp::TextShape& Interp::text_shape(const geom::Affine& r) {
    if (text_shape_ && text_shape_->a == r.a && text_shape_->b == r.b && text_shape_->c == r.c && text_shape_->d == r.d)
        [[likely]] return *text_shape_;
    [&]() __attribute__((noinline)) {
        const ShapeNumbers n = shape_numbers(r);
        text_shape_ = TextShape{r.a, r.b, r.c, r.d, n.sx, n.sy, n.angle, n.skewed};
    }();
    return *text_shape_;
}

void Interp::show_text(std::span<const std::uint8_t> bytes) {
    // Without a font there are no glyphs to draw nor widths to move by.
    if (!font_set) return;
    if (render_mode >= 4) gs.text_clip = true;
    const FontView& view = font_view();
    // Glyphs a character spacing of an em or more sets apart stand alone on the page (a table
    // spreading a row's figures over its columns with one string): each is shown as a string of
    // its own, its width its glyph's, so that the gap after it reads as the gap it is. Simple
    // fonts with widths only, whose codes are single bytes; letter-spaced text is spaced far less.
    const bool apart = char_spacing * h_scale >= font_size && font_size > 0 && view.widths && !view.widths->is_cid &&
                       !view.code_map && !view.vertical;
    if (apart && bytes.size() > 1) [[unlikely]] {
        for (std::size_t i = 0; i < bytes.size(); ++i) show_text(bytes.subspan(i, 1));
        return;
    }
    // Codes of a CMap other than Identity are read as the CIDs they stand for, which the font's
    // widths and text tables are keyed by.
    std::size_t cmap_spaces = 0;
    if (view.code_map) {
        view.code_map->to_cids(bytes, cids_, cmap_spaces);
        bytes = std::span(reinterpret_cast<const std::uint8_t*>(cids_.data()), cids_.size());
    }
    bool ascii = false;
    // Two-byte codes no table gives a text for draw glyphs of unknown meaning (icons, symbols):
    // read as one-byte characters they would make words the page does not show.
    const bool unknown_cids = !view.cid_map && view.widths && view.widths->is_cid;
    std::string text = unknown_cids ? std::string()
                                    : decode_text(view.cid_map, view.byte_map, view.encoding, bytes, ascii);
    // ASCII text is the shown bytes themselves: it is counted and measured there, as reading
    // back the copy just written waits for its stores.
    std::string_view shown = ascii ? std::string_view(reinterpret_cast<const char*>(bytes.data()), text.size()) : text;
    TextCounts counts = counts_of(shown, ascii);
    if (!text.empty() && counts.white) {
        text.assign(1, ' ');
        shown = text;
        counts = {1, 1, true};
    }
    if (view.vertical) {
        show_down(std::move(text), bytes.size() / 2, cmap_spaces, *view.vertical);
        return;
    }

    const geom::Affine r = in.base * gs.ctm * tm;
    const TextShape& shape = text_shape(r);
    const double sx = shape.sx;
    const double sy = shape.sy;

    const std::optional<text::FontData>& measure = measuring_font();

    // The advance, in text space.
    double w = 0;
    std::size_t n = 0, spaces = 0;
    const FontWidths* widths = view.widths;
    if (widths && widths->is_cid) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) w += widths->width_of(std::uint32_t{bytes[i]} << 8 | bytes[i + 1]);
        w = w / 1000 * font_size;
        n = bytes.size() / 2;
        spaces = cmap_spaces;
    } else if (widths) {
        for (const std::uint8_t b : bytes) w += widths->width_of(b);
        w = w / 1000 * font_size;
        n = bytes.size();
        spaces = static_cast<std::size_t>(std::ranges::count(bytes, std::uint8_t{0x20}));
    } else {
        n = counts.chars;
        spaces = counts.spaces;
        if (measure && !text.empty())
            w = text::layout_advance(*measure, shown, numeric::to_f32(font_size));
        else
            w = 0.5 * font_size * static_cast<double>(n);
    }
    const double tx = (w + static_cast<double>(n) * char_spacing + static_cast<double>(spaces) * word_spacing) * h_scale;

    // A string that decodes to nothing is not recorded, nor one far off the page, but each
    // still takes its room.
    if (!text.empty()) {
        double size = font_size * sy;
        if (!(size >= 1)) size = 1;
        const geom::Point origin = r.apply({0, rise});
        const double width = sx * (apart ? tx - static_cast<double>(n) * char_spacing * h_scale : tx);
        const bool off_page = in.page_w > 1 && in.page_h > 1 &&
                              (origin.x > in.page_w + size || origin.x + width < -size || origin.y < -2 * size ||
                               origin.y > in.page_h + 2 * size);
        if (!off_page) {
            const TextMetrics* m = measure ? &metrics_of(*measure, font_size) : nullptr;
            // The space the file's widths give first: a subset font without a space glyph lays
            // one out as its missing-glyph box, often three times as wide.
            double space = 0;
            if (widths && !widths->is_cid && widths->first_char <= 32 && 32 - widths->first_char < widths->widths.size() &&
                widths->width_of(32) > 0)
                space = widths->width_of(32) / 1000 * font_size;
            else if (m && m->space > 0)
                space = m->space;
            else if (widths && !widths->is_cid && widths->width_of(32) / 1000 * font_size > 0)
                space = widths->width_of(32) / 1000 * font_size;
            else
                space = 0.25 * font_size;
            // Every field given, in declaration order: the record is large, and one emplaced
            // empty is zeroed whole before its fields are set.
            frags.emplace_back(std::move(text), embed_index, origin.x, origin.y, width, size,
                               shown_color(gs, render_mode), lib_font,
                               m ? sy * (m->ascent + m->descent) : size,  // height
                               m ? sy * m->ascent : 0.8 * size,           // ascent
                               char_spacing * sy, shape.angle,
                               std::max(0.0, sx * space * h_scale),  // space width
                               render_mode == 2, shape.skewed, glyph_stretch(h_scale, sx, sy));
        }
    }
    tm = tm * geom::Affine::translate(tx, 0);
}

void Interp::show_down(std::string text, std::size_t codes, std::size_t spaces, double down) {
    // Each glyph's advance moves the text position down its column, less the character spacing,
    // as a reader following the page's own drawing moves it.
    const double n = static_cast<double>(codes);
    const double dy = n * (-down / 1000 * font_size + char_spacing) + static_cast<double>(spaces) * word_spacing;
    if (!text.empty()) {
        const geom::Affine r = in.base * gs.ctm * tm;
        const geom::Point across = r.apply_vector({1, 0}), along = r.apply_vector({0, -1});
        const double sx = std::hypot(across.x, across.y), sy = std::hypot(along.x, along.y);
        double size = font_size * sx;
        if (!(size >= 1)) size = 1;
        const std::optional<text::FontData>& measure = measuring_font();
        const TextMetrics* m = measure ? &metrics_of(*measure, font_size) : nullptr;
        const double ascent = m ? m->ascent : 0.88 * font_size, descent = m ? m->descent : 0.12 * font_size;
        // The column is read as a line turned a quarter: its glyphs stand centred on the
        // column's middle, their tops towards the page's right, the first glyph's top where
        // the text position is.
        const geom::Point origin = r.apply({-(ascent - descent) / 2, 0});
        const double width = std::max(-dy, 0.0) * sy;
        const double angle = std::atan2(along.y, along.x);
        const geom::Point end{origin.x + std::cos(angle) * width, origin.y + std::sin(angle) * width};
        const bool off_page = in.page_w > 1 && in.page_h > 1 &&
                              (std::min(origin.x, end.x) > in.page_w + size || std::max(origin.x, end.x) < -size ||
                               std::max(origin.y, end.y) < -2 * size ||
                               std::min(origin.y, end.y) > in.page_h + 2 * size);
        if (!off_page) {
            const double space = m && m->space > 0 ? m->space : 0.25 * font_size;
            frags.emplace_back(std::move(text), embed_index, origin.x, origin.y, width, size,
                               shown_color(gs, render_mode), lib_font, sx * (ascent + descent), sx * ascent,
                               char_spacing * sy, angle, std::max(0.0, sx * space), render_mode == 2, false);
        }
    }
    tm = tm * geom::Affine::translate(0, dy);
}

// ---- fonts that draw the fragments -------------------------------------------------------

namespace {

// Character sets of the installed faces, kept for the life of the process: reading every face's
// character map for a character no face has costs tens of milliseconds, and each import would
// pay it again. A file is known by its path, size and modification time, so a font replaced on
// disk is read again.
class CharSetCache {
public:
    std::optional<text::CharSet> get(const text::FontFace& face) {
        // One status call gives both: a character no face has asks every face of the library.
        struct stat st {};
        if (::stat(face.path.c_str(), &st) != 0) return text::face_char_set(face);
        Key key{face.path.native(), face.index, static_cast<std::uint64_t>(st.st_size),
                static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
        {
            std::lock_guard lock(mu_);
            if (const auto it = sets_.find(key); it != sets_.end()) return it->second;
        }
        std::optional<text::CharSet> set = text::face_char_set(face);
        std::lock_guard lock(mu_);
        sets_.emplace(std::move(key), set);
        return set;
    }

private:
    struct Key {
        std::string path;
        std::uint32_t index = 0;
        std::uint64_t size = 0;
        std::int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            std::size_t h = std::hash<std::string_view>{}(k.path);
            for (const std::uint64_t v : {std::uint64_t{k.index}, k.size, static_cast<std::uint64_t>(k.seconds),
                                          static_cast<std::uint64_t>(k.nanoseconds)})
                h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h;
        }
    };
    std::mutex mu_;
    std::unordered_map<Key, std::optional<text::CharSet>, KeyHash> sets_;
};

CharSetCache& char_set_cache() {
    static CharSetCache cache;
    return cache;
}

}  // namespace

struct FaceFinder::Impl {
    explicit Impl(const text::FontLibrary& lib) : library(lib), sets(lib.faces().size()), read(lib.faces().size()) {}

    const text::FontLibrary& library;
    std::mutex mu;
    std::unordered_map<char32_t, std::optional<std::size_t>> found;
    std::vector<std::optional<text::CharSet>> sets;
    std::vector<bool> read;
    std::size_t sets_read = 0;

    const std::optional<text::CharSet>& set(std::size_t i) {
        if (!read[i]) {
            sets[i] = char_set_cache().get(library.faces()[i]);
            read[i] = true;
            ++sets_read;
        }
        return sets[i];
    }
};

FaceFinder::FaceFinder(const text::FontLibrary& library) : impl_(std::make_unique<Impl>(library)) {}
FaceFinder::~FaceFinder() = default;

std::optional<std::size_t> FaceFinder::face_for(char32_t c) {
    Impl& d = *impl_;
    std::lock_guard lock(d.mu);
    if (const auto it = d.found.find(c); it != d.found.end()) return it->second;
    const std::string one = utf8::encode(c);
    std::optional<std::size_t> face;
    for (std::size_t i = 0; i < d.sets.size() && !face; ++i) {
        const auto& set = d.set(i);
        if (!set || !set->contains(c) || !d.library.usable(i)) continue;
        const auto fd = d.library.font_data(i);
        if (!fd) continue;
        const text::ShapedRun run = text::layout(*fd, one, kProbeSize);
        if (!run.glyphs.empty() && run.glyphs.front().id != 0) face = i;
    }
    d.found.emplace(c, face);
    return face;
}

std::size_t FaceFinder::sets_read() const {
    std::lock_guard lock(impl_->mu);
    return impl_->sets_read;
}

namespace {

// What choosing a face for one text in one font decided: the face (when the library's is taken)
// and the probe run's metrics. Glyph-by-glyph pages show the same few texts over and over.
struct RenderChoice {
    bool found = false;
    std::optional<std::size_t> library_face;  // the embedded font is left for this face
    double ascent = 0, descent = 0, advance = 0;
    std::size_t chars = 0;
    bool white = false;
};

// The text is the fragment's own: the fragments' texts stay in place while the choices are made.
struct RenderKey {
    std::string_view text;
    std::optional<std::uint32_t> embed_index;
    std::size_t lib_font = 0;
    bool operator==(const RenderKey&) const = default;
};

struct RenderKeyHash {
    std::size_t operator()(const RenderKey& k) const noexcept {
        std::size_t h = std::hash<std::string_view>{}(k.text);
        h ^= std::hash<std::size_t>{}(k.lib_font) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        const std::uint64_t e = k.embed_index ? std::uint64_t{*k.embed_index} + 1 : 0;
        h ^= std::hash<std::uint64_t>{}(e) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

RenderChoice choose_render_font(const Frag& f, const text::FontLibrary& library,
                                std::span<const text::FontData> embedded, FaceFinder& finder, std::size_t fallback) {
    RenderChoice choice;
    const std::u32string chars = utf8::to_u32(f.text);
    std::optional<text::ShapedRun> run;
    if (f.embed_index && *f.embed_index < embedded.size()) {
        text::ShapedRun r = text::layout(embedded[*f.embed_index], f.text, kProbeSize);
        if (covers(r, chars)) run = std::move(r);
    }
    auto take = [&](std::size_t face) {
        if (run) return;
        run = library_cover(library, face, f.text, chars);
        if (!run) return;
        choice.library_face = face;
    };
    take(f.lib_font);
    if (fallback != f.lib_font) take(fallback);
    choice.white = all_white(f.text);
    if (!run && !choice.white) {
        const auto first = std::ranges::find_if(chars, [](char32_t c) { return !autocorrect::is_white_space(c); });
        if (const auto face = finder.face_for(*first)) take(*face);
    }
    if (!run) return choice;
    choice.found = true;
    choice.ascent = run->ascent;
    choice.descent = run->descent;
    choice.advance = run->advance;
    choice.chars = chars.size();
    return choice;
}

}  // namespace

void resolve_render_fonts(std::vector<Frag>& frags, const text::FontLibrary& library,
                          std::span<const text::FontData> embedded, FaceFinder& finder) {
    const std::size_t fallback = library.default_index();
    std::unordered_map<RenderKey, RenderChoice, RenderKeyHash> chosen;
    for (Frag& f : frags) {
        const auto [it, fresh] = chosen.try_emplace(RenderKey{f.text, f.embed_index, f.lib_font});
        if (fresh) it->second = choose_render_font(f, library, embedded, finder, fallback);
        const RenderChoice& c = it->second;
        if (!c.found) continue;
        if (c.library_face) {
            f.embed_index.reset();
            f.lib_font = *c.library_face;
        }
        const double a = c.ascent, d = c.descent, w100 = c.advance;
        f.height = f.size * (a + d) / kProbeSize;
        f.ascent = f.size * a / kProbeSize;
        if (!c.white) {
            const double n = static_cast<double>(std::max<std::size_t>(c.chars, 1));
            // Layout scales a run's tracking with its glyphs.
            f.char_spacing =
                std::clamp((f.width / f.scale_x - w100 * f.size / kProbeSize) / n, -0.4 * f.size, 0.4 * f.size);
        }
    }
}

}  // namespace pdf_import
