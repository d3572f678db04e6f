// Reading faces through the font reader (HarfBuzz): glyph runs, outlines,
// usability, display names and character coverage.
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <mutex>

#include "text/kern.h"
#include "text/sfnt.h"
#include "text/text.h"
#include "text/text_detail.h"
#include "base/utf8.h"

namespace text {

namespace {

struct BlobDel {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDel {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct FontDel {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct SetDel {
    void operator()(hb_set_t* s) const { hb_set_destroy(s); }
};

// An opened face. HarfBuzz objects are immutable once made, so one Face is
// shared by every thread. `bytes` is declared first so that it outlives the
// HarfBuzz objects that point into it.
struct Face {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    std::unique_ptr<hb_blob_t, BlobDel> blob;
    std::unique_ptr<hb_face_t, FaceDel> face;
    std::unique_ptr<hb_font_t, FontDel> font;
    unsigned upem = 1000;
    unsigned glyph_count = 0;
    bool has_hmtx = false;
    bool has_outlines = false;
    // Vertical metrics in font units, read once: every run set in the face asks for them.
    hb_position_t ascender = 0, descender = 0, cap_height = 0;
    bool has_cap_height = false;

    // The average advance in font units of the first 64 alphanumeric glyphs
    // with a positive advance; none when there are none. Computed on first use.
    std::once_flag avg_once;
    std::optional<double> avg_units;

    hb_codepoint_t glyph_for(char32_t c) const {
        hb_codepoint_t g = 0;
        if (!hb_font_get_nominal_glyph(font.get(), c, &g)) return 0;
        return g;
    }
    // Advance in font units; 0 when the face gives none.
    int advance_units(hb_codepoint_t g) const {
        if (!has_hmtx || g >= glyph_count) return 0;
        return hb_font_get_glyph_h_advance(font.get(), g);
    }
    // Calls f(character, glyph) over the character map in ascending character
    // order, while f returns true.
    template <class F>
    void each_mapping(F&& f) const {
        std::unique_ptr<hb_set_t, SetDel> set(hb_set_create());
        hb_face_collect_unicodes(face.get(), set.get());
        hb_codepoint_t c = HB_SET_VALUE_INVALID;
        while (hb_set_next(set.get(), &c)) {
            hb_codepoint_t g = 0;
            if (!hb_font_get_nominal_glyph(font.get(), c, &g)) continue;
            if (!f(static_cast<char32_t>(c), g)) return;
        }
    }
    std::optional<double> average_units() {
        std::call_once(avg_once, [&] {
            double sum = 0;
            int n = 0;
            each_mapping([&](char32_t c, hb_codepoint_t g) {
                if (!detail::is_alphanumeric(c)) return true;
                const int adv = advance_units(g);
                if (adv <= 0) return true;
                sum += adv;
                return ++n < 64;
            });
            if (n > 0) avg_units = sum / n;
        });
        return avg_units;
    }
};

// The faces opened most recently, so that runs of the same face do not parse
// it again. Bounded: ids of faces no longer in use would otherwise pile up.
constexpr std::size_t kMaxOpenFaces = 64;

struct FaceCache {
    std::mutex mu;
    std::list<std::pair<std::pair<std::uint64_t, std::uint32_t>, std::shared_ptr<Face>>> lru;
};

FaceCache& face_cache() {
    static FaceCache c;
    return c;
}

std::shared_ptr<Face> make_face(const FontData& fd) {
    if (!fd.bytes) return nullptr;
    const auto data = fd.data();
    // HarfBuzz opens anything (an empty face for garbage), so check the
    // directory ourselves.
    auto dir = sfnt::Directory::open(data, fd.index);
    if (!dir || data.size() > std::numeric_limits<unsigned>::max()) return nullptr;
    auto f = std::make_shared<Face>();
    f->bytes = fd.bytes;
    f->blob.reset(hb_blob_create(reinterpret_cast<const char*>(data.data()),
                                 static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                 nullptr));
    f->face.reset(hb_face_create(f->blob.get(), fd.index));
    hb_face_make_immutable(f->face.get());
    f->glyph_count = hb_face_get_glyph_count(f->face.get());
    if (f->glyph_count == 0) return nullptr;
    f->upem = hb_face_get_upem(f->face.get());
    f->font.reset(hb_font_create(f->face.get()));
    hb_font_set_scale(f->font.get(), static_cast<int>(f->upem), static_cast<int>(f->upem));
    hb_font_make_immutable(f->font.get());
    f->has_hmtx = dir->has(sfnt::tag("hmtx")) && dir->has(sfnt::tag("hhea"));
    f->has_outlines =
        dir->has(sfnt::tag("glyf")) || dir->has(sfnt::tag("CFF ")) || dir->has(sfnt::tag("CFF2"));
    hb_ot_metrics_get_position_with_fallback(f->font.get(), HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &f->ascender);
    hb_ot_metrics_get_position_with_fallback(f->font.get(), HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &f->descender);
    f->has_cap_height = hb_ot_metrics_get_position(f->font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &f->cap_height);
    return f;
}

std::shared_ptr<Face> open_face(const FontData& fd) {
    const std::pair<std::uint64_t, std::uint32_t> key{fd.id, fd.index};
    auto& c = face_cache();
    {
        std::lock_guard lock(c.mu);
        for (auto it = c.lru.begin(); it != c.lru.end(); ++it)
            if (it->first == key) {
                c.lru.splice(c.lru.begin(), c.lru, it);
                return it->second;
            }
    }
    auto f = make_face(fd);
    if (!f) return nullptr;
    std::lock_guard lock(c.mu);
    c.lru.emplace_front(key, f);
    if (c.lru.size() > kMaxOpenFaces) c.lru.pop_back();
    return f;
}

// ---- outlines ------------------------------------------------------------------

}  // namespace

namespace glyph_outline_detail {

// Receives the outline from the font reader and scales it to the size.
struct BezPen {
    geom::BezPath path;
    double scale = 1.0;

