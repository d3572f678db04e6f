#include "source_paths.h"
#include "text/kern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "font_builder.h"
#include "text/text.h"
#include "text/text_detail.h"

using namespace fontfix;

namespace {

// Glyph ids of basic_glyphs().
constexpr std::uint16_t A = 1, V = 2, SPACE = 3, B = 4;

Bytes font_with(std::vector<Table> extra, std::size_t head_length = 54, bool with_head = true) {
    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.extra = std::move(extra);
    s.head_length = head_length;
    s.with_head = with_head;
    return build_font(s);
}

Table gpos_table(const std::vector<Lookup>& lookups, std::vector<std::uint16_t> kern_lookups = {0}) {
    return {"GPOS", gpos(lookups, {{"kern", kern_lookups}})};
}

std::shared_ptr<const kern::KernMap> build(const Bytes& font) { return kern::build(font, 0); }

}  // namespace

TEST(KernGpos, PairFormatsAndExtensions) {
    const Bytes f1 = pairpos1({{A, V, -80}, {V, A, -60}, {A, B, 0}});
    // Classes: left A → class 1, B → class 2 (V covered, class 0); right V → class 1.
    const Bytes f2 = pairpos2({A, V, B}, {{A, 1}, {B, 2}}, {{V, 1}}, 3, 2, {5, 6, -7, -30, 9, 11});

    struct Case {
        const char* what;
        std::vector<Lookup> lookups;
    } cases[] = {
        {"format 1", {{2, {f1}}}},
        {"format 1 in an extension", {{9, {extension(2, f1)}}}},
    };
    for (const auto& c : cases) {
        auto m = build(font_with({gpos_table(c.lookups)}));
        ASSERT_TRUE(m) << c.what;
        EXPECT_EQ(m->units_per_em, 1000) << c.what;
        EXPECT_EQ(m->adjust(A, V), -80) << c.what;
        EXPECT_EQ(m->adjust(V, A), -60) << c.what;
        EXPECT_EQ(m->adjust(A, B), std::nullopt) << c.what << ": zero amounts are not stored";
        EXPECT_EQ(m->adjust(A, A), std::nullopt) << c.what;
        // Glyph ids are taken as 16 bits.
        EXPECT_EQ(m->adjust(0x10000 + A, V), -80) << c.what;
    }

    for (const auto& lookups : {std::vector<Lookup>{{2, {f2}}}, std::vector<Lookup>{{9, {extension(2, f2)}}}}) {
        auto m = build(font_with({gpos_table(lookups)}));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->adjust(A, V), -30);  // row 1, column 1
        EXPECT_EQ(m->adjust(A, B), -7);   // B is class 0 on the right
        EXPECT_EQ(m->adjust(B, V), 11);
        EXPECT_EQ(m->adjust(V, V), 6);    // covered, class 0 row
        EXPECT_EQ(m->adjust(SPACE, V), std::nullopt);  // not covered
    }
}

