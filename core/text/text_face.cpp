// Reading faces through the font reader (HarfBuzz): glyph runs, outlines,
// usability, display names and character coverage.
#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <list>
#include <map>
#include <mutex>

#include "text/kern.h"
#include "text/sfnt.h"
#include "text/text.h"
#include "text/text_advance.h"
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
// shared by every thread. It does not keep its font's bytes: a face is used only
// while its caller holds the font, so that the caches below let a closed
// document's fonts go. Once the bytes are gone the face is never asked for
// again (ids are never reused) and HarfBuzz does not read them to destroy it.
struct Face {
    std::weak_ptr<const std::vector<std::uint8_t>> bytes;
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
// it again. Bounded, and rid of faces whose fonts are gone.
constexpr std::size_t kMaxOpenFaces = 64;

struct FaceCache {
    std::mutex mu;
    std::list<std::pair<std::pair<std::uint64_t, std::uint32_t>, std::shared_ptr<Face>>> lru;

    void prune() {
        lru.remove_if([](const auto& e) { return e.second->bytes.expired(); });
    }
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
    c.prune();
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

namespace {

// The entry of a name id in English when the face has one, else its first; none without.
std::optional<std::string> name_entry(const Face& f, hb_ot_name_id_t id) {
    unsigned count = 0;
    const hb_ot_name_entry_t* entries = hb_ot_name_list_names(f.face.get(), &count);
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
    if (!pick) return std::nullopt;
    unsigned len = hb_ot_name_get_utf8(f.face.get(), id, pick->language, nullptr, nullptr);
    std::string buf(std::size_t{len} + 1, '\0');
    unsigned cap = len + 1;
    hb_ot_name_get_utf8(f.face.get(), id, pick->language, &cap, buf.data());
    buf.resize(cap);
    return buf;
}

}  // namespace

std::optional<std::string> font_display_name(const FontData& font) {
    auto f = open_face(font);
    if (!f) return std::nullopt;
    for (hb_ot_name_id_t id : {HB_OT_NAME_ID_FULL_NAME, HB_OT_NAME_ID_FONT_FAMILY,
                               HB_OT_NAME_ID_POSTSCRIPT_NAME}) {
        auto name = name_entry(*f, id);
        if (!name) continue;
        std::string trimmed = detail::trim_unicode(*name);
        if (!trimmed.empty()) return trimmed;
    }
    return std::nullopt;
}

std::optional<FaceMetrics> face_metrics(const FontData& font) {
    auto f = open_face(font);
    if (!f) return std::nullopt;
    FaceMetrics m;
    m.upem = f->upem;
    m.ascender = f->ascender;
    m.descender = f->descender;
    if (f->has_cap_height) m.cap_height = f->cap_height;
    m.family = name_entry(*f, HB_OT_NAME_ID_FONT_FAMILY).value_or(std::string{});
    return m;
}

std::vector<std::int32_t> advance_units(const FontData& font, std::span<const std::uint32_t> glyphs) {
    auto f = open_face(font);
    if (!f) return {};
    std::vector<std::int32_t> out;
    out.reserve(glyphs.size());
    for (std::uint32_t g : glyphs) out.push_back(f->advance_units(g));
    return out;
}

std::optional<std::vector<std::pair<char32_t, std::uint32_t>>> map_characters(const FontData& font,
                                                                              std::string_view text) {
    auto f = open_face(font);
    if (!f) return std::nullopt;
    std::vector<std::pair<char32_t, std::uint32_t>> out;
    for (char32_t c : utf8::chars(text)) {
        hb_codepoint_t g = 0;
        if (hb_font_get_nominal_glyph(f->font.get(), c, &g)) out.emplace_back(c, g);
    }
    return out;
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

bool CharSet::contains(char32_t c) const noexcept {
    if (any) return true;
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t v, const auto& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->second;
}

namespace {

// A character map or its maxp table is far smaller; a larger record is damaged.
constexpr std::uint32_t kMaxCmapBytes = std::uint32_t{16} << 20;

// Whether a character map has a subtable by Unicode, which the font reader then prefers.
bool has_unicode_subtable(std::span<const std::uint8_t> cmap) {
    const auto count = sfnt::u16_at(cmap, 2);
    if (!count) return false;
    for (std::size_t i = 0; i < *count; ++i) {
        const auto platform = sfnt::u16_at(cmap, 4 + 8 * i);
        const auto encoding = sfnt::u16_at(cmap, 6 + 8 * i);
        if (!platform || !encoding) return false;
        if ((*platform == 0 && *encoding != 5) || (*platform == 3 && (*encoding == 1 || *encoding == 10)))
            return true;
    }
    return false;
}

// The tables of a face read from its file, handed to the font reader on request.
struct FileTables {
    std::vector<std::uint8_t> cmap, maxp;
    static hb_blob_t* reference(hb_face_t*, hb_tag_t tag, void* user) {
        const auto* t = static_cast<const FileTables*>(user);
        const std::vector<std::uint8_t>* table = tag == HB_TAG('c', 'm', 'a', 'p')   ? &t->cmap
                                                 : tag == HB_TAG('m', 'a', 'x', 'p') ? &t->maxp
                                                                                     : nullptr;
        if (!table || table->empty()) return nullptr;
        return hb_blob_create(reinterpret_cast<const char*>(table->data()), static_cast<unsigned>(table->size()),
                              HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    }
};

std::optional<FileTables> read_cmap_tables(const FontFace& face) {
    std::ifstream f(face.path, std::ios::binary);
    if (!f) return std::nullopt;
    std::uint8_t head[12];
    if (!detail::read_at(f, 0, head, sizeof head)) return std::nullopt;
    std::uint64_t dir = 0;
    if (*sfnt::tag_at(head, 0) == sfnt::kCollectionTag) {
        std::uint8_t off[4];
        if (face.index >= *sfnt::u32_at(head, 8) || !detail::read_at(f, 12 + 4 * std::uint64_t{face.index}, off, 4))
            return std::nullopt;
        dir = *sfnt::u32_at(off, 0);
        if (!detail::read_at(f, dir, head, sizeof head)) return std::nullopt;
    } else if (face.index != 0) {
        return std::nullopt;
    }
    const std::uint16_t num_tables = *sfnt::u16_at(head, 4);
    FileTables t;
    std::uint8_t rec[sfnt::kTableRecordSize];
    for (std::size_t i = 0; i < num_tables; ++i) {
        if (!detail::read_at(f, dir + sfnt::kOffsetTableSize + sfnt::kTableRecordSize * i, rec, sizeof rec))
            return std::nullopt;
        const sfnt::Tag tag = *sfnt::tag_at(rec, 0);
        std::vector<std::uint8_t>* into = tag == sfnt::tag("cmap") ? &t.cmap : tag == sfnt::tag("maxp") ? &t.maxp : nullptr;
        const std::uint32_t length = *sfnt::u32_at(rec, 12);
        if (!into || length > kMaxCmapBytes) continue;
        into->resize(length);
        if (!detail::read_at(f, *sfnt::u32_at(rec, 8), into->data(), length)) return std::nullopt;
    }
    if (t.cmap.empty()) return std::nullopt;
    return t;
}

}  // namespace

std::optional<CharSet> face_char_set(const FontFace& face) {
    const auto tables = read_cmap_tables(face);
    if (!tables) return std::nullopt;
    std::unique_ptr<hb_face_t, FaceDel> hb(
        hb_face_create_for_tables(&FileTables::reference, const_cast<FileTables*>(&*tables), nullptr));
    std::unique_ptr<hb_set_t, SetDel> set(hb_set_create());
    hb_face_collect_unicodes(hb.get(), set.get());
    CharSet out;
    out.any = !has_unicode_subtable(tables->cmap);
    hb_codepoint_t first = HB_SET_VALUE_INVALID, last = HB_SET_VALUE_INVALID;
    while (hb_set_next_range(set.get(), &first, &last)) out.ranges.emplace_back(first, last);
    return out;
}

// ---- glyph runs ------------------------------------------------------------------

namespace {

// What a run is shaped with at one size: the scale from font units to points
// and the average advance, worked out only when a fallback first needs it.
class RunScale {
public:
    RunScale(Face& f, float size) : face_(f), size_(size), scale_(double{size} / f.upem) {}
    // With the scale of that size worked out before.
    RunScale(Face& f, float size, double scale) : face_(f), size_(size), scale_(scale) {}
    double scale() const { return scale_; }

    // A character's advance: the glyph's own, unless it has none; then half
    // the average for white space and the average for glyph 0.
    float advance(char32_t c, std::uint32_t g, int units) {
        float adv = static_cast<float>(units * scale_);
        if (!(adv > 0.0f)) {
            if (u_isUWhiteSpace(static_cast<UChar32>(c))) adv = 0.5f * average();
            else if (g == 0) adv = average();
        }
        return adv;
    }

    void metrics_into(ShapedRun& run) const {
        run.ascent = static_cast<float>(face_.ascender * scale_);
        run.descent = std::abs(static_cast<float>(face_.descender * scale_));
        const float cap_h = static_cast<float>(face_.cap_height * scale_);
        run.cap_height = (face_.has_cap_height && cap_h > 0.0f) ? cap_h : 0.7f * run.ascent;
    }

private:
    float average() {
        if (!have_average_) {
            const auto units = face_.average_units();
            average_ = (units && scale_ > 0) ? static_cast<float>(*units * scale_) : 0.5f * size_;
            have_average_ = true;
        }
        return average_;
    }

    Face& face_;
    float size_;
    double scale_;
    bool have_average_ = false;
    float average_ = 0.0f;
};

void unreadable_into(float size, ShapedRun& run) {
    run.ascent = size;
    run.descent = 0.0f;
    run.cap_height = 0.7f * size;
}

// Points per unit of the kerning map at a size; a units-per-em of 0 counts as 1.
double kern_scale_of(const kern::KernMap& kmap, float size) {
    return double{size} / (kmap.units_per_em == 0 ? 1 : kmap.units_per_em);
}

// The glyph of every character of one face met so far and its advance in
// font units, so that shaping reads a table instead of the font. ASCII and
// Latin-1 are filled when the table is made; other characters as they come,
// up to a bound, past which they are read from the font each time. Advances
// are kept in font units, so one table serves every size of the face.
class GlyphTable {
public:
    struct Entry {
        std::uint32_t glyph = 0;
        std::int32_t units = 0;
    };

    GlyphTable(const FontData& font, std::shared_ptr<Face> face)
        : bytes_(font.bytes), id_(font.id), index_(font.index), face_(std::move(face)) {
        fill_direct();
    }

    bool is(const FontData& font) const { return font.id == id_ && font.index == index_; }
    // The font was let go: the table can never be asked for again.
    bool closed() const { return bytes_.expired(); }
    Face& face() const { return *face_; }

    // The entries of the characters below kDirect, by character.
    const Entry* direct() const { return direct_.data(); }
    // Every printable ASCII character has a glyph: ASCII text needs no look-up to know it is
    // drawn.
    bool ascii_complete() const { return ascii_complete_; }

    // Points per font unit at a size, as `RunScale` works it out; the last one kept, as
    // strings measured one after another are mostly of one size.
    double scale_at(float size) {
        if (size != scale_size_ || !(scale_ > 0.0)) {
            scale_size_ = size;
            scale_ = double{size} / face_->upem;
        }
        return scale_;
    }

    Entry entry(char32_t c) {
        if (c < kDirect) [[likely]]
            return direct_[c];
        return other(c);
    }

    // The face's kerning, looked up once: the pairs of every run read the same map.
    const kern::KernMap* kern_map() {
        if (!kern_looked_up_) {
            kmap_ = kern::map_for(FontData{bytes_.lock(), id_, index_});
            kern_looked_up_ = true;
            if (kmap_) {
                // Every slot starts as the pair (0, 0) with its own answer, so none is empty.
                const auto zero = kmap_->adjust(0, 0);
                kern_memo_.assign(kKernSlots, {0, zero.value_or(0), zero.has_value()});
            }
        }
        return kmap_.get();
    }

    // The kerning map's answer for a pair, remembered: a text meets the same
    // pairs again and again, and the map probes its subtables in turn.
    // Requires kern_map() to have given a map.
    std::optional<std::int16_t> kerning(std::uint32_t left, std::uint32_t right) {
        const std::uint32_t key = (left & 0xFFFF) << 16 | (right & 0xFFFF);
        KernSlot& s = kern_memo_[hash(key) & (kKernSlots - 1)];
        if (s.key != key) {
            const auto a = kmap_->adjust(left, right);
            s = {key, a.value_or(0), a.has_value()};
        }
        if (!s.has) return std::nullopt;
        return s.amount;
    }

private:
    static constexpr char32_t kDirect = 256;
    // Characters beyond Latin-1 kept per face: a script of thousands of
    // characters must not grow a table per face without end.
    static constexpr std::size_t kMaxOther = 2048;
    static constexpr char32_t kFree = 0xFFFFFFFF;  // never a decoded character

    struct Slot {
        char32_t c = kFree;
        Entry e;
    };
    // A pair (left × 65536 + right) and its amount, when the map has one.
    struct KernSlot {
        std::uint32_t key;
        std::int16_t amount;
        bool has;
    };
    static constexpr std::size_t kKernSlots = 2048;  // a power of two

    // The font reader's batch calls, which give what it gives character by
    // character at a fraction of the cost per call.
    void fill_direct() {
        std::array<hb_codepoint_t, kDirect> chars, glyphs{};
        std::array<hb_position_t, kDirect> advances{};
        for (char32_t c = 0; c < kDirect; ++c) chars[c] = c;
        hb_font_t* const font = face_->font.get();
        constexpr unsigned stride = sizeof(hb_codepoint_t);
        for (unsigned i = 0; i < kDirect;) {
            // Stops at the first character the map lacks, which is glyph 0.
            i += hb_font_get_nominal_glyphs(font, kDirect - i, &chars[i], stride, &glyphs[i], stride);
            if (i < kDirect) glyphs[i++] = 0;
        }
        hb_font_get_glyph_h_advances(font, kDirect, glyphs.data(), stride, advances.data(), sizeof(hb_position_t));
        for (char32_t c = 0; c < kDirect; ++c) {
            const std::uint32_t g = glyphs[c];
            direct_[c] = {g, face_->has_hmtx && g < face_->glyph_count ? advances[c] : 0};
        }
        ascii_complete_ = true;
        for (char32_t c = 0x21; c < 0x7F; ++c)
            if (direct_[c].glyph == 0) ascii_complete_ = false;
    }

    Entry read(char32_t c) const {
        const std::uint32_t g = face_->glyph_for(c);
        return {g, face_->advance_units(g)};
    }

    Entry other(char32_t c) {
        if (!slots_.empty()) {
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = hash(c) & mask;; i = (i + 1) & mask) {
                if (slots_[i].c == c) return slots_[i].e;
                if (slots_[i].c == kFree) break;
            }
        }
        const Entry e = read(c);
        if (others_ < kMaxOther) {
            // Kept at most half full, so that a probe ends soon at a free slot.
            if (2 * (others_ + 1) > slots_.size()) grow();
            insert(c, e);
            ++others_;
        }
        return e;
    }

    static std::size_t hash(char32_t c) {
        return static_cast<std::size_t>((std::uint64_t{c} * 0x9E3779B97F4A7C15ull) >> 40);
    }

    void insert(char32_t c, Entry e) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(c) & mask;
        while (slots_[i].c != kFree) i = (i + 1) & mask;
        slots_[i] = {c, e};
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 64 : 2 * slots_.size()));
        for (const Slot& s : old)
            if (s.c != kFree) insert(s.c, s.e);
    }

