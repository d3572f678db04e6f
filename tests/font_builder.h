// Builds small OpenType fonts in memory for tests and fuzz seeds: a TrueType
// face with square outlines, chosen advances and metrics, and any extra raw
// tables (GPOS, kern, bitmap tables), plus collections and GPOS/kern pieces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fontfix {

using Bytes = std::vector<std::uint8_t>;

// Keeps only the low 16 bits of v. Callers cast negative values to uint16_t first, so -200 is
// stored as 0xFF38.
inline void be16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void be32(Bytes& b, std::uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}
// Overwrites two bytes in place and does not grow the buffer, so at + 1 must already be a valid
// index.
inline void set16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    set16(b, at, v >> 16);
    set16(b, at + 2, v & 0xFFFF);
}
inline void append(Bytes& b, const Bytes& o) { b.insert(b.end(), o.begin(), o.end()); }
// Pads relative to the start of b, so the result is aligned in the file only if b itself starts on
// a 4-byte boundary.
inline void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

using Table = std::pair<std::string, Bytes>;

// A single-face sfnt with the tables in the order given.
inline Bytes build_sfnt(std::vector<Table> tables, std::uint32_t version = 0x00010000) {
    Bytes out;
    be32(out, version);
    be16(out, static_cast<std::uint32_t>(tables.size()));
    // The three binary search fields of the header stay zero, as do the table checksums below. A
    // reader that insists on either will not accept these fonts.
    be16(out, 0);
    be16(out, 0);
    be16(out, 0);
    // Table data starts after the 12-byte header and one 16-byte record per table: with 9 tables,
    // at 12 + 144 = 156.
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& [tag, data] : tables) {
        // A tag must have exactly four characters, or every later record shifts and the computed
        // offsets no longer match.
        for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
        be32(out, 0);
        be32(out, static_cast<std::uint32_t>(at));
        be32(out, static_cast<std::uint32_t>(data.size()));
        // The record keeps the true length while the offset moves on by the padded one, so a
        // 34-byte table advances it by 36.
        at += (data.size() + 3) & ~std::size_t{3};
    }
    // This loop must use the same order and padding as the one above, because the offsets have
    // already been written.
    for (const auto& [tag, data] : tables) {
        append(out, data);
        pad4(out);
    }
    return out;
}

// A collection whose members each have their own tables.
inline Bytes build_collection(const std::vector<std::vector<Table>>& members) {
    Bytes out = {'t', 't', 'c', 'f'};
    be32(out, 0x00010000);
    be32(out, static_cast<std::uint32_t>(members.size()));
    // Two passes are needed because the directories come before all table data. With two members
    // of three tables each, the directories start at 20 and 80, and at ends up at 140, where the
    // first table goes.
    std::size_t at = 12 + 4 * members.size();
    std::vector<std::size_t> dir_at;
    for (const auto& m : members) {
        dir_at.push_back(at);
        at += 12 + 16 * m.size();
    }
    for (std::size_t d : dir_at) be32(out, static_cast<std::uint32_t>(d));
    std::vector<Bytes> data;
    for (const auto& m : members) {
        be32(out, 0x00010000);
        be16(out, static_cast<std::uint32_t>(m.size()));
        be16(out, 0);
        be16(out, 0);
        be16(out, 0);
        for (const auto& [tag, bytes] : m) {
            for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
            be32(out, 0);
            // Offsets count from the start of the collection, not from the member's own directory.
            // The running offset carries over from one member to the next, so tables are not
            // shared between members.
            be32(out, static_cast<std::uint32_t>(at));
            be32(out, static_cast<std::uint32_t>(bytes.size()));
            at += (bytes.size() + 3) & ~std::size_t{3};
        }
    }
    for (const auto& m : members)
        for (const auto& [tag, bytes] : m) {
            append(out, bytes);
            pad4(out);
        }
    return out;
}

// The position in FontRecipe::glyphs is the glyph id; cp only decides whether the character map
// leads to it.
struct GlyphRecipe {
    char32_t cp = 0;  // 0: not in the character map
    std::uint16_t advance = 500;
    bool empty = false;  // no outline (a space)
};