TEST(KernGpos, SubtableOrderDecides) {
    const Bytes pairs_without = pairpos1({{V, A, -60}});
    const Bytes classes = pairpos2({A}, {{A, 1}}, {{B, 1}}, 2, 2, {0, 0, -25, -40});
    const Bytes pairs_with = pairpos1({{A, V, -99}});

    // A pair subtable without the pair, then a class subtable covering the left glyph.
    auto m = build(font_with({gpos_table({{2, {pairs_without, classes}}})}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adjust(A, V), -25);  // V is not in class definition 2: class 0
    EXPECT_EQ(m->adjust(A, B), -40);

    // A class subtable covering A decides, so a later pair subtable is not consulted.
    m = build(font_with({gpos_table({{2, {classes}}, {2, {pairs_with}}}, {0, 1})}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adjust(A, V), -25);
}

TEST(KernGpos, LookupSelection) {
    const Bytes a = pairpos1({{A, V, -10}});
    const Bytes b = pairpos1({{A, V, -20}, {A, B, -30}});
    // Lookup 1 is referenced by two "kern" features and read once; lookup 0 is
    // only under "mark"; lookup 2 is a mark lookup type under "kern"; index 7 does not exist.
    const Bytes g = gpos({{2, {a}}, {2, {b}}, {4, {a}}}, {{"mark", {0}}, {"kern", {1, 7}}, {"kern", {2, 1}}});
    auto m = build(font_with({{"GPOS", g}}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->subtables.size(), 1u);
    EXPECT_EQ(m->adjust(A, V), -20);
    EXPECT_EQ(m->adjust(A, B), -30);

    // Lookups run in ascending index whatever the feature order.
    const Bytes g2 = gpos({{2, {a}}, {2, {b}}}, {{"kern", {1}}, {"kern", {0}}});
    m = build(font_with({{"GPOS", g2}}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adjust(A, V), -10);
}

TEST(KernFallback, KernTableOnlyWhenGposGivesNothing) {
    const Table kern = {"kern", kern_ot({{0x0001, {{A, V, -50}, {V, A, -5}}}})};
    const Bytes zero_classes = pairpos2({A}, {{A, 1}}, {{V, 1}}, 2, 2, {0, 0, 0, 0});

    auto m = build(font_with({gpos_table({{2, {zero_classes}}}), kern}));
    ASSERT_TRUE(m) << "an all-zero class subtable contributes nothing";
    EXPECT_EQ(m->adjust(A, V), -50);

    m = build(font_with({gpos_table({{2, {pairpos1({{A, B, -70}})}}}), kern}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adjust(A, B), -70);
    EXPECT_EQ(m->adjust(A, V), std::nullopt) << "the 'kern' table is ignored when GPOS has pairs";

    m = build(font_with({{"GPOS", gpos({}, {})}}));
    EXPECT_FALSE(m) << "no subtables at all";
}

TEST(KernFallback, KernTableSubtableKinds) {
    struct Case {
        const char* what;
        Bytes table;
        std::optional<std::int16_t> av;
    } cases[] = {
        {"OpenType horizontal", kern_ot({{0x0001, {{A, V, -50}}}}), -50},
        {"OpenType without the horizontal bit", kern_ot({{0x0000, {{A, V, -50}}}}), std::nullopt},
        {"OpenType cross-stream", kern_ot({{0x0005, {{A, V, -50}}}}), std::nullopt},
        {"OpenType format 2", kern_ot({{0x0201, {{A, V, -50}}}}), std::nullopt},
        {"OpenType later subtable replaces", kern_ot({{0x0001, {{A, V, -50}}}, {0x0001, {{A, V, -20}}}}), -20},
        {"OpenType later zero keeps", kern_ot({{0x0001, {{A, V, -50}}}, {0x0001, {{A, V, 0}}}}), -50},
        {"Apple horizontal", kern_apple({{0x0000, {{A, V, -45}}}}), -45},
        {"Apple vertical", kern_apple({{0x8000, {{A, V, -45}}}}), std::nullopt},
        {"Apple cross-stream", kern_apple({{0x4000, {{A, V, -45}}}}), std::nullopt},
        {"Apple variation", kern_apple({{0x2000, {{A, V, -45}}}}), std::nullopt},
        {"mixed: vertical ignored", kern_apple({{0x8000, {{A, V, -1}}}, {0x0000, {{A, B, -2}}}}), std::nullopt},
    };
    for (const auto& c : cases) {
        auto m = build(font_with({{"kern", c.table}}));
        EXPECT_EQ(m ? m->adjust(A, V) : std::nullopt, c.av) << c.what;
    }
}

TEST(KernMap, HeadTableRequired) {
    const Table g = gpos_table({{2, {pairpos1({{A, V, -80}})}}});
    EXPECT_TRUE(build(font_with({g}, 54)));
    EXPECT_FALSE(build(font_with({g}, 53))) << "head shorter than 54 bytes";
    EXPECT_FALSE(build(font_with({g}, 54, false))) << "no head table";
    EXPECT_FALSE(build(Bytes{1, 2, 3, 4, 5}));
}

// Declared class counts that do not fit in the subtable must not size an
// allocation (65535 × 65535 cells would be 8 GiB).
TEST(KernGpos, OversizedClassMatrixContributesNothing) {
    Bytes st = pairpos2({A}, {{A, 1}}, {{V, 1}}, 2, 2, {0, 0, -25, -40});
    set16(st, 12, 0xFFFF);
    set16(st, 14, 0xFFFF);
    std::vector<kern::Sub> out;
    kern::push_pairpos(st, out);
    EXPECT_TRUE(out.empty());

    // One row short of the declared matrix is also refused.
    Bytes cut = pairpos2({A}, {{A, 1}}, {{V, 1}}, 2, 2, {0, 0, -25, -40});
    cut.resize(16 + 2 * 3);
    out.clear();
    kern::push_pairpos(cut, out);
    EXPECT_TRUE(out.empty());

    // Fits exactly: accepted.
    Bytes ok = pairpos2({A}, {{A, 1}}, {{V, 1}}, 2, 2, {0, 0, -25, -40});
    out.clear();
    kern::push_pairpos(ok, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(KernGpos, MalformedPartsAreDropped) {
    const Bytes good = pairpos1({{A, V, -80}});
    Bytes bad_coverage = pairpos1({{A, B, -70}});
    set16(bad_coverage, 2, 0xFFF0);  // coverage offset past the data
    Bytes bad_set = pairpos1({{A, V, -80}, {B, V, -33}});
    set16(bad_set, 10, 0);  // first pair set offset 0: A is skipped, B still counts

    auto m = build(font_with({gpos_table({{2, {bad_coverage, good}}})}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->subtables.size(), 1u);
    EXPECT_EQ(m->adjust(A, V), -80);

    m = build(font_with({gpos_table({{2, {bad_set}}})}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->adjust(A, V), std::nullopt);
    EXPECT_EQ(m->adjust(B, V), -33);

    // A GPOS table cut anywhere never crashes and never invents pairs.
    const Bytes whole = font_with({gpos_table({{9, {extension(2, good)}}, {2, {good}}}, {0, 1})});
    for (std::size_t cut = 0; cut <= whole.size(); cut += 7) {
        Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        auto km = kern::build(part, 0);
        if (km) {
            EXPECT_EQ(km->adjust(A, V), -80);
        }
    }
}

TEST(KernMapFor, CachesPerHandle) {
    const auto bytes =
        std::make_shared<const Bytes>(font_with({gpos_table({{2, {pairpos1({{A, V, -80}})}}})}));
    const auto fd = text::FontData::from_bytes(bytes, 0);
    auto first = kern::map_for(fd);
    ASSERT_TRUE(first);
    EXPECT_EQ(kern::map_for(fd), first);

    std::shared_ptr<const kern::KernMap> other;
    std::thread([&] { other = kern::map_for(fd); }).join();
    EXPECT_EQ(other, first) << "another thread is answered from the shared cache";

    const auto again = text::FontData::from_bytes(bytes, 0);
    auto second = kern::map_for(again);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first) << "a new handle is a new cache entry";
    EXPECT_EQ(second->adjust(A, V), -80);

    const auto none = text::FontData::from_bytes(font_with({}), 0);
    EXPECT_FALSE(kern::map_for(none));
    EXPECT_FALSE(kern::map_for(none));
}

// A session that opens font after font: maps of fonts let go are dropped, and however many stay
// open the cache keeps a bounded number.
TEST(KernMapFor, CacheForgetsClosedFontsAndStaysBounded) {
    const Bytes font = font_with({gpos_table({{2, {pairpos1({{A, V, -80}})}}})});
    // Fonts other tests keep alive may be cached already.
    const std::size_t before = kern::cached_maps();
    ASSERT_LT(before, 32u);
    for (int i = 0; i < 500; ++i) {
        const auto fd = text::FontData::from_bytes(std::make_shared<const Bytes>(font), 0);
        ASSERT_TRUE(kern::map_for(fd));
    }
    // The last handle is gone too: nothing of the 500 fonts stays.
    EXPECT_LE(kern::cached_maps(), before);

    std::vector<text::FontData> open;
    for (int i = 0; i < 500; ++i) {
        open.push_back(text::FontData::from_bytes(std::make_shared<const Bytes>(font), 0));
        ASSERT_TRUE(kern::map_for(open.back()));
    }
    EXPECT_LE(kern::cached_maps(), 64u);
    EXPECT_GT(kern::cached_maps(), before);
    // An evicted font is built again, with the same amounts.
    const auto first = kern::map_for(open.front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->adjust(A, V), -80);
    EXPECT_EQ(kern::map_for(open.front()), first);
    open.clear();
    EXPECT_LE(kern::cached_maps(), before);
}

// Text laid out in font after font, as documents are opened and closed: the face cache, this
// thread's glyph tables and the kerning maps keep nothing of the fonts let go (a face that held
// its bytes would keep its kerning map too), and a bounded number of those still open.
TEST(KernMapFor, LayoutCachesForgetClosedFontsAndStayBounded) {
    const Bytes font = font_with({gpos_table({{2, {pairpos1({{A, V, -80}})}}})});
    struct Counts {
        std::size_t faces, tables, maps;
    };
    auto counts = [] { return Counts{text::detail::cached_faces(), text::detail::glyph_tables(), kern::cached_maps()}; };
    const Counts before = counts();
    ASSERT_LT(before.faces, 32u);
    ASSERT_LT(before.tables, 32u);
    text::KERNING = true;
    auto lay_out = [](const text::FontData& fd) { return text::layout(fd, "AVA", 10.0f).glyphs.size(); };
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(lay_out(text::FontData::from_bytes(std::make_shared<const Bytes>(font), 0)), 3u);
    Counts after = counts();
    EXPECT_LE(after.faces, before.faces);
    EXPECT_LE(after.tables, before.tables);
    EXPECT_LE(after.maps, before.maps);

    std::vector<text::FontData> open;
    for (int i = 0; i < 100; ++i) {
        open.push_back(text::FontData::from_bytes(std::make_shared<const Bytes>(font), 0));
        ASSERT_EQ(lay_out(open.back()), 3u);
    }
    after = counts();
    EXPECT_LE(after.faces, 64u);
    EXPECT_LE(after.tables, 64u);
    EXPECT_LE(after.maps, 64u);
    EXPECT_GT(after.faces, before.faces);
    // A font whose face was evicted is opened again and kerned as before.
    const auto again = text::layout(open.front(), "AV", 10.0f);
    ASSERT_EQ(again.glyphs.size(), 2u);
    EXPECT_LT(again.glyphs[1].x, text::layout(open.front(), "A", 10.0f).advance);
    open.clear();
    text::KERNING = false;
    after = counts();
    EXPECT_LE(after.faces, before.faces);
    EXPECT_LE(after.tables, before.tables);
    EXPECT_LE(after.maps, before.maps);
}

TEST(KernPairHasher, FibonacciHash) {
    kern::PairHasher h;
    EXPECT_EQ(h(0), 0u);
    EXPECT_EQ(h(1), 0x9E3779B9u);
    EXPECT_EQ(h(0x00010002), static_cast<std::size_t>((0x00010002ull * 0x9E3779B97F4A7C15ull) >> 32));
}

namespace {

std::optional<Bytes> read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::pair<std::uint32_t, std::uint32_t> glyphs_of(const text::FontData& fd, const char* two) {
    const auto run = text::layout(fd, two, 10);
    return {run.glyphs.at(0).id, run.glyphs.at(1).id};
}

}  // namespace

TEST(KernRealFonts, InstalledAndCorpusFontsHaveKerning) {
    std::vector<std::filesystem::path> paths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"};
    const std::filesystem::path corpus = std::filesystem::path(PAGERA_CORPUS_DIR) / "fonts";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(corpus, ec))
        if (e.path().extension() == ".ttf" || e.path().extension() == ".otf") paths.push_back(e.path());
    int checked = 0;
    for (const auto& p : paths) {
        auto bytes = read_file(p);
        if (!bytes) continue;
        ++checked;
        const auto fd = text::FontData::from_bytes(std::move(*bytes), 0);
        auto m = kern::map_for(fd);
        ASSERT_TRUE(m) << p;
        const auto [a, v] = glyphs_of(fd, "AV");
        const auto adj = m->adjust(a, v);
        ASSERT_TRUE(adj) << p;
        EXPECT_LT(*adj, 0) << p;
    }
    if (checked == 0) GTEST_SKIP() << "no font with kerning installed";
}

// A face may store only so many entries in total: a class subtable that would
// pass the limit is left out whole, individual pairs stop at the limit.
TEST(KernGpos, StorageBudget) {
    const Bytes classes = pairpos2({A, V, B}, {{A, 1}, {B, 2}}, {{V, 1}}, 3, 2, {5, 6, -7, -30, 9, 11});
    std::vector<kern::Sub> out;
    std::size_t budget = 5;  // the matrix alone has 6 cells
    kern::push_pairpos(classes, out, budget);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(budget, 5u);

    budget = 100;
    kern::push_pairpos(classes, out, budget);
    ASSERT_EQ(out.size(), 1u);
    const auto& c = std::get<kern::Classes>(out[0]);
    EXPECT_EQ(budget, 100u - c.values.size() - c.class1.size() - c.class2.size());

    out.clear();
    budget = 2;
    kern::push_pairpos(pairpos1({{A, V, -1}, {A, B, -2}, {V, A, -3}}), out, budget);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<kern::Pairs>(out[0]).map.size(), 2u);
    EXPECT_EQ(budget, 0u);
}

// Glyphs may share one pair set, so a small font can ask for endless reading;
// every record read is paid for, also those that store nothing.
TEST(KernGpos, BudgetPaysForEveryRecordRead) {
    const Bytes cov = coverage1({A, V, B});
    const std::size_t header = 10 + 2 * 3;
    Bytes st;
    be16(st, 1);
    be16(st, static_cast<std::uint32_t>(header));
    be16(st, 0x0004);
    be16(st, 0);
    be16(st, 3);
    for (int k = 0; k < 3; ++k) be16(st, static_cast<std::uint32_t>(header + cov.size()));  // one set for all
    append(st, cov);
    be16(st, 5);
    for (int k = 0; k < 4; ++k) {
        be16(st, V);
        be16(st, 0);
    }
    be16(st, A);
    be16(st, static_cast<std::uint16_t>(-40));

    std::vector<kern::Sub> out;
    std::size_t budget = 5;  // one glyph's set
    kern::push_pairpos(st, out, budget);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<kern::Pairs>(out[0]).map.size(), 1u);
    EXPECT_EQ(budget, 0u);

    out.clear();
    budget = 100;
    kern::push_pairpos(st, out, budget);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<kern::Pairs>(out[0]).map.size(), 3u);
    EXPECT_EQ(budget, 85u);
}