    // Not the font itself: a table kept by a thread does not keep its font alive.
    std::weak_ptr<const std::vector<std::uint8_t>> bytes_;
    std::uint64_t id_ = 0;
    std::uint32_t index_ = 0;
    std::shared_ptr<Face> face_;
    std::array<Entry, kDirect> direct_;
    std::vector<Slot> slots_;  // open addressing, a power of two in size
    std::size_t others_ = 0;
    bool kern_looked_up_ = false;
    std::shared_ptr<const kern::KernMap> kmap_;
    std::vector<KernSlot> kern_memo_;  // direct-mapped by pair
    float scale_size_ = 0.0f;
    double scale_ = 0.0;
    bool ascii_complete_ = false;
};

// This thread's glyph tables, most recently used first. Per thread, so that
// shaping takes no lock and the PDF importer's workers keep their own; a
// bounded number, as faces of closed documents would otherwise stay.
class GlyphTables {
public:
    GlyphTable* find(const FontData& font) {
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i]->is(font)) {
                if (i != 0) std::rotate(tables_.begin(), tables_.begin() + std::ptrdiff_t(i),
                                        tables_.begin() + std::ptrdiff_t(i) + 1);
                return tables_.front().get();
            }
        auto face = open_face(font);
        if (!face) return nullptr;
        drop_closed();
        if (tables_.size() == kMaxTables) tables_.pop_back();
        tables_.insert(tables_.begin(), std::make_unique<GlyphTable>(font, std::move(face)));
        return tables_.front().get();
    }

    std::size_t size() {
        drop_closed();
        return tables_.size();
    }

