// Page set-up: the page matrix, the fonts of the page and of its forms (text maps, embedded
// programs wrapped and repaired, library faces, widths), the merged resources, and the run of
// the page's content.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_pixels.h"
#include "text/cff_wrap.h"
#include "text/char_map.h"
#include "text/hmtx_fix.h"
#include "text/sfnt.h"

namespace pdf_import {

// ---- the page matrix ----------------------------------------------------------------------

geom::Affine page_matrix(const geom::Rect& b, std::int64_t rotation) {
    switch (rotation) {
        case 90: return {0, 1, 1, 0, -b.y0, -b.x0};
        case 180: return {-1, 0, 0, 1, b.x1, -b.y0};
        case 270: return {0, -1, -1, 0, b.y1, b.x1};
        default: return {1, 0, 0, -1, -b.x0, b.y1};
    }
}

std::pair<double, double> page_dims(const geom::Rect& b, std::int64_t rotation) {
    // A page turned a quarter is displayed with its sides exchanged; the interpreter culls what
    // lies off the displayed page, so it must be given that one.
    if (rotation == 90 || rotation == 270) return {b.y1 - b.y0, b.x1 - b.x0};
    return {b.x1 - b.x0, b.y1 - b.y0};
}

// ---- loading one font -----------------------------------------------------------------------

namespace {

using Bytes = std::vector<std::uint8_t>;

bool is_sfnt(std::span<const std::uint8_t> d) {
    if (d.size() < 4) return false;
    const auto t = *sfnt::tag_at(d, 0);
    return t == sfnt::tag("true") || t == sfnt::tag("ttcf") || t == sfnt::tag("typ1") || t == sfnt::tag("OTTO") ||
           t == sfnt::Tag{0, 1, 0, 0};
}

// The first descendant of a Type0 font, as a dictionary.
Obj descendant_of(const Doc& doc, const Obj& font) {
    const Obj descendants = resolve_array(doc, font.get("DescendantFonts"));
    if (descendants.size() == 0) return {};
    return resolve_dictionary(doc, descendants.at(0));
}

// A descriptor's /FontFile2, else /FontFile3: it must be a reference to a stream that decodes.
std::optional<Bytes> font_file_of(const Obj& descriptor) {
    Obj file = descriptor.get("FontFile2");
    if (!file) file = descriptor.get("FontFile3");
    if (!file.is_ref() || !file.is_stream()) return std::nullopt;
    return file.stream_data();
}

// A descriptor's Type 1 program (/FontFile), decoded.
std::optional<Bytes> type1_file_of(const Obj& descriptor) {
    const Obj file = descriptor.get("FontFile");
    if (!file.is_ref() || !file.is_stream()) return std::nullopt;
    return file.stream_data();
}

// Any embedded program of a descriptor, Type 1 (/FontFile) included, for reading its glyph names.
std::optional<Bytes> any_font_file_of(const Obj& descriptor) {
    if (auto data = font_file_of(descriptor)) return data;
    return type1_file_of(descriptor);
}

// ToUnicode: a reference to a stream, decoded (its raw bytes when the filters fail) and parsed.
ToUnicodeMap tounicode_of(const Obj& font) {
    const Obj tu = font.get("ToUnicode");
    if (!tu.is_ref() || !tu.is_stream()) return {};
    auto data = tu.stream_data();
    if (!data) data = tu.raw_stream_data();
    if (!data) return {};
    return parse_tounicode(*data);
}

// The text of each glyph of a program's character map: the first (lowest) code point that reaches
// it, surrogates skipped. The glyph stands for the code under the Identity encodings.
ToUnicodeMap map_from_program(const char_map::CharMap& map) {
    ToUnicodeMap out;
    for (const auto& p : map.pairs) {
        if (p.code_point >= 0xD800 && p.code_point <= 0xDFFF) continue;
        if (!out.contains(p.glyph)) out.emplace(p.glyph, utf8::encode(p.code_point));
    }
    return out;
}

// The CID → Unicode table of the collection a CID font names in its CIDSystemInfo, when it is a
// registered one.
std::optional<ToUnicodeMap> collection_map_of(const Doc& doc, const Obj& descendant) {
    const Obj info = resolve_dictionary(doc, descendant.get("CIDSystemInfo"));
    const auto registry = resolve_obj(doc, info.get("Registry")).string_bytes();
    const auto ordering = resolve_obj(doc, info.get("Ordering")).string_bytes();
    if (!registry || !ordering || *ordering == "Identity") return std::nullopt;
    const auto map = collection_map(*registry + "-" + *ordering);
    if (!map) return std::nullopt;
    return *map;
}

// The CMap of a CID font whose encoding is neither Identity: a predefined one by name, or one
// embedded as a stream (with the CMap its UseCMap names beneath it).
std::shared_ptr<const CodeCMap> code_cmap_of(const Doc& doc, const Obj& font) {
    if (!font.get("Subtype").is_name("Type0")) return nullptr;
    const Obj enc = resolve_obj(doc, font.get("Encoding"));
    if (!enc || enc.is_name("Identity-H") || enc.is_name("Identity-V")) return nullptr;
    if (const auto name = enc.name()) return predefined_cmap(*name);
    if (!enc.is_stream()) return nullptr;
    const auto data = enc.stream_data();
    if (!data) return nullptr;
    const auto use = resolve_obj(doc, enc.get("UseCMap")).name();
    CodeCMap own = parse_code_cmap(*data, kCMapDir, 0, use ? std::string_view(*use) : std::string_view{});
    if (own.spaces.empty() && own.ranges.empty()) return nullptr;
    return std::make_shared<const CodeCMap>(std::move(own));
}

// A ToUnicode map keyed by shown codes, keyed by CIDs instead: what the codes become before they
// are read. A one-byte code is taken as one where the CMap's code space has it.
ToUnicodeMap by_cid(const ToUnicodeMap& by_code, const CodeCMap& cmap) {
    ToUnicodeMap out;
    out.reserve(by_code.size());
    for (const auto& [code, text] : by_code) {
        const std::uint8_t one[1] = {static_cast<std::uint8_t>(code)};
        const std::size_t len = code <= 0xFF && cmap.code_length(one) == 1 ? 1 : 2;
        if (const auto cid = cmap.cid_of(code, len); cid && *cid <= 0xFFFF) out.try_emplace(static_cast<std::uint16_t>(*cid), text);
    }
    return out;
}

// CID → text of a CID font: its ToUnicode (through its CMap when that is not Identity), else the
// embedded program's character map, else the registered collection's table.
std::optional<ToUnicodeMap> cid_map_of(const Doc& doc, const Obj& font, const CodeCMap* cmap) {
    if (!font.get("Subtype").is_name("Type0")) return std::nullopt;
    const Obj enc = font.get("Encoding");
    if (!cmap && !enc.is_name("Identity-H") && !enc.is_name("Identity-V")) return std::nullopt;
    if (ToUnicodeMap map = tounicode_of(font); !map.empty()) {
        if (!cmap) return map;
        if (ToUnicodeMap cids = by_cid(map, *cmap); !cids.empty()) return cids;
    }
    // Without a map of its own the code is the CID: an embedded TrueType program's character map
    // knows the character of each glyph, else the collection's table the character of each CID.
    const Obj descendant = descendant_of(doc, font);
    const Obj descriptor = resolve_dictionary(doc, descendant.get("FontDescriptor"));
    if (const auto bytes = font_file_of(descriptor))
        if (const auto program = char_map::read_program(*bytes))
            if (ToUnicodeMap map = map_from_program(program->map); !map.empty()) return map;
    return collection_map_of(doc, descendant);
}

// A simple font's ToUnicode, its one-byte codes.
std::optional<ToUnicodeMap> byte_map_of(const Obj& font) {
    if (font.get("Subtype").is_name("Type0")) return std::nullopt;
    ToUnicodeMap map = tounicode_of(font);
    std::erase_if(map, [](const auto& e) { return e.first > 0xFF; });
    if (map.empty()) return std::nullopt;
    return map;
}

// The text of each code from the glyph names of the program's own encoding.
std::optional<ToUnicodeMap> names_map_of(std::span<const cff_wrap::CodeGlyph> codes) {
    ToUnicodeMap map;
    for (std::size_t code = 0; code < codes.size(); ++code) {
        if (codes[code].glyph == 0 || !utf8::is_valid(codes[code].name)) continue;
        if (std::string text = font_encoding::glyph_name_text(codes[code].name); !text.empty())
            map.emplace(static_cast<std::uint16_t>(code), std::move(text));
    }
    if (map.empty()) return std::nullopt;
    return map;
}

// The one character a text is, if it is one.
std::optional<char32_t> single_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto d = utf8::decode(text, 0);
    if (d.len != text.size()) return std::nullopt;
    return d.cp;
}

// Glyph of each CID of a CID font: none for Identity (the CID is the glyph), else the
// CIDToGIDMap stream's two bytes per CID.
std::optional<Bytes> cid_to_gid_of(const Doc& doc, const Obj& font) {
    const Obj to_gid = resolve_obj(doc, descendant_of(doc, font).get("CIDToGIDMap"));
    if (!to_gid || to_gid.is_name("Identity") || !to_gid.is_stream()) return std::nullopt;
    return to_gid.stream_data();
}

// The character map that draws each decoded character with the glyph the PDF drew for its code:
// the text of a code is drawn through the program's map, and a subset whose map is keyed by the
// PDF's codes (or names its glyphs after other characters than the ToUnicode map says) would
// draw other glyphs. Each character the font's codes decode to is mapped to its code's glyph,
// the program's own pairs kept for the other characters. Empty when the program's map already
// draws every one of them right and the font reader reads it: HarfBuzz before 8.3.1 reads no
// Macintosh map, and a program with only one would draw nothing but missing-glyph boxes.
std::vector<cff_wrap::CharPair> glyph_remap(const char_map::CharMap& map, std::uint16_t glyphs,
                                            const std::vector<std::pair<std::string_view, std::uint16_t>>& drawn) {
    std::map<char32_t, std::uint16_t> want;
    bool differs = false;
    for (const auto& [text, glyph] : drawn) {
        const auto c = single_char(text);
        if (!c || glyph == 0 || glyph >= glyphs || want.contains(*c)) continue;
        want.emplace(*c, glyph);
        if (map.glyph(*c) != glyph) differs = true;
    }
    if (!differs && map.kind != char_map::Kind::MacRoman) return {};
    // A symbol map's one-byte characters stay reachable beside their U+F0xx codes.
    for (const auto& p : map.unicode_pairs()) want.try_emplace(p.code_point, p.glyph);
    std::vector<cff_wrap::CharPair> out;
    out.reserve(want.size());
    for (const auto& [c, g] : want) out.push_back({c, g});
    return out;
}

// A simple font's widths as the CFF wrapper takes them: (FirstChar + i, width) for codes 0 … 255.
std::vector<cff_wrap::WidthPair> simple_width_pairs(const Doc& doc, const Obj& font) {
    std::vector<cff_wrap::WidthPair> out;
    const Obj first_obj = font.get("FirstChar");
    const std::int64_t first = first_obj.is_int() ? first_obj.int_value().value_or(0) : 0;
    const std::vector<Obj> items = resolve_array(doc, font.get("Widths")).items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::int64_t code = first + static_cast<std::int64_t>(i);
        if (code > 255) break;
        const auto w = f32_number(items[i]);
        if (code >= 0 && w) out.push_back({static_cast<std::uint32_t>(code), numeric::to_f32(*w)});
    }
    return out;
}

