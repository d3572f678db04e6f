/*
 * Collects the glyphs that pages show, grouped by font face, and turns each face into an embedded
 * composite PDF font. Calls go in a fixed order: record() gathers glyphs and characters,
 * finalize() builds the font programs and their code tables, then code() and font_list() answer
 * the drawing side while write_objects() emits the dictionaries and streams. All of them share the
 * entry list and an index from (font id, face index) to a position in it. Codes are read back from
 * the finished subset, never from the remapper's own numbering, so text, widths and the ToUnicode
 * map agree on one set of numbers.
 */
#include "pdf/pdf_fonts.h"

#include <hb-subset.h>
#include <hb.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "model/document_object.h"
#include "text/hmtx_fix.h"
#include "text/sfnt.h"
#include "text/text.h"

namespace pdf_fonts {

namespace {

// HarfBuzz objects are reference counted, and these deleters drop the one reference held here.
// That lets every early return in make_subset release what it has made so far.
struct BlobDel {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDel {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct InputDel {
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
struct PlanDel {
    void operator()(hb_subset_plan_t* p) const { hb_subset_plan_destroy(p); }
};

// Pairs run from new id 0 upwards without gaps, so a pair's position equals its new id. finalize()
// moves both members into the entry.
struct Subset {
    std::vector<std::uint8_t> program;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> glyphs;  // (new id, source id)
};

// One subsetter call: the remapper's glyphs of face `index`, with the components of
// composite glyphs, and none of the layout tables (a PDF shows positioned glyphs).
std::optional<Subset> make_subset(std::span<const std::uint8_t> data, std::uint32_t index, const Remapper& r) {
    if (detail::FAIL_SUBSET) return std::nullopt;
    // The subsetter opens anything (garbage as an empty face): check the directory first.
    if (!sfnt::Directory::open(data, index) || data.size() > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    // READONLY mode without a destroy callback means the blob borrows the caller's bytes, so
    // `data` must outlive the blob and the faces built on it.
    std::unique_ptr<hb_blob_t, BlobDel> blob(hb_blob_create(reinterpret_cast<const char*>(data.data()),
                                                            static_cast<unsigned>(data.size()),
                                                            HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    std::unique_ptr<hb_face_t, FaceDel> face(hb_face_create(blob.get(), index));
    // A face without glyphs counts as a failure, which sends finalize() to the whole-face path.
    const unsigned count = hb_face_get_glyph_count(face.get());
    if (count == 0) return std::nullopt;
    std::unique_ptr<hb_subset_input_t, InputDel> input(hb_subset_input_create_or_fail());
    if (!input) return std::nullopt;
    // The set belongs to the subset input and must not be destroyed here. Glyph ids at or past the
    // face's count are not requested, so code() later gives nothing for them when the subset
    // succeeds.
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    for (std::uint16_t g : r.glyphs)
        if (g < count) hb_set_add(glyphs, g);
    // .notdef keeps its outline: code 0 shows the face's own missing-glyph box.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    // These tags join the subsetter's default drop list. Dropping GSUB also keeps the subsetter
    // from pulling in substitution alternates of the requested glyphs, which no page shows.
    hb_set_t* drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                       HB_TAG('M', 'A', 'T', 'H')})
        hb_set_add(drop, t);
    // Planning and execution are separate calls because the plan has to survive until its
    // new-to-old glyph mapping is read below.
    std::unique_ptr<hb_subset_plan_t, PlanDel> plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) return std::nullopt;
    std::unique_ptr<hb_face_t, FaceDel> result(hb_subset_plan_execute_or_fail(plan.get()));
    if (!result) return std::nullopt;
    std::unique_ptr<hb_blob_t, BlobDel> out(hb_face_reference_blob(result.get()));
    unsigned len = 0;
    const char* bytes = hb_blob_get_data(out.get(), &len);
    // An sfnt header alone takes 12 bytes, so anything shorter cannot be a font program.
    if (!bytes || len < 12) return std::nullopt;

    Subset s;
    s.program.assign(reinterpret_cast<const std::uint8_t*>(bytes), reinterpret_cast<const std::uint8_t*>(bytes) + len);
    const hb_map_t* new_to_old = hb_subset_plan_new_to_old_glyph_mapping(plan.get());
    const unsigned kept = std::min(hb_face_get_glyph_count(result.get()), 65536u);
    // Every glyph of the result needs a source id, since widths and characters are looked up by
    // it. One gap, or an id that does not fit 16 bits, rejects the whole subset rather than
    // leaving a code without a source.
    for (unsigned n = 0; n < kept; ++n) {
        const hb_codepoint_t old = hb_map_get(new_to_old, n);
        if (old == HB_MAP_VALUE_INVALID || old > 0xFFFF) return std::nullopt;
        s.glyphs.emplace_back(static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(old));
    }
    if (s.glyphs.empty()) return std::nullopt;
    return s;
}

// Writes exactly four digits, high nibble first, so 0x41 becomes 0041. The fixed width matches the
// two-byte code space the map declares.
void append_hex4(std::string& out, std::uint16_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

}  // namespace

// Glyph 0 is present from the start, so the first other glyph gets id 1 and a repeated glyph keeps
// the id it has. Only the `glyphs` list feeds the subsetter; the ids given here are not the codes
// in the PDF.
std::uint16_t Remapper::add(std::uint16_t glyph) {
    auto [it, fresh] = new_id.try_emplace(glyph, static_cast<std::uint16_t>(glyphs.size()));
    if (fresh) glyphs.push_back(glyph);
    return it->second;
}

// Writes `i` in base 26 from the last letter backwards, padded with A: 1 gives AAAAAB, 26 gives
// AAAABA and 27 gives AAAABB. Tags repeat only from 26^6 entries on.
std::string subset_tag(std::size_t i) {
    std::string tag(6, 'A');
    for (int k = 5; k >= 0 && i > 0; --k, i /= 26) tag[static_cast<std::size_t>(k)] = static_cast<char>('A' + i % 26);
    return tag;
}

std::string base_font_name(std::size_t i, std::string_view family) {
    std::string name = subset_tag(i) + "+";
    // The length before the family is added shows afterwards whether any character passed the
    // filter. "Noto Sans" in entry 0 gives AAAAAA+NotoSans, while a family without ASCII letters
    // or digits gives AAAAAA+EmbeddedFont.
    const std::size_t prefix = name.size();
    for (char c : family)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    if (name.size() == prefix) name += "EmbeddedFont";
    return name;
}

std::string to_unicode_cmap(std::span<const std::pair<std::uint16_t, char32_t>> mappings) {
    std::string out =
        "%!PS-Adobe-3.0 Resource-CMap\n"
        "%%DocumentNeededResources: procset CIDInit\n"
        "%%IncludeResource: procset CIDInit\n"
        "%%BeginResource: CMap Adobe-Identity-UCS\n"
        "%%Title: (Adobe-Identity-UCS Adobe UCS 0)\n"
        "%%Version: 1\n"
        "%%EndComments\n"
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo 3 dict dup begin\n"
        "    /Registry (Adobe) def\n"
        "    /Ordering (UCS) def\n"
        "    /Supplement 0 def\n"
        "end def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapVersion 1 def\n"
        "/CMapType 0 def\n"
        "/WMode 0 def\n"
        "1 begincodespacerange\n"
        "<0000> <FFFF>\n"
        "endcodespacerange\n";
    // A CMap section may hold at most 100 entries, so 250 mappings become sections of 100, 100 and
    // 50. An empty list writes no section and still gives a complete map.
    constexpr std::size_t kBlock = 100;
    for (std::size_t at = 0; at < mappings.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, mappings.size() - at);
        out += fmt::format("{} beginbfchar\n", n);
        for (std::size_t i = at; i < at + n; ++i) {
            const auto [code, c] = mappings[i];
            out += '<';
            append_hex4(out, code);
            out += "> <";
            if (c > 0xFFFF) {
                // Characters beyond 16 bits are written as a UTF-16 surrogate pair. For U+1F600, v
                // is 0xF600, its high part 0x3D gives D83D and its low part 0x200 gives DE00.
                const char32_t v = c - 0x10000;
                append_hex4(out, static_cast<std::uint16_t>(0xD800 + (v >> 10)));
                append_hex4(out, static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
            } else {
                append_hex4(out, static_cast<std::uint16_t>(c));
            }
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n%%EndResource\n%%EOF";
    return out;
}

void FontSet::record(const text::FontData& font, std::uint16_t glyph, char32_t c) {
    // The face index is part of the key because members of one collection can share a font id. The
    // map holds positions rather than pointers, since growing the entry vector moves the entries.
    const std::pair<std::uint64_t, std::uint32_t> key{font.id, font.index};
    auto it = index_.find(key);
    if (it == index_.end()) {
        Entry e;
        e.name = fmt::format("RF{}", entries_.size());
        e.font = font;
        entries_.push_back(std::move(e));
        it = index_.emplace(key, entries_.size() - 1).first;
    }
    Entry& e = entries_[it->second];
    e.remapper.add(glyph);
    e.unicode.try_emplace(glyph, c);
}

void FontSet::finalize(pdf_writer::Counter& counter) {
    for (Entry& e : entries_) {
        // The Type0 number is reserved here so that font_list() can name the fonts in page
        // resources before write_objects() has written them. Until then it is 0.
        e.type0_ref = counter.next();
        const auto data = e.font.data();
        e.program.clear();
        e.code_of.clear();
        if (auto s = make_subset(data, e.font.index, e.remapper)) {
            e.subset = std::move(s->program);
            e.subset_ok = true;
            e.program = std::move(s->glyphs);
        } else {
            // The whole face, with its own glyph ids as codes. A collection member becomes a
            // font of its own: a collection is no single font program, and its glyph ids are
            // those of the member.
            std::optional<std::vector<std::uint8_t>> single;
            if (sfnt::tag_at(data, 0) == sfnt::kCollectionTag) single = hmtx_fix::extract_face(data, e.font.index);
            e.subset = single ? std::move(*single) : std::vector<std::uint8_t>(data.begin(), data.end());
            e.subset_ok = false;
            // These pairs follow the order of first use, so their codes may jump or fall. That is
            // why write_objects() joins runs of consecutive codes only for real subsets.
            for (std::uint16_t g : e.remapper.glyphs) e.program.emplace_back(g, g);
        }
        e.code_of.reserve(e.program.size());
        for (auto [code, source] : e.program) e.code_of.try_emplace(source, code);
    }
}

// Gives nothing before finalize(), when the entry's program is still empty. The returned name is a
// view into the entry, so it must not be kept across a later record(), which may move the entries.
std::optional<Code> FontSet::code(const text::FontData& font, std::uint16_t glyph) const {
    auto it = index_.find({font.id, font.index});
    if (it == index_.end()) return std::nullopt;
    const Entry& e = entries_[it->second];
    if (e.subset.empty()) return std::nullopt;
    const auto u = e.unicode.find(glyph);
    const char32_t text = u != e.unicode.end() ? u->second : 0;
    // With the whole face embedded the glyph id is itself the code, so no lookup is made, even for
    // a glyph that was never recorded.
    if (!e.subset_ok) return Code{e.name, glyph, text};
    auto c = e.code_of.find(glyph);
    if (c == e.code_of.end()) return std::nullopt;
    return Code{e.name, c->second, text};
}

std::vector<std::pair<std::string, pdf_writer::ObjNum>> FontSet::font_list() const {
    std::vector<std::pair<std::string, pdf_writer::ObjNum>> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.emplace_back(e.name, e.type0_ref);
    return out;
}

void FontSet::write_objects(pdf_writer::Writer& w, pdf_writer::Counter& counter) const {
    using pdf_writer::Value;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // The choice follows the embedded bytes: the OTTO tag marks CFF outlines, anything else is
        // treated as TrueType. It decides the CID font subtype, the glyph map entry and the font
        // file key, which must agree with each other.
        const bool cff = e.subset.size() >= 4 && e.subset[0] == 'O' && e.subset[1] == 'T' &&
                         e.subset[2] == 'T' && e.subset[3] == 'O';

        // Metrics of the source face, scaled to the 1000-unit glyph space.
        float ascent = 800, descent = -200, cap = 700, s = 1;
        std::string family;
        std::vector<std::int32_t> advances;
        // When the metrics cannot be read, the defaults above stand, the font is named
        // EmbeddedFont after its tag, and every width is written as 0.
        if (auto m = text::face_metrics(e.font)) {
            ascent = static_cast<float>(m->ascender);
            descent = static_cast<float>(m->descender);
            cap = m->cap_height ? static_cast<float>(*m->cap_height) : ascent;
            s = 1000.0f / static_cast<float>(std::max(m->upem, 1u));
            family = m->family;
            std::vector<std::uint32_t> sources;
            sources.reserve(e.program.size());
            // Advances are asked for by source glyph in program order, so advances[k] belongs to
            // program[k]. With 2048 units per em, an advance of 1024 is written as 500.
            for (auto [code, source] : e.program) sources.push_back(source);
            advances = text::advance_units(e.font, sources);
        }
        const std::string name = base_font_name(i, family);
        // Together with the Type0 number from finalize(), these make the five objects of a face.
        // They are taken before anything is written because the dictionaries refer to one another.
        const pdf_writer::ObjNum cid = counter.next(), desc = counter.next(), prog = counter.next(),
                                 cmap = counter.next();

        Value type0;
        type0.dict().key("Type").name("Font").key("Subtype").name("Type0").key("BaseFont").name(name);
        type0.key("Encoding").name("Identity-H").key("DescendantFonts").array().ref(cid).end_array();
        type0.key("ToUnicode").ref(cmap).end_dict();
        w.object(e.type0_ref, type0);

        Value cf;
        cf.dict().key("Type").name("Font").key("Subtype").name(cff ? "CIDFontType0" : "CIDFontType2");
        cf.key("BaseFont").name(name).key("CIDSystemInfo").dict().key("Registry").text("Adobe");
        cf.key("Ordering").text("Identity").key("Supplement").integer(0).end_dict();
        cf.key("FontDescriptor").ref(desc).key("DW").integer(0).key("W").array();
        // Consecutive codes share a run (a subset's codes are 0 … n − 1); the whole face gets
        // one run per glyph.
        for (std::size_t k = 0; k < e.program.size();) {
            std::size_t end = k + 1;
            if (e.subset_ok)
                while (end < e.program.size() && e.program[end].first == e.program[end - 1].first + 1) ++end;
            cf.integer(e.program[k].first).array();
            for (std::size_t j = k; j < end; ++j)
                cf.num(j < advances.size() ? static_cast<float>(advances[j]) * s : 0.0f);
            cf.end_array();
            k = end;
        }
        cf.end_array();
        // Codes already equal glyph ids in the embedded program, so the identity map is enough.
        // The entry applies only to CID fonts with TrueType outlines.
        if (!cff) cf.key("CIDToGIDMap").name("Identity");
        cf.end_dict();
        w.object(cid, cf);

        Value d;
        d.dict().key("Type").name("FontDescriptor").key("FontName").name(name).key("Flags").integer(4);
        d.key("FontBBox").array().num(-200).num(descent * s).num(1100).num(ascent * s).end_array();
        d.key("ItalicAngle").integer(0).key("Ascent").num(ascent * s).key("Descent").num(descent * s);
        d.key("CapHeight").num(cap * s).key("StemV").integer(80);
        d.key(cff ? "FontFile3" : "FontFile2").ref(prog).end_dict();
        w.object(desc, d);

        Value pd;
        if (cff) pd.key("Subtype").name("OpenType");
        else pd.key("Length1").integer(static_cast<std::int64_t>(e.subset.size()));
        w.stream(prog, pd, e.subset);

        std::vector<std::pair<std::uint16_t, char32_t>> mappings;
        // Glyphs that no text recorded, such as added components of composites, get no mapping but
        // still have a width above.
        for (auto [code, source] : e.program)
            if (auto u = e.unicode.find(source); u != e.unicode.end()) mappings.emplace_back(code, u->second);
        w.stream(cmap, Value{}, to_unicode_cmap(mappings));
    }
}

}  // namespace pdf_fonts