private:
    void drop_closed() {
        std::erase_if(tables_, [](const auto& t) { return t->closed(); });
    }

    static constexpr std::size_t kMaxTables = 64;
    std::vector<std::unique_ptr<GlyphTable>> tables_;
};

thread_local GlyphTables TABLES;

// The pen after the text; its glyphs appended to `out` when `Keep`, so that measuring alone
// sums exactly what a layout does.
template <bool Kern, bool Keep>
float place_glyphs(GlyphTable& t, RunScale& rs, double kern_scale,
                   std::string_view text, std::vector<Glyph>* out) {
    float pen = 0.0f;
    std::uint32_t prev = 0;
    bool first = true;
    for (const char32_t c : utf8::chars(text)) {
        const GlyphTable::Entry e = t.entry(c);
        if constexpr (Kern) {
            if (!first)
                if (auto adj = t.kerning(prev, e.glyph)) pen += static_cast<float>(*adj * kern_scale);
            first = false;
            prev = e.glyph;
        }
        if constexpr (Keep) out->push_back({e.glyph, pen, 0.0f});
        pen += rs.advance(c, e.glyph, e.units);
    }
    return pen;
}

// The pen after the ASCII characters from byte `i` on that have advances of their own, and
// where they stop. Out of line on purpose: inlined into a loop that also calls out, the sum is
// kept in memory, and every add waits for a store and a load.
struct PlainSum {
    float pen;
    std::size_t end;
};
[[gnu::noinline]] PlainSum sum_plain_ascii(const GlyphTable::Entry* direct, double scale, std::string_view text,
                                           std::size_t i, float pen) {
    for (; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) break;
        const float adv = static_cast<float>(direct[b].units * scale);
        if (!(adv > 0.0f)) break;
        pen += adv;
    }
    return {pen, i};
}