// Glyph → width from the PDF's widths, through the program's character map.
std::map<std::uint16_t, double> glyph_widths(const Doc& doc, const Obj& font, const FontWidths& fw,
                                             const std::optional<font_encoding::Encoding>& encoding,
                                             const char_map::CharMap& map,
                                             std::span<const cff_wrap::CodeGlyph> code_glyphs) {
    std::map<std::uint16_t, double> out;
    if (fw.is_cid) {
        const Obj to_gid = resolve_obj(doc, descendant_of(doc, font).get("CIDToGIDMap"));
        if (to_gid && !to_gid.is_name("Identity")) return out;
        for (const auto& [code, width] : fw.cid_widths)
            if (code < 65536) out[static_cast<std::uint16_t>(code)] = width;
        return out;
    }
    for (std::size_t i = 0; i < fw.widths.size(); ++i) {
        const std::uint64_t code = std::uint64_t{fw.first_char} + i;
        if (code >= 256) break;
        if (!code_glyphs.empty()) {
            if (const std::uint16_t g = code_glyphs[code].glyph) out[g] = fw.widths[i];
            continue;
        }
        char32_t c = static_cast<char32_t>(code);
        if (encoding) {
            const std::string_view text = encoding->text(static_cast<std::uint8_t>(code));
            if (text.empty()) continue;
            c = utf8::decode(text, 0).cp;
        }
        if (const auto g = map.glyph(c)) out[*g] = fw.widths[i];
    }
    return out;
}

