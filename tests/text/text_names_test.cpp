// Names as documents write them reaching the faces that stand in for them, and characters a
// face lacks set in a face that has them: over faces built here, and over the installed
// Liberation faces where the machine has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "font_builder.h"
#include "temp_dir.h"
#include "text/laid_out.h"
#include "text/richtext.h"
#include "text/text.h"
#include "text/text_detail.h"
#include "text/text_layout.h"

namespace {

namespace fs = std::filesystem;
using fontfix::GlyphRecipe;
using test_files::TempDir;

// A face whose name table gives family, style and PostScript name; glyphs for `chars`.
std::vector<std::uint8_t> named_face(const std::string& family, const std::string& style, const std::string& ps,
                                     std::u32string_view chars) {
    fontfix::FontRecipe font;
    for (char32_t c : chars) font.glyphs.push_back({c, 500, false});
    const auto u16 = [](const std::string& s) { return fontfix::utf16be(std::u16string(s.begin(), s.end())); };
    font.extra.emplace_back("name", fontfix::name_table({{3, 1, u16(family)},
                                                         {3, 2, u16(style)},
                                                         {3, 4, u16(family + " " + style)},
                                                         {3, 6, u16(ps)}}));
    return fontfix::build_font(font);
}

text::FontLibrary library_in(const TempDir& dir) {
    const std::vector<fs::path> dirs{dir.path()};
    return text::FontLibrary(text::FontLibrary::scan_dirs(dirs));
}

std::size_t index_named(const text::FontLibrary& lib, std::string_view name) {
    for (std::size_t i = 0; i < lib.faces().size(); ++i)
        if (lib.faces()[i].name == name) return i;
    ADD_FAILURE() << "no face " << name;
    return 0;
}

constexpr std::u32string_view kLatin = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,";

// File stems that say nothing of the family: only the name tables tell.
struct NamedFaces {
    TempDir dir;
    NamedFaces() {
        dir.write("f1.ttf", named_face("Pagera Serif", "Regular", "PageraSerif-Regular", kLatin));
        dir.write("f2.ttf", named_face("Pagera Serif", "Bold", "PageraSerif-Bold", kLatin));
        dir.write("f3.ttf", named_face("Pagera Serif", "Italic", "PageraSerif-Italic", kLatin));
    }
};

TEST(FontNames, FacesAreFoundByTheirOwnFamilyStyleAndPostScriptNames) {
    NamedFaces faces;
    const text::FontLibrary lib = library_in(faces.dir);
    struct Case {
        std::string_view asked;
        std::string_view face;
    };
    for (const Case c : {Case{"Pagera Serif", "f1"}, Case{"pagera serif", "f1"}, Case{"Pagera Serif Bold", "f2"},
                         Case{"PageraSerif-Bold", "f2"}, Case{"ABCDEF+PageraSerif-Italic", "f3"},
                         Case{"PageraSerif,Bold", "f2"}}) {
        SCOPED_TRACE(std::string(c.asked));
        const auto found = lib.find(c.asked);
        ASSERT_TRUE(found);
        EXPECT_EQ(lib.name(*found), c.face);
        // Asked again, the same answer from the library's memory.
        EXPECT_EQ(lib.find(c.asked), found);
    }
    EXPECT_EQ(lib.family(index_named(lib, "f2")), "Pagera Serif");
}

TEST(FontNames, AResolvedNameKeepsItsOwnNameAndShowsTheFaceFoundForIt) {
    NamedFaces faces;
    const text::FontLibrary lib = library_in(faces.dir);
    (void)text::take_font_substitutions();
    const std::size_t fallback = index_named(lib, "f1");

    const std::size_t serif = lib.resolve_logged("Pagera Serif", fallback);
    EXPECT_GE(serif, lib.faces().size());
    EXPECT_EQ(lib.name(serif), "Pagera Serif");
    EXPECT_EQ(lib.family(serif), "Pagera Serif");
    EXPECT_EQ(lib.face_of(serif), index_named(lib, "f1"));
    ASSERT_TRUE(lib.font_data(serif));
    EXPECT_EQ(*lib.font_data(serif), *lib.font_data(index_named(lib, "f1")));
    EXPECT_TRUE(lib.usable(serif));
    // One index per name, whatever its case.
    EXPECT_EQ(lib.resolve_logged("PAGERA SERIF", fallback), serif);

    // A name nothing stands in for falls back, and is still written as the document wrote it.
    const std::size_t unknown = lib.resolve_logged("Qqqq Unheard Of", fallback);
    EXPECT_EQ(lib.face_of(unknown), fallback);
    EXPECT_EQ(lib.family(unknown), "Qqqq Unheard Of");

    // A face's own catalogue name is no substitution.
    EXPECT_EQ(lib.resolve_logged("f2", fallback), index_named(lib, "f2"));
    const auto subs = text::take_font_substitutions();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0], (std::pair<std::string, std::string>{"Pagera Serif", "f1"}));
    EXPECT_EQ(subs[1], (std::pair<std::string, std::string>{"Qqqq Unheard Of", "f1"}));

    // Beyond the names made, nothing.
    EXPECT_EQ(lib.name(lib.faces().size() + 100), "");
    EXPECT_FALSE(lib.font_data(lib.faces().size() + 100));
    EXPECT_FALSE(lib.usable(lib.faces().size() + 100));
}