// `place_glyphs` without kerning or glyphs: the same sums in the same order. Runs of ASCII
// characters with advances of their own, most of what is measured, go through the loop above;
// any other character goes through `RunScale::advance` as it does there.
float measure_plain(GlyphTable& t, RunScale& rs, std::string_view text) {
    const double scale = rs.scale();
    const GlyphTable::Entry* direct = t.direct();
    float pen = 0.0f;
    std::size_t i = 0;
    while (i < text.size()) {
        const PlainSum run = sum_plain_ascii(direct, scale, text, i, pen);
        pen = run.pen;
        i = run.end;
        if (i == text.size()) break;
        const auto b = static_cast<unsigned char>(text[i]);
        const utf8::Decoded d = b < 0x80 ? utf8::Decoded{b, 1, true} : utf8::decode(text, i);
        const GlyphTable::Entry e = t.entry(d.cp);
        pen += rs.advance(d.cp, e.glyph, e.units);
        i += d.len;
    }
    return pen;
}

}  // namespace

std::size_t detail::cached_faces() {
    auto& c = face_cache();
    std::lock_guard lock(c.mu);
    c.prune();
    return c.lru.size();
}

std::size_t detail::glyph_tables() { return TABLES.size(); }

void detail::layout_direct(const FontData& font, std::string_view text, float size, ShapedRun& run) {
    run.glyphs.clear();
    run.advance = 0.0f;
    auto f = open_face(font);
    if (!f) return unreadable_into(size, run);
    RunScale rs(*f, size);

    std::shared_ptr<const kern::KernMap> kmap;
    double kern_scale = 0.0;
    if (KERNING) {
        kmap = kern::map_for(font);
        if (kmap) kern_scale = kern_scale_of(*kmap, size);
    }

    run.glyphs.reserve(text.size());
    float pen = 0.0f;
    std::uint32_t prev = 0;
    for (const char32_t c : utf8::chars(text)) {
        const std::uint32_t g = f->glyph_for(c);
        if (kmap && !run.glyphs.empty())
            if (auto adj = kmap->adjust(prev, g)) pen += static_cast<float>(*adj * kern_scale);
        const float adv = rs.advance(c, g, f->advance_units(g));
        run.glyphs.push_back({g, pen, 0.0f});
        pen += adv;
        prev = g;
    }
    run.advance = pen;
    rs.metrics_into(run);
}