// The advance of an empty space glyph, when the program has no glyph for U+0020.
std::optional<double> space_width(const FontWidths* fw, const std::map<std::uint16_t, double>& widths) {
    if (fw && !fw->is_cid && fw->first_char <= 32 && 32 - fw->first_char < fw->widths.size() &&
        fw->widths[32 - fw->first_char] > 0)
        return fw->widths[32 - fw->first_char];
    double sum = 0;
    std::size_t n = 0;
    for (const auto& [g, w] : widths)
        if (w > 0) {
            sum += w;
            ++n;
        }
    if (n == 0) return std::nullopt;
    return sum / static_cast<double>(n) / 2;
}

}  // namespace

struct ImportFonts::Impl {
    explicit Impl(const text::FontLibrary& lib) : library(lib) {}

    struct Slot {
        std::once_flag once;
        std::shared_ptr<const LoadedFont> value;
    };

    const text::FontLibrary& library;
    mutable std::mutex mu;
    std::unordered_map<ObjId, std::shared_ptr<Slot>, pdf_reader::ObjIdHash> slots;
    std::unordered_multimap<std::size_t, document::FontBlob> programs;  // by a hash of their bytes
    std::size_t bytes = 0;
    std::atomic<std::size_t> repairs{0};

    // One buffer per distinct program.
    document::FontBlob intern(Bytes data) {
        const std::size_t h = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        const std::lock_guard lock(mu);
        const auto [lo, hi] = programs.equal_range(h);
        for (auto it = lo; it != hi; ++it)
            if (*it->second == data) return it->second;
        bytes += data.size();
        auto blob = std::make_shared<const Bytes>(std::move(data));
        programs.emplace(h, blob);
        return blob;
    }