struct FontRecipe {
    std::uint16_t upem = 1000;
    std::int16_t ascender = 800;
    std::int16_t descender = -200;
    std::optional<std::int16_t> cap_height;  // writes an OS/2 table of version 2
    std::vector<GlyphRecipe> glyphs = {{0, 600, false}};  // glyph 0 is .notdef
    std::optional<std::string> name;                   // full name in the name table
    // These are added next to the built-in tables without a check for repeated tags, so a tag that
    // is already written appears twice in the directory.
    std::vector<Table> extra;                          // more raw tables
    // The full table has 54 bytes. A smaller value cuts fields off its end and a larger one adds
    // zeros.
    std::size_t head_length = 54;
    bool with_head = true;
};

inline Bytes name_table(const std::vector<std::tuple<std::uint16_t, std::uint16_t, Bytes>>& records) {
    // records: (platform, name id, raw string bytes)
    Bytes out;
    be16(out, 0);
    be16(out, static_cast<std::uint32_t>(records.size()));
    // Strings start after the 6-byte header and the 12-byte records. The offset in each record
    // counts from there, not from the start of the table.
    be16(out, static_cast<std::uint32_t>(6 + 12 * records.size()));
    Bytes strings;
    for (const auto& [platform, id, raw] : records) {
        be16(out, platform);
        // Platform 3 gets encoding 1 and language 0x409, which is Windows Unicode in US English,
        // so its raw bytes must be UTF-16BE. Any other platform gets zeros for both.
        be16(out, platform == 3 ? 1 : 0);
        be16(out, platform == 3 ? 0x409 : 0);
        be16(out, id);
        be16(out, static_cast<std::uint32_t>(raw.size()));
        be16(out, static_cast<std::uint32_t>(strings.size()));
        append(strings, raw);
    }
    append(out, strings);
    return out;
}

// Surrogate pairs pass through as two units, each with its high byte first.
inline Bytes utf16be(const std::u16string& s) {
    Bytes b;
    for (char16_t c : s) be16(b, c);
    return b;
}