    geom::Point pt(float x, float y) const { return {double{x} * scale, double{y} * scale}; }
    void move_to(float x, float y) { path.move_to(pt(x, y)); }
    void line_to(float x, float y) { path.line_to(pt(x, y)); }
    void quad_to(float cx, float cy, float x, float y) { path.quad_to(pt(cx, cy), pt(x, y)); }
    void curve_to(float c1x, float c1y, float c2x, float c2y, float x, float y) {
        path.curve_to(pt(c1x, c1y), pt(c2x, c2y), pt(x, y));
    }
    void close() { path.close_path(); }
};

}  // namespace glyph_outline_detail

namespace {

using glyph_outline_detail::BezPen;

hb_draw_funcs_t* pen_funcs() {
    static hb_draw_funcs_t* funcs = [] {
        hb_draw_funcs_t* f = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
                static_cast<BezPen*>(pen)->move_to(x, y);
            }, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float x, float y, void*) {
                static_cast<BezPen*>(pen)->line_to(x, y);
            }, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float cx, float cy, float x, float y,
                  void*) { static_cast<BezPen*>(pen)->quad_to(cx, cy, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, float c1x, float c1y, float c2x,
                  float c2y, float x, float y,
                  void*) { static_cast<BezPen*>(pen)->curve_to(c1x, c1y, c2x, c2y, x, y); },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            f, [](hb_draw_funcs_t*, void* pen, hb_draw_state_t*, void*) {
                static_cast<BezPen*>(pen)->close();
            }, nullptr, nullptr);
        hb_draw_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

std::optional<geom::BezPath> outline_of(const Face& f, std::uint32_t glyph, float size) {
    if (!f.has_outlines || glyph >= f.glyph_count) return std::nullopt;
    BezPen pen;
    pen.scale = double{size} / f.upem;
    hb_font_get_glyph_shape(f.font.get(), glyph, pen_funcs(), &pen);
    return std::move(pen.path);
}

}  // namespace

std::optional<geom::BezPath> glyph_outline(const FontData& font, std::uint32_t glyph, float size) {
    auto f = open_face(font);
    if (!f) return std::nullopt;
    return outline_of(*f, glyph, size);
}

bool detail::usable_uncached(const FontData& font) {
    auto f = open_face(font);
    if (!f) return false;
    constexpr int kMaxEmpty = 8;
    int empty = 0;
    bool ok = false;
    f->each_mapping([&](char32_t c, hb_codepoint_t g) {
        if (!detail::is_alphanumeric(c)) return true;
        auto path = outline_of(*f, g, 100.0f);
        if (path && !path->empty()) {
            ok = true;
            return false;
        }
        return ++empty < kMaxEmpty;
    });
    return ok;
}

// ---- names and coverage ----------------------------------------------------------

std::optional<std::string> font_display_name(const FontData& font) {
    auto f = open_face(font);
    if (!f) return std::nullopt;
    unsigned count = 0;
    const hb_ot_name_entry_t* entries = hb_ot_name_list_names(f->face.get(), &count);
    for (hb_ot_name_id_t id : {HB_OT_NAME_ID_FULL_NAME, HB_OT_NAME_ID_FONT_FAMILY,
                               HB_OT_NAME_ID_POSTSCRIPT_NAME}) {
        const hb_ot_name_entry_t* pick = nullptr;
        for (unsigned i = 0; i < count; ++i) {
            if (entries[i].name_id != id) continue;
            const char* lang = hb_language_to_string(entries[i].language);
            if (lang && lang[0] == 'e' && lang[1] == 'n') {
                pick = &entries[i];
                break;
            }
            if (!pick) pick = &entries[i];
        }
        if (!pick) continue;
        unsigned len = hb_ot_name_get_utf8(f->face.get(), id, pick->language, nullptr, nullptr);
        std::string buf(std::size_t{len} + 1, '\0');
        unsigned cap = len + 1;
        hb_ot_name_get_utf8(f->face.get(), id, pick->language, &cap, buf.data());
        buf.resize(cap);
        std::string trimmed = detail::trim_unicode(buf);
        if (!trimmed.empty()) return trimmed;
    }
    return std::nullopt;
}

std::string font_char_coverage(const FontData& font, std::size_t limit) {
    auto f = open_face(font);
    if (!f) return {};
    // The map is walked in ascending order, so the first `limit` are the answer.
    std::string out;
    std::size_t n = 0;
    f->each_mapping([&](char32_t c, hb_codepoint_t) {
        if (n >= limit) return false;
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c <= 0x1F || (c >= 0x7F && c <= 0x9F))
            return true;
        utf8::append(out, c);
        ++n;
        return true;
    });
    return out;
}

// ---- glyph runs ------------------------------------------------------------------

ShapedRun layout(const FontData& font, std::string_view text, float size) {
    ShapedRun run;
    layout_into(font, text, size, run);
    return run;
}

void layout_into(const FontData& font, std::string_view text, float size, ShapedRun& run) {
    run.glyphs.clear();
    run.advance = 0.0f;
    auto f = open_face(font);
    if (!f) {
        run.ascent = size;
        run.descent = 0.0f;
        run.cap_height = 0.7f * size;
        return;
    }
    const double scale = double{size} / f->upem;

    std::shared_ptr<const kern::KernMap> kmap;
    double kern_scale = 0.0;
    if (KERNING) {
        kmap = kern::map_for(font);
        if (kmap) kern_scale = double{size} / (kmap->units_per_em == 0 ? 1 : kmap->units_per_em);
    }

    std::optional<float> average;
    auto average_advance = [&]() -> float {
        if (!average) {
            const auto units = f->average_units();
            average = (units && scale > 0) ? static_cast<float>(*units * scale) : 0.5f * size;
        }
        return *average;
    };

    run.glyphs.reserve(text.size());
    float pen = 0.0f;
    std::uint32_t prev = 0;
    // The one decoder of the program, so that glyphs and character positions agree.
    for (const char32_t c : utf8::chars(text)) {
        const std::uint32_t g = f->glyph_for(c);
        if (kmap && !run.glyphs.empty())
            if (auto adj = kmap->adjust(prev, g)) pen += static_cast<float>(*adj * kern_scale);
        float adv = static_cast<float>(f->advance_units(g) * scale);
        if (!(adv > 0.0f)) {
            if (u_isUWhiteSpace(static_cast<UChar32>(c))) adv = 0.5f * average_advance();
            else if (g == 0) adv = average_advance();
        }
        run.glyphs.push_back({g, pen, 0.0f});
        pen += adv;
        prev = g;
    }
    run.advance = pen;

    run.ascent = static_cast<float>(f->ascender * scale);
    run.descent = std::abs(static_cast<float>(f->descender * scale));
    const float cap_h = static_cast<float>(f->cap_height * scale);
    run.cap_height = (f->has_cap_height && cap_h > 0.0f) ? cap_h : 0.7f * run.ascent;
}

}  // namespace text
