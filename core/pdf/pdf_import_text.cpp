// Text showing: decoding shown strings, measuring them, recording text fragments and moving
// the text matrix; the fonts of "Tf"; choosing fonts that really draw each fragment.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/numeric.h"
#include "base/utf8.h"
#include "editing/autocorrect.h"
#include "pdf/pdf_import.h"
#include "text/text.h"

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

std::string decode_text(const FontTables& fonts, const std::optional<std::string>& font_name,
                        std::span<const std::uint8_t> bytes) {
    std::string text;
    if (const ToUnicodeMap* cid = entry(fonts.cid_maps, font_name)) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto it = cid->find(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
            if (it != cid->end()) text += it->second;
        }
    } else if (const ToUnicodeMap* map = entry(fonts.byte_maps, font_name)) {
        // Subsets often number their codes in their own order: the map knows what each one is.
        const font_encoding::Encoding* enc = entry(fonts.encodings, font_name);
        for (const std::uint8_t b : bytes) {
            if (const auto it = map->find(b); it != map->end())
                text += it->second;
            else if (enc)
                text += enc->text(b);
            else if (b < 0x80)
                text += static_cast<char>(b);
        }
    } else if (const font_encoding::Encoding* enc = entry(fonts.encodings, font_name)) {
        text = enc->decode(bytes);
    } else {
        const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const bool ascii = std::ranges::all_of(bytes, [](std::uint8_t b) { return b < 0x80; });
        text = ascii ? std::string(raw) : utf8::repair(raw);
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

bool all_white(std::string_view text) {
    for (const char32_t c : utf8::chars(text))
        if (!autocorrect::is_white_space(c)) return false;
    return true;
}

std::size_t count_spaces(std::string_view text) { return static_cast<std::size_t>(std::ranges::count(text, ' ')); }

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

}  // namespace

// ---- the font of "Tf" ------------------------------------------------------------------

std::size_t map_font(const text::FontLibrary& library, const std::unordered_map<std::string, std::size_t>& lib_fonts,
                     std::string_view name) {
    const auto it = lib_fonts.find(std::string(name));
    return it != lib_fonts.end() ? it->second : library.default_index();
}

void Interp::select_font(std::string_view name, double size) {
    font_name = std::string(name);
    const auto slot = in.fonts.font_slots.find(*font_name);
    font_index = slot == in.fonts.font_slots.end() ? std::nullopt : std::optional(slot->second);
    lib_font = map_font(in.library, in.fonts.lib_fonts, name);
    embed_index = in.fonts.lib_fonts.contains(*font_name) ? std::nullopt : font_index;
    font_size = size;
}

// ---- showing a string ------------------------------------------------------------------

const Interp::TextMetrics& Interp::metrics_of(const text::FontData& font, double size) {
    const std::tuple key{font.id, font.index, size};
    for (const auto& [k, m] : metrics_)
        if (k == key) return m;
    // A run meets few sizes; a stream that changes size endlessly only lays out again.
    if (metrics_.size() >= 64) metrics_.clear();
    const float at = numeric::to_f32(size);
    const text::ShapedRun run = text::layout(font, " ", at);
    metrics_.emplace_back(key, TextMetrics{run.ascent, run.descent, run.advance});
    return metrics_.back().second;
}

const std::optional<text::FontData>& Interp::measuring_font() {
    const std::pair key{font_index, lib_font};
    if (measure_ && measure_->first == key) return measure_->second;
    std::optional<text::FontData> font;
    if (font_index) {
        if (*font_index < in.embedded.size()) font = in.embedded[*font_index];
    } else {
        font = in.library.font_data(lib_font);
    }
    if (font && !font->bytes) font.reset();
    measure_.emplace(key, std::move(font));
    return measure_->second;
}