// Builds each table from the recipe and returns them sorted by tag. The tables depend on each
// other: loca must match the glyf offsets, and hhea, hmtx and maxp must agree on the glyph count
// n.
inline std::vector<Table> font_tables(const FontRecipe& s) {
    const auto n = static_cast<std::uint32_t>(s.glyphs.size());
    std::vector<Table> t;

    // glyf + loca (long offsets): a square for every non-empty glyph.
    Bytes glyf, loca;
    for (const auto& g : s.glyphs) {
        // The offset is written before the empty check, so an empty glyph gets the same offset as
        // its successor, which is how loca expresses a missing outline.
        be32(loca, static_cast<std::uint32_t>(glyf.size()));
        if (g.empty) continue;
        // One contour, followed by its bounding box from (50, 0) to (450, 700). The box must match
        // the points written below.
        be16(glyf, 1);
        be16(glyf, 50);
        be16(glyf, 0);
        be16(glyf, 450);
        be16(glyf, 700);
        be16(glyf, 3);   // last point of the contour
        be16(glyf, 0);   // no instructions
        // Flag 0x01 marks an on-curve point and sets none of the short or repeat bits, so every
        // delta takes a full 16 bits.
        for (int i = 0; i < 4; ++i) glyf.push_back(0x01);
        // Each delta is relative to the previous point. Together with the dy values they give (50,
        // 0), (450, 0), (450, 700) and (50, 700).
        for (int dx : {50, 400, 0, -400}) be16(glyf, static_cast<std::uint16_t>(dx));
        for (int dy : {0, 0, 700, 0}) be16(glyf, static_cast<std::uint16_t>(dy));
        // The entry takes 10 + 2 + 2 + 4 + 8 + 8 = 34 bytes and is padded to 36.
        pad4(glyf);
    }
    // loca needs n + 1 offsets, since the end of the last glyph is read from the extra one.
    be32(loca, static_cast<std::uint32_t>(glyf.size()));

    std::vector<std::pair<char32_t, std::uint32_t>> map;
    for (std::uint32_t i = 0; i < n; ++i)
        if (s.glyphs[i].cp) map.emplace_back(s.glyphs[i].cp, i);
    // Format 12 groups must ascend by character code, whatever the order of the glyphs in the
    // recipe.
    std::sort(map.begin(), map.end());
    Bytes cmap;
    be16(cmap, 0);
    be16(cmap, 1);
    // A single encoding record, platform 3 with encoding 10 for full Unicode, points at offset 12,
    // right behind itself.
    be16(cmap, 3);
    be16(cmap, 10);
    be32(cmap, 12);
    be16(cmap, 12);
    be16(cmap, 0);
    be32(cmap, static_cast<std::uint32_t>(16 + 12 * map.size()));
    be32(cmap, 0);
    be32(cmap, static_cast<std::uint32_t>(map.size()));
    // Every group covers one character, so start and end are equal. No attempt is made to join
    // neighbouring characters.
    for (auto [cp, g] : map) {
        be32(cmap, cp);
        be32(cmap, cp);
        be32(cmap, g);
    }

    Bytes head;
    be32(head, 0x00010000);
    be32(head, 0x00010000);
    be32(head, 0);
    be32(head, 0x5F0F3CF5);
    be16(head, 0x000B);
    be16(head, s.upem);
    // Sixteen zero bytes stand for the created and modified times, which puts the bounding box at
    // offset 36.
    for (int i = 0; i < 16; ++i) head.push_back(0);
    be16(head, 0);
    be16(head, 0);
    be16(head, 450);
    be16(head, 700);
    be16(head, 0);
    be16(head, 8);
    be16(head, 2);
    be16(head, 1);  // long loca
    be16(head, 0);
    head.resize(s.head_length, 0);

    Bytes hhea;
    be32(hhea, 0x00010000);
    be16(hhea, static_cast<std::uint16_t>(s.ascender));
    be16(hhea, static_cast<std::uint16_t>(s.descender));
    be16(hhea, 0);
    be16(hhea, 1000);
    for (int i = 0; i < 3; ++i) be16(hhea, 0);
    be16(hhea, 1);  // caret slope rise
    for (int i = 0; i < 6; ++i) be16(hhea, 0);
    be16(hhea, 0);  // metric data format
    // Equal to the glyph count, so every glyph has a full hmtx record and no separate list of
    // bearings follows.
    be16(hhea, n);

    Bytes hmtx;
    for (const auto& g : s.glyphs) {
        be16(hmtx, g.advance);
        // The left side bearing equals the square's left edge at x = 50; empty glyphs get the same
        // value.
        be16(hmtx, 50);
    }

    Bytes maxp;
    be32(maxp, 0x00010000);
    be16(maxp, n);
    maxp.resize(32, 0);

    Bytes post;
    // Version 3 declares that the table holds no glyph names, so the 32-byte header is all of it.
    be32(post, 0x00030000);
    post.resize(32, 0);

    if (s.cap_height) {
        Bytes os2(96, 0);
        set16(os2, 0, 2);
        set16(os2, 2, 500);
        set16(os2, 4, 400);
        set16(os2, 6, 5);
        set16(os2, 68, static_cast<std::uint16_t>(s.ascender));
        set16(os2, 70, static_cast<std::uint16_t>(s.descender));
        set16(os2, 74, static_cast<std::uint16_t>(s.ascender));
        // The Windows descent is counted downwards as a positive number, hence the sign change:
        // -200 becomes 200.
        set16(os2, 76, static_cast<std::uint16_t>(-s.descender));
        set16(os2, 88, static_cast<std::uint16_t>(*s.cap_height));
        t.emplace_back("OS/2", os2);
    }
    t.emplace_back("cmap", cmap);
    t.emplace_back("glyf", glyf);
    if (s.with_head) t.emplace_back("head", head);
    t.emplace_back("hhea", hhea);
    t.emplace_back("hmtx", hmtx);
    t.emplace_back("loca", loca);
    t.emplace_back("maxp", maxp);
    if (s.name) {
        // Each byte is widened to one UTF-16 unit, so the name has to be plain ASCII. It is stored
        // under name id 4, the full name.
        std::u16string u(s.name->begin(), s.name->end());
        t.emplace_back("name", name_table({{3, 4, utf16be(u)}}));
    }
    t.emplace_back("post", post);
    for (const auto& e : s.extra) t.push_back(e);
    // Readers may search the directory by tag, and build_sfnt keeps the order it is given, so the
    // sorting happens here. Uppercase sorts first, which puts "OS/2" before "cmap".
    std::sort(t.begin(), t.end(), [](const Table& a, const Table& b) { return a.first < b.first; });
    return t;
}

inline Bytes build_font(const FontRecipe& s) { return build_sfnt(font_tables(s)); }

// ---- GPOS --------------------------------------------------------------------

struct Pair {
    std::uint16_t left, right;
    std::int16_t amount;
};

// Coverage format 1 requires ascending glyph ids, and the position in the list is the coverage
// index. The list is written as given, so callers must sort it.
inline Bytes coverage1(std::vector<std::uint16_t> glyphs) {
    Bytes b;
    be16(b, 1);
    be16(b, static_cast<std::uint32_t>(glyphs.size()));
    for (auto g : glyphs) be16(b, g);
    return b;
}