    document::FontBlob program_of(const Doc& doc, const Obj& font, const LoadedFont& loaded,
                                  std::span<const cff_wrap::CodeGlyph> codes) {
        const std::optional<font_encoding::Encoding>& enc = loaded.encoding;
        const std::optional<FontWidths>& fw = loaded.widths;
        const bool type0 = font.get("Subtype").is_name("Type0");
        const Obj descriptor = type0 ? resolve_dictionary(doc, descendant_of(doc, font).get("FontDescriptor"))
                                     : resolve_dictionary(doc, font.get("FontDescriptor"));
        if (!descriptor) return nullptr;
        auto data = font_file_of(descriptor);
        // A Type 1 program is drawn through the same glyphs rewritten as CFF, in their own order,
        // so the glyphs its codes reach stay the ones the program's encoding names.
        if (!data)
            if (const auto type1 = type1_file_of(descriptor)) data = cff_wrap::type1_to_cff(*type1);
        if (!data) return nullptr;
        const bool wrapped = !is_sfnt(*data);
        if (wrapped) {
            data = cff_wrap::cff_to_otf(*data, simple_width_pairs(doc, font));
            if (!data) return nullptr;
        }
        const auto program = char_map::read_program(*data);
        if (!program || program->map.pairs.empty()) return nullptr;

        // The glyphs the PDF draws for its codes: a simple font's through the program's own
        // encoding when its map is a symbol map (keyed by codes) or the PDF gives no encoding, a
        // CID font's through its CIDToGIDMap.
        std::vector<std::pair<std::string_view, std::uint16_t>> drawn;
        const bool by_code = !type0 && codes.size() == 256 && (program->map.kind == char_map::Kind::Symbol || !enc);
        if (by_code) {
            for (std::size_t code = 0; code < 256; ++code) {
                std::string_view text;
                if (loaded.byte_map)
                    if (const auto it = loaded.byte_map->find(static_cast<std::uint16_t>(code)); it != loaded.byte_map->end())
                        text = it->second;
                if (text.empty() && enc) text = enc->text(static_cast<std::uint8_t>(code));
                if (!text.empty()) drawn.emplace_back(text, codes[code].glyph);
            }
        } else if (type0 && loaded.cid_map && !wrapped) {
            const auto to_gid = cid_to_gid_of(doc, font);
            for (const auto& [cid, text] : *loaded.cid_map) {
                std::uint16_t g = cid;
                if (to_gid) {
                    const std::size_t at = 2 * std::size_t{cid};
                    if (at + 1 >= to_gid->size()) continue;
                    g = static_cast<std::uint16_t>((*to_gid)[at] << 8 | (*to_gid)[at + 1]);
                }
                drawn.emplace_back(text, g);
            }
            // By glyph, so that a character several glyphs share keeps the lowest, as the
            // program's own map does; the map is read in no order.
            std::ranges::sort(drawn, [](const auto& a, const auto& b) { return a.second < b.second; });
        }
        const std::vector<cff_wrap::CharPair> remap = glyph_remap(program->map, program->glyphs, drawn);

        std::map<std::uint16_t, double> widths =
            fw ? glyph_widths(doc, font, *fw, enc, program->map, by_code ? codes : std::span<const cff_wrap::CodeGlyph>{})
               : std::map<std::uint16_t, double>{};
        // A wrapped program's advances come from the PDF widths through the program's own
        // encoding, which a font dictionary with an encoding of its own overrides: a space glyph
        // no width of the dictionary reaches may carry a letter's width, and the text's word
        // gaps would then all read as letter spacing. Such a space is as wide as one the
        // program lacks.
        if (wrapped && fw && !fw->is_cid)
            if (const auto g = program->map.glyph(0x20); g && !widths.contains(*g))
                if (const auto w = space_width(&*fw, widths)) widths[*g] = *w;
        std::optional<hmtx_fix::SpaceRequest> space;
        const bool has_space = remap.empty() ? program->map.glyph(0x20).has_value()
                                             : std::ranges::any_of(remap, [](const auto& p) { return p.code_point == 0x20; });
        if (!has_space)
            if (const auto w = space_width(fw ? &*fw : nullptr, widths))
                space = hmtx_fix::SpaceRequest{*w, program->map.unicode_pairs()};
        if (!widths.empty() || space || !remap.empty()) {
            repairs.fetch_add(1, std::memory_order_relaxed);
            if (auto repaired = hmtx_fix::rebuild_hmtx(*data, widths, space, remap)) data = std::move(repaired);
        }
        return intern(std::move(*data));
    }