ShapedRun layout(const FontData& font, std::string_view text, float size) {
    ShapedRun run;
    layout_into(font, text, size, run);
    return run;
}

void layout_into(const FontData& font, std::string_view text, float size, ShapedRun& run) {
    if (detail::DIRECT_SHAPING) return detail::layout_direct(font, text, size, run);
    run.glyphs.clear();
    run.advance = 0.0f;
    GlyphTable* t = TABLES.find(font);
    if (!t) return unreadable_into(size, run);
    RunScale rs(t->face(), size);
    const kern::KernMap* kmap = KERNING ? t->kern_map() : nullptr;
    run.glyphs.reserve(text.size());
    run.advance = kmap ? place_glyphs<true, true>(*t, rs, kern_scale_of(*kmap, size), text, &run.glyphs)
                       : place_glyphs<false, true>(*t, rs, 0.0, text, &run.glyphs);
    rs.metrics_into(run);
}

namespace {

// Characters no glyph is drawn for, whatever the face maps.
bool drawn_by_none(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    const auto u = static_cast<UChar32>(c);
    return u_isUWhiteSpace(u) || u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           u_charType(u) == U_UNASSIGNED || u_charType(u) == U_PRIVATE_USE_CHAR || u_charType(u) == U_SURROGATE;
}

}  // namespace