void Interp::show_text(std::span<const std::uint8_t> bytes) {
    if (render_mode >= 4) gs.text_clip = true;
    std::string text = decode_text(in.fonts, font_name, bytes);
    if (!text.empty() && all_white(text)) text.assign(1, ' ');

    const geom::Affine r = in.base * gs.ctm * tm;
    const double sx = std::hypot(r.a, r.b);
    const double sy = std::hypot(r.c, r.d);

    const std::optional<text::FontData>& measure = measuring_font();

    // The advance, in text space.
    double w = 0;
    std::size_t n = 0, spaces = 0;
    const FontWidths* widths = entry(in.fonts.font_widths, font_name);
    if (widths && widths->is_cid) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) w += widths->width_of(std::uint32_t{bytes[i]} << 8 | bytes[i + 1]);
        w = w / 1000 * font_size;
        n = bytes.size() / 2;
    } else if (widths) {
        for (const std::uint8_t b : bytes) w += widths->width_of(b);
        w = w / 1000 * font_size;
        n = bytes.size();
        spaces = static_cast<std::size_t>(std::ranges::count(bytes, std::uint8_t{0x20}));
    } else {
        n = utf8::len(text);
        spaces = count_spaces(text);
        if (measure && !text.empty()) {
            text::layout_into(*measure, text, numeric::to_f32(font_size), run_);
            w = run_.advance;
        }
        else
            w = 0.5 * font_size * static_cast<double>(n);
    }
    const double tx = (w + static_cast<double>(n) * char_spacing + static_cast<double>(spaces) * word_spacing) * h_scale;

    // A string that decodes to nothing is not recorded, but it still takes its room.
    if (!text.empty()) {
        Frag f;
        f.size = font_size * sy;
        if (!(f.size >= 1)) f.size = 1;
        if (measure) {
            const TextMetrics& m = metrics_of(*measure, font_size);
            f.height = sy * (m.ascent + m.descent);
            f.ascent = sy * m.ascent;
        } else {
            f.height = f.size;
            f.ascent = 0.8 * f.size;
        }
        const geom::Point origin = r.apply({0, rise});
        f.x = origin.x;
        f.y = origin.y;
        f.width = sx * tx;
        f.angle = std::atan2(r.b, r.a);
        f.char_spacing = char_spacing * sx;
        double space = 0;
        if (measure && metrics_of(*measure, font_size).space > 0)
            space = metrics_of(*measure, font_size).space;
        else if (widths && !widths->is_cid && widths->width_of(32) / 1000 * font_size > 0)
            space = widths->width_of(32) / 1000 * font_size;
        else
            space = 0.25 * font_size;
        f.space_width = std::max(0.0, sx * space * h_scale);
        f.skewed = std::abs(r.a * r.c + r.b * r.d) / std::max(sx * sy, 1e-9) > 0.05;
        f.fill_stroke = render_mode == 2;
        f.color = gs.fill;
        f.color.a = gs.fill.a * static_cast<float>(gs.fill_alpha);
        f.embed_index = embed_index;
        f.lib_font = lib_font;
        f.text = std::move(text);
        const bool off_page = in.page_w > 1 && in.page_h > 1 &&
                              (f.x > in.page_w + f.size || f.x + f.width < -f.size || f.y < -2 * f.size ||
                               f.y > in.page_h + 2 * f.size);
        if (!off_page) frags.push_back(std::move(f));
    }
    tm = tm * geom::Affine::translate(tx, 0);
}

// ---- fonts that draw the fragments -------------------------------------------------------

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
            sets[i] = text::face_char_set(library.faces()[i]);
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

void resolve_render_fonts(std::vector<Frag>& frags, const text::FontLibrary& library,
                          std::span<const text::FontData> embedded, FaceFinder& finder) {
    const std::size_t fallback = library.default_index();
    for (Frag& f : frags) {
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
            f.embed_index.reset();
            f.lib_font = face;
        };
        take(f.lib_font);
        if (fallback != f.lib_font) take(fallback);
        const bool white = all_white(f.text);
        if (!run && !white) {
            const auto first = std::ranges::find_if(chars, [](char32_t c) { return !autocorrect::is_white_space(c); });
            if (const auto face = finder.face_for(*first)) take(*face);
        }
        if (!run) continue;
        const double a = run->ascent, d = run->descent, w100 = run->advance;
        f.height = f.size * (a + d) / kProbeSize;
        f.ascent = f.size * a / kProbeSize;
        if (!white) {
            const double n = static_cast<double>(std::max<std::size_t>(chars.size(), 1));
            f.char_spacing = std::clamp((f.width - w100 * f.size / kProbeSize) / n, -0.4 * f.size, 0.4 * f.size);
        }
    }
}

}  // namespace pdf_import