// A session of documents asks for any number of names, languages and characters: each store of
// what the library worked out stays within its bound, and still answers what it was last told.
TEST(FontNames, WhatTheLibraryRemembersStaysBounded) {
    using Names = text::FontLibrary::Names;
    struct Case {
        const char* store;
        std::size_t bound;
        // Remembers the n-th answer and gives back what the store holds for it.
        std::function<std::optional<std::size_t>(Names&, std::size_t)> remember;
        std::function<std::size_t(const Names&)> size;
    };
    const auto key = [](std::size_t n) { return "name " + std::to_string(n); };
    const std::vector<Case> cases = {
        {"found", Names::kMaxFound, [&](Names& m, std::size_t n) { return m.remember_found(key(n), n % 7); },
         [](const Names& m) { return m.found.size(); }},
        {"fallbacks", Names::kMaxFallbacks, [&](Names& m, std::size_t n) { return m.remember_fallback(key(n), n % 7); },
         [](const Names& m) { return m.fallbacks.size(); }},
        {"orders", Names::kMaxOrders,
         [&](Names& m, std::size_t n) -> std::optional<std::size_t> {
             return m.remember_order(n % 3, key(n), {n % 7, 1, 2})->front();
         },
         [](const Names& m) { return m.orders.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        Names memo;
        for (std::size_t n = 0; n < 3 * c.bound; ++n) {
            ASSERT_EQ(c.remember(memo, n), n % 7);
            ASSERT_LE(c.size(memo), c.bound);
        }
        EXPECT_GT(c.size(memo), 0u);
    }

    // Aliases are indices documents hold: every name keeps its own, however many came before,
    // so that each document saves the name it asked for.
    Names memo;
    constexpr std::size_t kNames = 3000;
    for (std::size_t n = 0; n < kNames; ++n) ASSERT_EQ(memo.remember_alias(key(n), key(n), n % 5), n);
    EXPECT_EQ(memo.remember_alias(key(3), key(3), 3), 3u);
    EXPECT_EQ(memo.aliases.size(), kNames);
    EXPECT_EQ(memo.aliases[kNames - 1], (std::pair<std::string, std::size_t>{key(kNames - 1), (kNames - 1) % 5}));
    EXPECT_EQ(memo.aliases[3], (std::pair<std::string, std::size_t>{key(3), 3}));
}

// ---- characters a face lacks ------------------------------------------------------------------

struct MixedFaces {
    TempDir dir;
    MixedFaces() {
        dir.write("a-latin.ttf", named_face("Latin Only", "Regular", "LatinOnly", kLatin));
        dir.write("b-wide.ttf", named_face("Wide Cover", "Regular", "WideCover", U"\u4E2D\u6587\u0628\u064Aab"));
    }
};

richtext::RichText one_run(std::string text, std::uint64_t font) {
    richtext::RichText rt;
    rt.paragraphs.emplace_back();
    richtext::TextRun r;
    r.text = std::move(text);
    r.font = font;
    r.size = 20;
    rt.paragraphs.back().runs.push_back(r);
    return rt;
}

// (font, glyph ids) of every segment of the layout, in order.
std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> segments(const text_layout::LaidOut& laid) {
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> out;
    for (const text_layout::LineRef line : laid.lines)
        for (const text_layout::Segment& s : line.segments()) {
            std::vector<std::uint32_t> ids;
            for (const auto& g : s.glyphs) ids.push_back(g.id);
            if (!ids.empty()) out.emplace_back(s.font, ids);
        }
    return out;
}

TEST(FontFallback, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
    MixedFaces faces;
    const text::FontLibrary lib = library_in(faces.dir);
    const auto latin = std::uint32_t(index_named(lib, "a-latin"));
    const auto wide = std::uint32_t(index_named(lib, "b-wide"));

    const text_layout::LaidOut laid =
        text_layout::layout(one_run("ab \u4E2D\u6587 cd \u0628\u064A", latin), lib, {}, 0);
    const auto segs = segments(laid);
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[0].first, latin);
    EXPECT_EQ(segs[1].first, wide);
    EXPECT_EQ(segs[2].first, latin);
    EXPECT_EQ(segs[3].first, wide);
    // Drawn glyphs, never .notdef.
    for (const auto& [font, ids] : segs)
        for (std::uint32_t id : ids) EXPECT_NE(id, 0u);
    // Positions are the text's own: the caret still counts every character.
    EXPECT_EQ(laid.lines.front().stops().back().pos, std::uint32_t(utf8::len("ab \u4E2D\u6587 cd \u0628\u064A")));
}

TEST(FontFallback, TextTheFaceDrawsIsLaidOutAsBefore) {
    MixedFaces faces;
    const text::FontLibrary lib = library_in(faces.dir);
    const auto latin = std::uint32_t(index_named(lib, "a-latin"));
    const text_layout::LaidOut laid = text_layout::layout(one_run("abc def", latin), lib, {}, 0);
    const auto segs = segments(laid);
    ASSERT_FALSE(segs.empty());
    for (const auto& [font, ids] : segs) EXPECT_EQ(font, latin);
    // A character no face has stays in the run's face, as .notdef.
    const auto none = segments(text_layout::layout(one_run("a\u0E01b", latin), lib, {}, 0));
    for (const auto& [font, ids] : none) EXPECT_EQ(font, latin);
    EXPECT_EQ(lib.fallback_for(latin, U'\u0E01', ""), std::nullopt);
    EXPECT_TRUE(text::draws_char(*lib.font_data(latin), U' '));
    EXPECT_FALSE(text::draws_char(*lib.font_data(latin), U'\u4E2D'));
    EXPECT_EQ(text::first_undrawn(*lib.font_data(latin), "abcdefghij\u4E2D"), 10u);
    EXPECT_EQ(text::first_undrawn(*lib.font_data(latin), "abcdefghijklmnop qrs"), std::string_view::npos);
}

// ---- the installed faces -------------------------------------------------------------------------

std::optional<std::size_t> installed(const text::FontLibrary& lib, std::string_view name) {
    for (std::size_t i = 0; i < lib.faces().size(); ++i)
        if (lib.faces()[i].name == name) return i;
    return std::nullopt;
}

TEST(FontNames, WordAndPdfNamesReachTheirMetricCompatibleFaces) {
    const text::FontLibrary lib = text::FontLibrary::scan();
    if (!installed(lib, "LiberationSerif-Regular") || !installed(lib, "LiberationMono-Regular"))
        GTEST_SKIP() << "the Liberation faces are not installed";
    struct Case {
        std::string_view asked;
        std::string_view face;
    };
    for (const Case c : {Case{"Times New Roman", "LiberationSerif-Regular"}, Case{"Arial", "LiberationSans-Regular"},
                         Case{"Courier New", "LiberationMono-Regular"}, Case{"Times-Roman", "LiberationSerif-Regular"},
                         Case{"Times-Bold", "LiberationSerif-Bold"}, Case{"Helvetica", "LiberationSans-Regular"},
                         Case{"Helvetica-BoldOblique", "LiberationSans-BoldItalic"},
                         Case{"Courier", "LiberationMono-Regular"}, Case{"ABCDEF+Arial-BoldMT", "LiberationSans-Bold"},
                         Case{"TimesNewRomanPSMT", "LiberationSerif-Regular"}, Case{"Liberation Serif", "LiberationSerif-Regular"}}) {
        SCOPED_TRACE(std::string(c.asked));
        const auto found = lib.find(c.asked);
        ASSERT_TRUE(found);
        EXPECT_EQ(lib.name(*found), c.face);
    }
}

}  // namespace