    std::shared_ptr<const LoadedFont> compute(const Doc& doc, const Obj& font) {
        auto out = std::make_shared<LoadedFont>();
        if (!font) return out;
        out->encoding = font_encoding_of(doc, font);
        out->code_map = code_cmap_of(doc, font);
        out->cid_map = cid_map_of(doc, font, out->code_map.get());
        out->byte_map = byte_map_of(font);
        out->widths = font_widths_of(doc, font);
        out->vertical = vertical_advance_of(doc, font);
        // Each code's glyph and glyph name through the program's own encoding.
        std::vector<cff_wrap::CodeGlyph> codes;
        if (!font.get("Subtype").is_name("Type0"))
            if (const Obj d = resolve_dictionary(doc, font.get("FontDescriptor")))
                if (const auto data = any_font_file_of(d)) codes = cff_wrap::code_glyphs(*data);
        // Codes that neither a ToUnicode map nor an encoding of the PDF's gives a character (a
        // symbolic font in its program's built-in encoding) read through the program's glyph names.
        if (!out->byte_map && !out->encoding) out->byte_map = names_map_of(codes);
        out->program = program_of(doc, font, *out, codes);
        if (const auto base = font.get("BaseFont").name()) {
            const auto face = library.find(utf8::repair(*base));
            if (face && library.usable(*face)) out->lib_face = face;
        }
        return out;
    }
};