// PairPos format 1 with X advances only.
inline Bytes pairpos1(std::vector<Pair> pairs) {
    // The map groups pairs by left glyph in ascending order, as the coverage table needs. Within a
    // set the caller's order stays, so right glyphs should be passed in ascending order.
    std::map<std::uint16_t, std::vector<Pair>> sets;
    for (const auto& p : pairs) sets[p.left].push_back(p);
    std::vector<std::uint16_t> lefts;
    for (const auto& [l, v] : sets) lefts.push_back(l);
    Bytes head;
    const std::size_t header = 10 + 2 * sets.size();
    Bytes cov = coverage1(lefts);
    be16(head, 1);
    be16(head, static_cast<std::uint32_t>(header));
    // Value format 0x0004 stores only an X advance for the left glyph, and the zero after it
    // stores nothing for the right one. A pair record is therefore 4 bytes.
    be16(head, 0x0004);
    be16(head, 0);
    be16(head, static_cast<std::uint32_t>(sets.size()));
    std::size_t at = header + cov.size();
    Bytes body;
    for (const auto& [l, v] : sets) {
        // Offsets count from the start of the subtable. For a single pair the header has 12 bytes
        // and the coverage 6, so its set starts at 18.
        be16(head, static_cast<std::uint32_t>(at + body.size()));
        be16(body, static_cast<std::uint32_t>(v.size()));
        for (const auto& p : v) {
            be16(body, p.right);
            be16(body, static_cast<std::uint16_t>(p.amount));
        }
    }
    append(head, cov);
    append(head, body);
    return head;
}

// Writes one range per glyph, ascending because the map is. Glyphs that are not listed belong to
// class 0.
inline Bytes classdef2(const std::map<std::uint16_t, std::uint16_t>& classes) {
    Bytes b;
    be16(b, 2);
    be16(b, static_cast<std::uint32_t>(classes.size()));
    for (auto [g, c] : classes) {
        be16(b, g);
        be16(b, g);
        be16(b, c);
    }
    return b;
}

// PairPos format 2: `covered` left glyphs, class definitions, and the
// class-1 × class-2 matrix of X advances, row by row.
inline Bytes pairpos2(std::vector<std::uint16_t> covered, const std::map<std::uint16_t, std::uint16_t>& cd1,
                      const std::map<std::uint16_t, std::uint16_t>& cd2, std::uint16_t c1, std::uint16_t c2,
                      const std::vector<std::int16_t>& matrix) {
    Bytes b;
    Bytes cov = coverage1(covered), d1 = classdef2(cd1), d2 = classdef2(cd2);
    // matrix must hold c1 * c2 values, and both counts include class 0. With 2 by 2 classes the
    // header is 16 + 8 = 24 bytes long and the coverage follows there.
    const std::size_t header = 16 + 2 * matrix.size();
    be16(b, 2);
    be16(b, static_cast<std::uint32_t>(header));
    be16(b, 0x0004);
    be16(b, 0);
    be16(b, static_cast<std::uint32_t>(header + cov.size()));
    be16(b, static_cast<std::uint32_t>(header + cov.size() + d1.size()));
    be16(b, c1);
    be16(b, c2);
    for (auto v : matrix) be16(b, static_cast<std::uint16_t>(v));
    append(b, cov);
    append(b, d1);
    append(b, d2);
    return b;
}

inline Bytes extension(std::uint16_t type, const Bytes& subtable) {
    Bytes b;
    be16(b, 1);
    be16(b, type);
    // The offset is 8 because the subtable directly follows this header of 2 + 2 + 4 bytes. The
    // enclosing Lookup must then have type 9, while type here names the wrapped kind.
    be32(b, 8);
    append(b, subtable);
    return b;
}

struct Lookup {
    // Type 2 is pair adjustment, matching pairpos1 and pairpos2.
    std::uint16_t type = 2;
    std::vector<Bytes> subtables;
};