bool draws_char(const FontData& font, char32_t c) {
    if (drawn_by_none(c)) return true;
    GlyphTable* t = TABLES.find(font);
    return !t || t->entry(c).glyph != 0;
}

std::size_t first_undrawn(const FontData& font, std::string_view text) {
    std::size_t i = 0;
    GlyphTable* t = nullptr;
    const auto table = [&] {
        if (!t) t = TABLES.find(font);
        return t;
    };
    const char* const p = text.data();
    const std::size_t n = text.size();
    while (i < n) {
        if (static_cast<unsigned char>(p[i]) < 0x80) {
            // A face opened once tells whether ASCII needs looking at at all; eight bytes at a
            // time are then passed while none has its high bit.
            if (!table()) return std::string_view::npos;
            if (t->ascii_complete()) {
                while (i + 8 <= n) {
                    std::uint64_t w;
                    std::memcpy(&w, p + i, 8);
                    if (w & 0x8080808080808080ull) break;
                    i += 8;
                }
                while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
                continue;
            }
            const char32_t c = static_cast<unsigned char>(p[i]);
            if (!drawn_by_none(c) && t->entry(c).glyph == 0) return i;
            ++i;
            continue;
        }
        const std::size_t at = i;
        const utf8::Decoded d = utf8::decode(text, i);
        const char32_t c = d.cp;
        i += std::max<std::size_t>(d.len, 1);
        if (drawn_by_none(c)) continue;
        if (!table()) return std::string_view::npos;
        if (t->entry(c).glyph == 0) return at;
    }
    return std::string_view::npos;
}

float layout_advance(const FontData& font, std::string_view text, float size) {
    if (detail::DIRECT_SHAPING) {
        ShapedRun run;
        detail::layout_direct(font, text, size, run);
        return run.advance;
    }
    GlyphTable* t = TABLES.find(font);
    if (!t) return 0.0f;
    RunScale rs(t->face(), size, t->scale_at(size));
    const kern::KernMap* kmap = KERNING ? t->kern_map() : nullptr;
    return kmap ? place_glyphs<true, false>(*t, rs, kern_scale_of(*kmap, size), text, nullptr)
                : measure_plain(*t, rs, text);
}

}  // namespace text