ImportFonts::ImportFonts(const text::FontLibrary& library) : impl_(std::make_unique<Impl>(library)) {}
ImportFonts::~ImportFonts() = default;

std::shared_ptr<const LoadedFont> ImportFonts::load(const Doc& doc, const Obj& value) {
    // A reference to a font another page loaded is not read again: this worker's parser would
    // parse the whole dictionary only to find its number.
    std::shared_ptr<Impl::Slot> slot;
    if (value.is_ref()) {
        const std::lock_guard lock(impl_->mu);
        if (const auto it = impl_->slots.find(value.id()); it != impl_->slots.end()) slot = it->second;
    }
    Obj font;
    if (!slot) {
        font = resolve_dictionary(doc, value);
        const ObjId id = font ? font.id() : ObjId{};
        if (id == ObjId{}) return impl_->compute(doc, font);  // a direct dictionary: nothing to key it by
        const std::lock_guard lock(impl_->mu);
        auto& s = impl_->slots[id];
        if (!s) s = std::make_shared<Impl::Slot>();
        slot = s;
    }
    std::call_once(slot->once, [&] {
        // Reached unread only when the worker that made the slot failed to load it.
        if (!font) font = resolve_dictionary(doc, value);
        slot->value = impl_->compute(doc, font);
    });
    return slot->value;
}

bool ImportFonts::has(ObjId id) const {
    const std::lock_guard lock(impl_->mu);
    return impl_->slots.contains(id);
}

std::size_t ImportFonts::repairs() const { return impl_->repairs.load(std::memory_order_relaxed); }
std::size_t ImportFonts::programs() const {
    const std::lock_guard lock(impl_->mu);
    return impl_->programs.size();
}
std::size_t ImportFonts::program_bytes() const {
    const std::lock_guard lock(impl_->mu);
    return impl_->bytes;
}

// ---- the tables of a page or form -----------------------------------------------------------

std::optional<std::uint32_t> find_font(const document::Document& page, const document::FontBlob& program) {
    if (!program) return std::nullopt;
    const auto& fonts = page.embedded_fonts;
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == program || (fonts[i] && *fonts[i] == *program)) return static_cast<std::uint32_t>(i);
    return std::nullopt;
}

std::uint32_t register_font(document::Document& page, const document::FontBlob& program) {
    if (const auto slot = find_font(page, program)) return *slot;
    page.embedded_fonts.push_back(program);
    return static_cast<std::uint32_t>(page.embedded_fonts.size() - 1);
}