// A GPOS table with the given lookups; each feature is (tag, lookup indices).
inline Bytes gpos(const std::vector<Lookup>& lookups,
                  const std::vector<std::pair<std::string, std::vector<std::uint16_t>>>& features) {
    Bytes scripts;
    // The script list is empty, so a shaper that picks features by script finds none here; only
    // the feature and lookup lists carry data.
    be16(scripts, 0);
    Bytes flist;
    be16(flist, static_cast<std::uint32_t>(features.size()));
    Bytes ftables;
    const std::size_t frec_end = 2 + 6 * features.size();
    for (const auto& [tag, idx] : features) {
        for (char c : tag) flist.push_back(static_cast<std::uint8_t>(c));
        // Counts from the start of the feature list: its 2-byte count, 6 bytes per record, then
        // the feature tables written so far.
        be16(flist, static_cast<std::uint32_t>(frec_end + ftables.size()));
        be16(ftables, 0);
        be16(ftables, static_cast<std::uint32_t>(idx.size()));
        for (auto i : idx) be16(ftables, i);
    }
    append(flist, ftables);

    Bytes llist;
    be16(llist, static_cast<std::uint32_t>(lookups.size()));
    Bytes lbodies;
    const std::size_t lrec_end = 2 + 2 * lookups.size();
    for (const auto& l : lookups) {
        be16(llist, static_cast<std::uint32_t>(lrec_end + lbodies.size()));
        Bytes lk;
        be16(lk, l.type);
        be16(lk, 0);
        be16(lk, static_cast<std::uint32_t>(l.subtables.size()));
        // Subtable offsets count from the start of their own lookup. With two subtables the first
        // one starts at 6 + 4 = 10.
        std::size_t at = 6 + 2 * l.subtables.size();
        for (const auto& st : l.subtables) {
            be16(lk, static_cast<std::uint32_t>(at));
            at += st.size();
        }
        for (const auto& st : l.subtables) append(lk, st);
        append(lbodies, lk);
    }
    append(llist, lbodies);

    Bytes g;
    be32(g, 0x00010000);
    be16(g, 10);
    be16(g, static_cast<std::uint32_t>(10 + scripts.size()));
    // The three offsets are 16 bits wide, so scripts and features together must stay below 64 KB,
    // and so must each lookup's offset within its list.
    be16(g, static_cast<std::uint32_t>(10 + scripts.size() + flist.size()));
    append(g, scripts);
    append(g, flist);
    append(g, llist);
    return g;
}

// ---- 'kern' --------------------------------------------------------------------

struct KernSub {
    std::uint16_t coverage;  // the whole coverage field as written
    std::vector<Pair> pairs;
};

inline Bytes kern_format0(const std::vector<Pair>& pairs) {
    Bytes b;
    be16(b, static_cast<std::uint32_t>(pairs.size()));
    // The search fields stay zero and pairs keep the caller's order. A reader that does a binary
    // search needs them sorted by left, then right.
    be16(b, 0);
    be16(b, 0);
    be16(b, 0);
    for (const auto& p : pairs) {
        be16(b, p.left);
        be16(b, p.right);
        be16(b, static_cast<std::uint16_t>(p.amount));
    }
    return b;
}

// The OpenType version (16-bit header); coverage 0x0001 is horizontal format 0.
inline Bytes kern_ot(const std::vector<KernSub>& subs) {
    Bytes b;
    be16(b, 0);
    be16(b, static_cast<std::uint32_t>(subs.size()));
    for (const auto& s : subs) {
        Bytes body = kern_format0(s.pairs);
        be16(b, 0);
        // The length includes the 6-byte subtable header: two pairs give 6 + 8 + 12 = 26.
        be16(b, static_cast<std::uint32_t>(6 + body.size()));
        be16(b, s.coverage);
        append(b, body);
    }
    return b;
}

// The Apple version (32-bit header); coverage 0 is horizontal format 0.
inline Bytes kern_apple(const std::vector<KernSub>& subs) {
    Bytes b;
    be32(b, 0x00010000);
    be32(b, static_cast<std::uint32_t>(subs.size()));
    for (const auto& s : subs) {
        Bytes body = kern_format0(s.pairs);
        // The length has 32 bits here and the header 8 bytes, so the same two pairs give 28. The
        // zero after the coverage is the tuple index.
        be32(b, static_cast<std::uint32_t>(8 + body.size()));
        be16(b, s.coverage);
        be16(b, 0);
        append(b, body);
    }
    return b;
}

// Glyphs for the tests: 1 'A', 2 'V', 3 ' ' (empty), 4 'B'; advances 500.
inline std::vector<GlyphRecipe> basic_glyphs() {
    // The order fixes the glyph ids that kerning pairs refer to. Glyph 0 is 600 wide and the space
    // 250.
    return {{0, 600, false}, {'A', 500, false}, {'V', 500, false}, {' ', 250, true}, {'B', 500, false}};
}

}  // namespace fontfix