FontTables font_tables(const Doc& doc, const ResourceMap& fonts, ImportFonts& loaded, document::Document& page) {
    const auto& entries = fonts.entries();
    // Loaded from a different font on each call: pages starting together, which often name the
    // same fonts, then load them side by side instead of each waiting on one worker loading
    // them all in turn. The tables are made in the page's own order all the same.
    static std::atomic<std::size_t> turn{0};
    std::vector<std::shared_ptr<const LoadedFont>> fonts_loaded(entries.size());
    const std::size_t first = entries.empty() ? 0 : turn.fetch_add(1, std::memory_order_relaxed) % entries.size();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::size_t i = (first + k) % entries.size();
        fonts_loaded[i] = loaded.load(doc, entries[i].second);
    }
    FontTables t;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].first;
        const std::shared_ptr<const LoadedFont>& f = fonts_loaded[i];
        t.names.insert(name);
        if (f->encoding) t.encodings.emplace(name, *f->encoding);
        if (f->cid_map) t.cid_maps.emplace(name, *f->cid_map);
        if (f->code_map) t.code_maps.emplace(name, f->code_map);
        if (f->byte_map) t.byte_maps.emplace(name, *f->byte_map);
        if (f->program) t.font_slots.emplace(name, register_font(page, f->program));
        if (f->lib_face) t.lib_fonts.emplace(name, *f->lib_face);
        if (f->widths) t.font_widths.emplace(name, *f->widths);
        if (f->vertical) t.vertical.emplace(name, *f->vertical);
    }
    return t;
}

std::string annotation_content(const Doc& doc, const Obj& page, ResourceMap& xobjects) {
    std::string out;
    std::size_t placed = 0, named = 0;
    for (const Obj& item : resolve_array(doc, page.get("Annots")).items()) {
        if (placed == max_annotations) break;
        const Obj annot = resolve_dictionary(doc, item);
        if (!annot || annot.get("Subtype").is_name("Popup")) continue;
        constexpr std::int64_t hidden = 2, no_view = 32;
        if (resolve_obj(doc, annot.get("F")).int_value().value_or(0) & (hidden | no_view)) continue;
        Obj ref = resolve_dictionary(doc, annot.get("AP")).get("N");
        if (const Obj states = resolve_dictionary(doc, ref)) {
            const auto state = resolve_obj(doc, annot.get("AS")).name();
            if (!state) continue;
            ref = states.get(*state);
        }
        if (!ref.is_ref()) continue;
        const Obj stream = doc.fetch(ref);
        if (!stream.is_stream()) continue;
        const std::vector<double> r = floats_of(doc, annot.get("Rect")), b = floats_of(doc, stream.get("BBox"));
        if (r.size() != 4 || b.size() != 4) continue;
        // The box as the appearance's matrix turns it, fitted to the rectangle.
        const geom::Affine m = form_matrix(resolve_obj(doc, stream.get("Matrix")));
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const geom::Point corner : {geom::Point{b[0], b[1]}, geom::Point{b[2], b[1]}, geom::Point{b[0], b[3]},
                                         geom::Point{b[2], b[3]}}) {
            const geom::Point p = m.apply(corner);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        const double rx0 = std::min(r[0], r[2]), ry0 = std::min(r[1], r[3]);
        const double sx = (std::max(r[0], r[2]) - rx0) / (x1 - x0), sy = (std::max(r[1], r[3]) - ry0) / (y1 - y0);
        if (!std::isfinite(sx) || !std::isfinite(sy) || !(sx > 0) || !(sy > 0)) continue;
        std::string name;
        do name = "Annot" + std::to_string(named++);
        while (xobjects.contains(name));
        xobjects.set(name, ref);
        out += fmt::format("\nq {:.6f} 0 0 {:.6f} {:.6f} {:.6f} cm /{} Do Q", sx, sy, rx0 - sx * x0, ry0 - sy * y0, name);
        ++placed;
    }
    return out;
}

namespace {

// The forms a page can place, through its XObjects and theirs, get their font tables made with
// the page's: their programs join the page's embedded fonts before the run.
void prepare_forms(const Doc& doc, const ResourceMap& xobjects, ImportFonts& loaded, document::Document& page,
                   PageContext& context) {
    std::vector<std::pair<ResourceMap, std::uint32_t>> pending;
    pending.emplace_back(xobjects, 0);
    std::unordered_set<ObjId, pdf_reader::ObjIdHash> seen;
    while (!pending.empty()) {
        auto [map, depth] = std::move(pending.back());
        pending.pop_back();
        for (const auto& [name, entry] : map.entries()) {
            if (!entry.is_ref() || seen.size() >= max_form_placements) continue;
            // Told apart from pictures as written where it can be, without parsing each.
            if (doc.written_subtype_is(entry.id(), "Form") == false) continue;
            const Obj stream = doc.fetch(entry);
            if (!stream.is_stream() || !stream.get("Subtype").is_name("Form")) continue;
            if (!seen.insert(stream.id()).second) continue;
            const Obj resources = resolve_dictionary(doc, stream.get("Resources"));
            if (!resources) continue;
            context.form_fonts.emplace(stream.id(), font_tables(doc, fonts_of(doc, resources, &loaded), loaded, page));
            if (depth + 1 < max_form_depth) pending.emplace_back(xobjects_of(doc, resources), depth + 1);
        }
    }
}

}  // namespace

void interpret_page(const Doc& doc, std::uint32_t number, std::uint16_t generation, const geom::Rect& box,
                    std::int64_t rotation, const text::FontLibrary& library, document::Document& page,
                    std::span<const OcrWord> ocr_words, ImportFonts* fonts, FaceFinder* faces,
                    ImageCache* images) {
    std::optional<ImportFonts> own_fonts;
    if (!fonts) fonts = &own_fonts.emplace(library);
    const ObjId id{numeric::saturating_cast<int>(static_cast<double>(number)), int{generation}};
    const Obj page_obj = resolve_dictionary(doc, doc.object(id));

    const geom::Affine base = page_matrix(box, rotation);
    const auto [width, height] = page_dims(box, rotation);
    const FontTables tables = font_tables(doc, page_fonts(doc, id, fonts), *fonts, page);
    ResourceMaps maps{page_xobjects(doc, id), page_shadings(doc, id), page_extgstates(doc, id),
                      page_colorspaces(doc, id)};
    // The annotations are drawn after the page's own content, over it.
    const std::string annotations = page_obj ? annotation_content(doc, page_obj, maps.xobjects) : std::string();
    PageContext context;
    prepare_forms(doc, maps.xobjects, *fonts, page, context);

    const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(max_content_bytes, context.left.content_bytes));
    auto content = page_obj ? content_of(doc, page_obj.get("Contents"), cap) : std::nullopt;
    if (!content && annotations.empty()) return;  // the fonts already added stay
    if (!content) content.emplace();
    context.left.content_bytes -= std::min<std::uint64_t>(context.left.content_bytes, content->size());

    ImageCache* const cache = images ? images : &context.images;
    decode_ahead(doc, maps.xobjects, *content, *cache);

    const std::vector<text::FontData> handles = page.embedded_font_data();
    const RunInputs in{doc,      library, tables, handles,        maps,  base, width, height, ocr_words, 0,
                       cache,    faces,   max_image_pixels, &context};
    std::vector<document::Object> objects = run_content(in, geom::Affine::identity(), *content);
    // A run of their own, from a fresh state: whatever the page's content leaves open (a string,
    // a saved state, a matrix) is not theirs.
    if (!annotations.empty()) {
        std::vector<document::Object> over = run_content(
            in, geom::Affine::identity(),
            std::span(reinterpret_cast<const std::uint8_t*>(annotations.data()), annotations.size()));
        objects.insert(objects.end(), std::make_move_iterator(over.begin()), std::make_move_iterator(over.end()));
    }
    // Objects are large: the page takes them all with one allocation, not by repeated growth.
    page.objects.reserve(page.objects.size() + objects.size());
    for (document::Object& o : objects) page.push_object(std::move(o));
}

}  // namespace pdf_import
