/*
 * Checks font handling from raw name tables up to placed glyphs, mostly over small fonts built in
 * memory so that each expected number can be worked out by hand. Scanning tests write such fonts
 * to temporary folders and compare the faces listed. Lookup tests then resolve names to face
 * indices, and those indices lead to font data and on to outlines and shaped runs. The last group
 * shapes the same text through the remembered glyph tables and directly, and requires both to
 * agree bit for bit. Kerning is a per-thread setting and substitutions are a per-thread list, so a
 * test sets or empties them before relying on them.
 */
#include "source_paths.h"
#include "text/text.h"
#include "base/utf8.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "font_builder.h"
#include "temp_dir.h"
#include "text/sfnt.h"
#include "text/text_detail.h"

namespace fs = std::filesystem;
using namespace fontfix;
using test_files::TempDir;

namespace {

// Called without a name, it builds a font that yields no display name, which the display name test
// relies on. Its glyphs are A, V, the space and B, numbered 1 to 4 in that order, and later tests
// use those numbers directly.
Bytes basic_font(std::optional<std::string> name = std::nullopt) {
    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.name = std::move(name);
    return build_font(s);
}

// A face whose letters and digits draw nothing.
Bytes empty_letters_font() {
    // Glyph 0 and every letter and digit have an advance but no outline. A check that looked only
    // at the character map or the advances would still accept this face, so it shows that
    // usability depends on something being drawn.
    FontRecipe s;
    s.glyphs = {{0, 600, true}};
    for (char32_t c : std::u32string(U"ABCDEFGHIJ0123")) s.glyphs.push_back({c, 500, true});
    return build_font(s);
}

std::vector<std::string> names_of(const std::vector<text::FontFace>& faces) {
    std::vector<std::string> out;
    for (const auto& f : faces) out.push_back(f.name);
    return out;
}

// The faces point at files that do not exist, so these libraries suit tests of names only. The
// order given is the order of the indices that the tests expect back.
text::FontLibrary library_of(std::vector<std::string> names) {
    std::vector<text::FontFace> faces;
    for (auto& n : names) faces.push_back({n, "/nonexistent/" + n + ".ttf", 0});
    return text::FontLibrary(std::move(faces));
}

}  // namespace

// ---- name tables ------------------------------------------------------------------

TEST(ParseNameTable, PicksFullNameElseFamily) {
    const Bytes mac_family = {'F', 'a', 'm', 0xE9};  // Latin-1 byte becomes U+00E9
    struct Case {
        const char* what;
        Bytes table;
        std::optional<std::string> want;
    } cases[] = {
        {"mac family then windows full name",
         name_table({{1, 1, mac_family}, {3, 4, utf16be(u"Full Name")}}), "Full Name"},
        {"family only", name_table({{1, 1, mac_family}}), "Fam\u00e9"},
        {"first full name wins", name_table({{3, 4, utf16be(u"One")}, {3, 4, utf16be(u"Two")}}), "One"},
        {"full name then family", name_table({{3, 4, utf16be(u"Full")}, {3, 1, utf16be(u"Fam")}}), "Full"},
        {"other ids ignored", name_table({{3, 6, utf16be(u"PSName")}, {3, 2, utf16be(u"Regular")}}),
         std::nullopt},
        {"trimmed, blank ignored",
         name_table({{3, 4, utf16be(u" \u3000 ")}, {3, 1, utf16be(u"\u00a0 Fam \t")}}), "Fam"},
        {"odd length drops last byte", [] {
             // "Odd" takes six bytes in UTF-16, so the extra byte makes the length seven. Decoding
             // goes by whole pairs and still gives the three letters.
             Bytes s = utf16be(u"Odd");
             s.push_back('X');
             return name_table({{3, 4, s}});
         }(), "Odd"},
        {"surrogate pair", name_table({{0, 4, utf16be(u"A\U0001F600")}}), "A\U0001F600"},
        {"invalid UTF-16 after an accepted record",
         name_table({{3, 1, utf16be(u"Fam")}, {3, 4, utf16be(std::u16string(1, char16_t(0xDC00)))}}),
         std::nullopt},
        {"lone high surrogate", name_table({{3, 4, utf16be(std::u16string(1, char16_t(0xD800)))}}),
         std::nullopt},
        {"no records", name_table({}), std::nullopt},
        {"too short", Bytes{0, 0, 0, 1, 0}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(text::parse_name_table(c.table), c.want) << c.what;
}

// A table that claims more than it holds gives no name at all, even when an earlier record could
// be read in full.
TEST(ParseNameTable, RecordsOrStringsPastTheEnd) {
    Bytes t = name_table({{3, 1, utf16be(u"Fam")}, {3, 4, utf16be(u"Full")}});
    // Declare a third record that is not there: no name, whatever was found.
    set16(t, 2, 10);
    // The count field now claims ten records, which need 6 + 10 * 12 = 126 bytes, while the table
    // has two records and 14 bytes of strings, 44 in all. A count of three would end at byte 42,
    // still inside the table, and string bytes would be read as a record.
    EXPECT_EQ(text::parse_name_table(t), std::nullopt);

    Bytes s = name_table({{3, 4, utf16be(u"Full")}});
    // Dropping the last byte leaves the record whole, but its string now runs one byte past the
    // end.
    s.resize(s.size() - 1);
    EXPECT_EQ(text::parse_name_table(s), std::nullopt);
}

// ---- scanning ------------------------------------------------------------------------

TEST(FontScan, TreeGivesExactNamesAndIndices) {
    // The two roots are scanned in order, so root1 takes precedence where both hold a face of the
    // same name.
    TempDir root1, root2;
    const Bytes any = basic_font();
    FontRecipe nameless;
    nameless.glyphs = basic_glyphs();
    const auto nameless_tables = font_tables(nameless);
    FontRecipe named = nameless;

    // The extension is matched whatever its case, while dot files and a name that merely contains
    // ".ttf" are left out. Of this group only Foo, Arial and Bar appear in the expected list.
    root1.write("Foo.TTF", any);
    root1.write(".ttf", any);
    root1.write("Foo.ttf.bak", any);
    root1.write(".hidden.ttf", any);
    root1.write("notes.txt", any);
    root1.write("Arial.ttf", any);
    root1.write("Bar.otf", any);
    root2.write("arial.ttf", any);   // same name in a later folder
    // Names are compared without regard to case, so this file collides with Foo.TTF in the first
    // root and is dropped.
    root2.write("FOO.ttf", any);
    // Nesting: a/b/c/... with a font eight and nine levels below the root.
    fs::path deep;
    // Each pass goes one folder deeper. The font eight folders down is expected and the one nine
    // down is not, which pins the depth limit from both sides.
    for (int i = 1; i <= 9; ++i) {
        deep /= "d" + std::to_string(i);
        if (i == 8) root1.write(deep / "Deep8.ttf", any);
        if (i == 9) root1.write(deep / "Deep9.ttf", any);
    }
    // A collection whose header cannot be read is still listed once, under its file stem with
    // index 0. Being listed therefore does not mean that a face can be loaded.
    root1.write("Corrupt.ttc", Bytes{'n', 'o', 'p', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1});
    root1.write("Short.ttc", Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0});  // offsets cut
    // With no names inside, the members are numbered from the stem: "NoNames", then "NoNames #1"
    // and "NoNames #2".
    root1.write("NoNames.ttc", build_collection({nameless_tables, nameless_tables, nameless_tables}));
    named.name = "Named Alpha";
    FontRecipe named2 = named;
    named2.name = "Named Beta";
    // The middle member has no name while its neighbours do, and it is left out rather than
    // numbered. Named Beta keeps its place in the file, index 2, not its place among the listed
    // faces.
    root1.write("Named.ttc", build_collection({font_tables(named), nameless_tables, font_tables(named2)}));
    // 100 declared members, offsets present for them all, no name tables.
    {
        Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0};
        be32(ttc, 100);
        const Bytes member = build_sfnt(nameless_tables);
        // Every offset points at the same member, which follows the 12-byte header and 100 offsets
        // of 4 bytes, at byte 412.
        for (int i = 0; i < 100; ++i) be32(ttc, 12 + 400);
        append(ttc, member);
        root1.write("Hundred.ttc", ttc);
    }
    // A collection that declares no members still gives one face, named after the file.
    root1.write("Empty.ttc", [] {
        Bytes b = {'t', 't', 'c', 'f', 0, 1, 0, 0};
        be32(b, 0);
        return b;
    }());
    // A link to a folder is not followed; a link to a font file counts as a file.
    fs::create_directories(root2.path() / "real");
    root2.write("real/InLinkedDir.ttf", any);
    fs::create_directory_symlink(root2.path() / "real", root1.path() / "linkdir");
    fs::create_symlink(root1.path() / "Bar.otf", root1.path() / "Linked.ttf");
    // A FIFO is not a font file; opening it would block the scan.
    ASSERT_EQ(mkfifo((root1.path() / "Pipe.ttc").c_str(), 0600), 0);

    // The folder in the middle does not exist. The scan must pass over it and still reach root2.
    const std::vector<fs::path> dirs = {root1.path(), root2.path() / "nonexistent", root2.path()};
    const auto faces = text::FontLibrary::scan_dirs(dirs);

    std::vector<std::pair<std::string, std::uint32_t>> want = {
        {"Arial", 0},     {"Bar", 0},         {"Corrupt", 0},     {"Deep8", 0},      {"Empty", 0},
        {"Foo", 0},       {"InLinkedDir", 0}, {"Linked", 0},      {"Named Alpha", 0}, {"Named Beta", 2},
        {"NoNames", 0},   {"NoNames #1", 1},  {"NoNames #2", 2},  {"Short", 0},
    };
    // Of the 100 members declared, only the first 64 are listed, numbered 0 to 63.
    for (std::uint32_t k = 0; k < 64; ++k)
        want.emplace_back(k == 0 ? "Hundred" : "Hundred #" + std::to_string(k), k);
    // The scan returns faces ordered by lower-cased name, compared character by character, so
    // "Hundred #10" comes before "Hundred #2". The cast to unsigned char is needed because tolower
    // is undefined for negative values other than EOF.
    std::stable_sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
        std::string x = a.first, y = b.first;
        for (auto& c : x) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& c : y) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return x < y;
    });

    std::vector<std::pair<std::string, std::uint32_t>> got;
    for (const auto& f : faces) got.emplace_back(f.name, f.index);
    EXPECT_EQ(got, want);

    auto find = [&](const std::string& n) {
        return *std::find_if(faces.begin(), faces.end(), [&](const auto& f) { return f.name == n; });
    };
    EXPECT_EQ(find("Arial").path, root1.path() / "Arial.ttf") << "first folder wins";
    EXPECT_EQ(find("Foo").path, root1.path() / "Foo.TTF");
    EXPECT_EQ(find("Named Beta").path, root1.path() / "Named.ttc");
    EXPECT_EQ(find("InLinkedDir").path, root2.path() / "real" / "InLinkedDir.ttf")
        << "a link to a folder is not followed";
}

// 80 files of 64 members would give 5120 faces, more than the limit, so the scan has to stop
// partway through the set. The member offsets lie far past the end of the file, so no name can be
// read and the stems are used.
TEST(FontScan, CapsAtFiveThousandFaces) {
    TempDir root;
    Bytes ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0};
    be32(ttc, 64);
    for (int i = 0; i < 64; ++i) be32(ttc, 0xFFFFFF00);  // members unreadable: fallback names
    // Counting from 1000 keeps every stem the same width, so alphabetical order is also numeric
    // order and c1000 is the first face.
    for (int f = 0; f < 80; ++f) root.write("c" + std::to_string(1000 + f) + ".ttc", ttc);
    const std::vector<fs::path> dirs = {root.path()};
    const auto faces = text::FontLibrary::scan_dirs(dirs);
    ASSERT_EQ(faces.size(), text::kMaxFaces);
    EXPECT_EQ(faces.front().name, "c1000");
}

TEST(FontScan, DirectoryListFollowsEnvironment) {
    const char* old_home = std::getenv("HOME");
    // The value is copied before setenv runs, since changing the variable may invalidate the
    // pointer that getenv returned.
    const std::string saved = old_home ? old_home : "";
    setenv("HOME", "/home/someone", 1);
    setenv("PAGERA_FONTS_DIR", "/opt/extra-fonts", 1);
    const auto dirs = text::font_directories();
    unsetenv("PAGERA_FONTS_DIR");
    if (old_home) setenv("HOME", saved.c_str(), 1);

    // The order is also the precedence, because the first folder to offer a name wins. System
    // folders come first, then those under HOME, then the one beside the executable, and last the
    // folder named by the environment.
    ASSERT_GE(dirs.size(), 11u);
    EXPECT_EQ(dirs[0], "/System/Library/Fonts");
    EXPECT_EQ(dirs[3], "/usr/share/fonts");
    EXPECT_EQ(dirs[7], "/home/someone/Library/Fonts");
    EXPECT_EQ(dirs[8], "/home/someone/.fonts");
    EXPECT_EQ(dirs[9], "/home/someone/.local/share/fonts");
    EXPECT_EQ(dirs.back(), "/opt/extra-fonts");
    EXPECT_EQ(dirs[10].filename(), "fonts");  // beside the executable
}

// The paths name no real files, so the names can come only from the stem. A count of zero still
// gives one face, and a stem that is not valid UTF-8 becomes "font".
TEST(FontScan, TtcFaceNamesFallback) {
    using V = std::vector<std::pair<std::uint32_t, std::string>>;
    EXPECT_EQ(text::ttc_face_names("/x/Foo.ttc", 0), (V{{0, "Foo"}}));
    EXPECT_EQ(text::ttc_face_names("/x/Foo.ttc", 3), (V{{0, "Foo"}, {1, "Foo #1"}, {2, "Foo #2"}}));
    EXPECT_EQ(text::ttc_face_names("/x/\xff\xfe.ttc", 1), (V{{0, "font"}}));
}

// ---- name resolution ------------------------------------------------------------------

TEST(FontFind, FuzzyLookup) {
    // The expected values below are positions in this list, so reordering it or inserting a name
    // changes them. Spaces and punctuation do not count when prefixes are compared: "FooSans-X"
    // reaches "Foo Sans Bold", although the spelled-out strings share only three characters.
    const auto lib = library_of({"Arial", "Arial Bold", "Arial Bold Italic", "Courier New", "Times New Roman",
                                 "Foo Sans Bold", "Foo Sans Italic"});
    struct Case {
        const char* request;
        std::optional<std::size_t> want;
    } cases[] = {
        {"ABCDEF+Arial-BoldMT", 1},    // subset prefix dropped; longest common prefix
        {"Arial", 0},
        {"ArialMT", 0},
        {"Arial-BoldItalicMT", 2},
        {"Arial,Italic", 0},           // equal prefixes and scores: the earliest
        {"FooSans-XItalic", 6},        // equal prefixes: the better style score wins
        {"FooSans-X", 5},
        {"TimesNewRomanPSMT", 4},
        {"Ab", std::nullopt},          // key shorter than 3
        {"XYZ+Ar", std::nullopt},
        {"Ari", std::nullopt},         // only 3 leading characters shared
        {"Cour", 3},
        {"Helvetica", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(lib.find(c.request), c.want) << c.request;
}

// The first call empties whatever earlier tests on this thread recorded, so that the checks below
// see only their own entries.
TEST(FontResolve, RecordsEachSubstitutionOnce) {
    (void)text::take_font_substitutions();
    const auto lib = library_of({"Liberation Sans", "Times New Roman"});
    // A match that differs only in case returns the face's own index, and the fallback is not
    // used.
    EXPECT_EQ(lib.resolve_logged("times new roman", 0), 1u);
    EXPECT_TRUE(text::take_font_substitutions().empty()) << "exact matches are not substitutions";

    // A name no face bears stands for the face found for it, under a name of its own.
    const std::size_t zapfino = lib.resolve_logged("Zapfino", 1);
    EXPECT_EQ(lib.face_of(zapfino), 1u);
    EXPECT_EQ(lib.name(zapfino), "Zapfino");
    EXPECT_EQ(lib.resolve_logged("Zapfino", 1), zapfino);
    // Another spelling with another fallback shows the new fallback's face, yet the list checked
    // below has no entry for "ZAPFINO". A name is recorded once whatever its case.
    EXPECT_EQ(lib.face_of(lib.resolve_logged("ZAPFINO", 0)), 0u);
    EXPECT_EQ(lib.face_of(lib.resolve_logged("Times-Roman", 0)), 1u);
    // The fallback is itself out of range, so there is no face to stand behind the name. The index
    // comes back unchanged and the substitution is recorded with an empty face name.
    EXPECT_EQ(lib.resolve_logged("Missing", 99), 99u);
    using V = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(text::take_font_substitutions(),
              (V{{"Zapfino", "Times New Roman"}, {"Times-Roman", "Times New Roman"}, {"Missing", ""}}));
    EXPECT_TRUE(text::take_font_substitutions().empty());

    // The list is per thread.
    lib.resolve_logged("Other", 0);
    // The other thread takes its own empty list and must leave this thread's entry in place, which
    // the last check confirms.
    std::vector<std::pair<std::string, std::string>> seen_elsewhere;
    std::thread([&] { seen_elsewhere = text::take_font_substitutions(); }).join();
    EXPECT_TRUE(seen_elsewhere.empty());
    EXPECT_EQ(text::take_font_substitutions().size(), 1u);
}

TEST(FontLibrary, EmptyLibrary) {
    const text::FontLibrary lib;
    // Index 0 is returned even though no face bears it, so it is no proof that a face exists. The
    // lookups by index answer it with an empty name, no data or false.
    EXPECT_EQ(lib.default_index(), 0u);
    EXPECT_EQ(lib.name(0), "");
    EXPECT_FALSE(lib.font_data(0));
    EXPECT_FALSE(lib.usable(0));
    EXPECT_FALSE(lib.find("Arial"));
}

// ---- font data and usability ------------------------------------------------------------

TEST(FontLibrary, DefaultIndexSkipsUnusableAndStyledFaces) {
    // Sorted by name these become indices 0 to 4: Aardvark Bold, Helvetica, Light Thing, Plain,
    // Zeta. The default passes over the bold face, the one that draws nothing and the light one,
    // and lands on Plain.
    TempDir root;
    root.write("Aardvark Bold.ttf", basic_font());
    root.write("Helvetica.ttf", empty_letters_font());
    root.write("Light Thing.ttf", basic_font());
    root.write("Plain.ttf", basic_font());
    root.write("Zeta.ttf", basic_font());
    const std::vector<fs::path> dirs = {root.path()};
    text::FontLibrary lib(text::FontLibrary::scan_dirs(dirs));
    ASSERT_EQ(lib.faces().size(), 5u);
    EXPECT_FALSE(lib.usable(1)) << "Helvetica draws nothing";
    EXPECT_TRUE(lib.usable(0));
    EXPECT_EQ(lib.name(lib.default_index()), "Plain");

    // File stems of the installed families count as the family names;
    // an exact name is preferred over a stem of the same family.
    root.write("DejaVuSans.ttf", basic_font());
    root.write("LiberationSans-Regular.ttf", basic_font());
    // Faces are listed when the folders are scanned, so each change on disk needs a new library to
    // be seen.
    text::FontLibrary lib2(text::FontLibrary::scan_dirs(dirs));
    EXPECT_EQ(lib2.name(lib2.default_index()), "LiberationSans-Regular");
    root.write("Liberation Sans.ttf", basic_font());
    text::FontLibrary lib2b(text::FontLibrary::scan_dirs(dirs));
    EXPECT_EQ(lib2b.name(lib2b.default_index()), "Liberation Sans");
    fs::remove(root.path() / "Liberation Sans.ttf");
    fs::remove(root.path() / "LiberationSans-Regular.ttf");
    text::FontLibrary lib2c(text::FontLibrary::scan_dirs(dirs));
    EXPECT_EQ(lib2c.name(lib2c.default_index()), "DejaVuSans");

    TempDir none;
    none.write("Bold Only.ttf", basic_font());
    none.write("Broken.ttf", Bytes{1, 2, 3});
    const std::vector<fs::path> d3 = {none.path()};
    text::FontLibrary lib3(text::FontLibrary::scan_dirs(d3));
    // The only other face is unreadable, so the bold one has to do. Index 0 is the answer when no
    // plain, usable face exists.
    EXPECT_EQ(lib3.default_index(), 0u);
    EXPECT_FALSE(lib3.usable(1));
}

// Three members of one collection, only one of them with bitmap tables, show when a face gets a
// font of its own and when it keeps the file's bytes.
TEST(FontLibrary, FontDataStripsBitmapsAndCaches) {
    TempDir root;
    FontRecipe with_bitmaps;
    with_bitmaps.glyphs = basic_glyphs();
    with_bitmaps.name = "One Bitmapped";
    with_bitmaps.extra = {{"EBDT", Bytes(16, 1)}, {"EBLC", Bytes(16, 2)}};
    FontRecipe zero = with_bitmaps, two = with_bitmaps;
    zero.name = "Zero";
    zero.extra.clear();
    two.name = "Two Plain";
    two.extra.clear();
    root.write("Trio.ttc", build_collection({font_tables(zero), font_tables(with_bitmaps), font_tables(two)}));
    const std::vector<fs::path> dirs = {root.path()};
    text::FontLibrary lib(text::FontLibrary::scan_dirs(dirs));
    // Library order is by name, not by place in the file. Library index 0 is member 1, index 1 is
    // member 2 and index 2 is member 0, and the member numbers checked below follow from that.
    ASSERT_EQ(names_of(lib.faces()), (std::vector<std::string>{"One Bitmapped", "Two Plain", "Zero"}));

    auto stripped = lib.font_data(0);
    ASSERT_TRUE(stripped);
    EXPECT_EQ(stripped->index, 0u) << "the rebuilt font holds that one face";
    auto dir = sfnt::Directory::open(stripped->data(), 0);
    ASSERT_TRUE(dir);
    // The stripped data starts as a single font, no longer as a collection, which is why its face
    // index is 0 and not 1.
    EXPECT_NE(sfnt::tag_at(stripped->data(), 0), sfnt::kCollectionTag);
    EXPECT_FALSE(dir->has(sfnt::tag("EBDT")));
    EXPECT_FALSE(dir->has(sfnt::tag("EBLC")));
    EXPECT_TRUE(dir->has(sfnt::tag("glyf")));
    EXPECT_EQ(text::font_display_name(*stripped), "One Bitmapped");
    auto again = lib.font_data(0);
    ASSERT_TRUE(again);
    // A second request gives the same id and the same bytes, so whatever is remembered under that
    // id stays valid between calls.
    EXPECT_EQ(again->id, stripped->id);
    EXPECT_EQ(again->bytes, stripped->bytes);

    auto member = lib.font_data(1);
    ASSERT_TRUE(member);
    EXPECT_EQ(member->index, 2u) << "no bitmaps: the file's bytes with the member's own index";
    EXPECT_EQ(sfnt::tag_at(member->data(), 0), sfnt::kCollectionTag);
    EXPECT_EQ(text::font_display_name(*member), "Two Plain");
    EXPECT_NE(member->id, stripped->id);
    auto member0 = lib.font_data(2);
    ASSERT_TRUE(member0);
    EXPECT_EQ(member0->index, 0u);
    EXPECT_EQ(member0->bytes, member->bytes) << "members of one collection share its bytes";
    // Sharing bytes does not mean sharing an id: each face the library hands out has its own.
    EXPECT_NE(member0->id, member->id);
    EXPECT_TRUE(lib.usable(0));
    EXPECT_TRUE(lib.usable(1));
    EXPECT_FALSE(lib.font_data(3));
}

TEST(FontLibrary, UnreadableFileIsRetried) {
    TempDir root;
    const fs::path p = root.write("Later.ttf", basic_font());
    const std::vector<fs::path> dirs = {root.path()};
    text::FontLibrary lib(text::FontLibrary::scan_dirs(dirs));
    // The file goes after the scan, so the face is still listed and only the reading of its data
    // can fail.
    fs::remove(p);
    EXPECT_FALSE(lib.font_data(0));
    root.write("Later.ttf", basic_font());
    EXPECT_TRUE(lib.font_data(0)) << "a failed read is not cached";
}

// ---- faces -------------------------------------------------------------------------

TEST(FontFaces, DisplayNameAndCoverage) {
    const auto named = text::FontData::from_bytes(basic_font("  Test Sans "), 0);
    EXPECT_EQ(text::font_display_name(named), "Test Sans");
    EXPECT_EQ(text::font_display_name(text::FontData::from_bytes(basic_font(), 0)), std::nullopt);
    EXPECT_EQ(text::font_display_name(text::FontData::from_bytes(Bytes{0, 1, 2}, 0)), std::nullopt);

    FontRecipe s;
    s.glyphs = basic_glyphs();
    // The two control characters are mapped and have outlines, yet they must not show up in the
    // coverage.
    s.glyphs.push_back({0x01, 500, false});
    s.glyphs.push_back({0x85, 500, false});
    s.glyphs.push_back({0x4E2D, 500, false});
    const auto fd = text::FontData::from_bytes(build_font(s), 0);
    // Characters come in code point order, not glyph order: V is glyph 2 and B is glyph 4, but B
    // is listed first. The limit counts characters, so 2 gives the space and A.
    EXPECT_EQ(text::font_char_coverage(fd, 2000), " ABV\u4e2d");
    EXPECT_EQ(text::font_char_coverage(fd, 2), " A");
    EXPECT_EQ(text::font_char_coverage(text::FontData::from_bytes(Bytes{}, 0), 10), "");
}

TEST(FontFaces, GlyphOutlineOfFixture) {
    const auto fd = text::FontData::from_bytes(basic_font(), 0);
    auto path = text::glyph_outline(fd, 1, 20.0f);
    ASSERT_TRUE(path);
    // The square (50,0)–(450,700) in 1000 units at 20 pt, y up, not flipped.
    ASSERT_FALSE(path->empty());
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& el : path->elements())
        for (int i = 0; i < el.point_count(); ++i) {
            x0 = std::min(x0, el.p[i].x), x1 = std::max(x1, el.p[i].x);
            y0 = std::min(y0, el.p[i].y), y1 = std::max(y1, el.p[i].y);
        }
    // At 20 pt one of the 1000 units is 0.02 pt, so x runs from 50 * 0.02 = 1 to 450 * 0.02 = 9,
    // and the top is 700 * 0.02 = 14.
    EXPECT_DOUBLE_EQ(x0, 1.0);
    EXPECT_DOUBLE_EQ(x1, 9.0);
    EXPECT_DOUBLE_EQ(y0, 0.0);
    EXPECT_DOUBLE_EQ(y1, 14.0);
    EXPECT_EQ(path->elements().front().kind, geom::ElKind::MoveTo);
    EXPECT_EQ(path->elements().back().kind, geom::ElKind::ClosePath);

    // Glyph 3 is the space. It exists but draws nothing, so the result is an empty path, while a
    // glyph number the font does not have gives no path at all.
    auto space = text::glyph_outline(fd, 3, 20.0f);
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->empty());
    EXPECT_FALSE(text::glyph_outline(fd, 99, 20.0f)) << "no such glyph";
    EXPECT_FALSE(text::glyph_outline(text::FontData::from_bytes(Bytes{1, 2, 3, 4}, 0), 1, 20.0f));
}

TEST(FontFaces, GlyphOutlineOfDejaVu) {
    const fs::path p = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream f(p, std::ios::binary);
    if (!f) GTEST_SKIP() << "DejaVu Sans is not installed";
    Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto fd = text::FontData::from_bytes(std::move(bytes), 0);
    // The glyph number depends on the font file, so it is taken from a shaped run rather than
    // written down here.
    const auto run = text::layout(fd, "H", 10);
    ASSERT_EQ(run.glyphs.size(), 1u);
    const auto at_em = text::glyph_outline(fd, run.glyphs[0].id, 2048.0f);  // one unit per unit
    const auto at_20 = text::glyph_outline(fd, run.glyphs[0].id, 20.0f);
    ASSERT_TRUE(at_em && at_20);
    ASSERT_EQ(at_em->size(), at_20->size());
    double ymin = 1e9, ymax = -1e9;
    for (std::size_t i = 0; i < at_em->size(); ++i) {
        const auto& a = at_em->elements()[i];
        const auto& b = at_20->elements()[i];
        ASSERT_EQ(a.kind, b.kind);
        for (int k = 0; k < a.point_count(); ++k) {
            // Both paths come from the same units, so they differ only by the factor 20 / 2048.
            // The tight tolerance would catch coordinates rounded on the way.
            EXPECT_NEAR(b.p[k].x, a.p[k].x * 20.0 / 2048.0, 1e-9);
            EXPECT_NEAR(b.p[k].y, a.p[k].y * 20.0 / 2048.0, 1e-9);
            ymin = std::min(ymin, a.p[k].y), ymax = std::max(ymax, a.p[k].y);
        }
    }
    // DejaVu Sans "H" sits on the baseline and reaches the cap height, 1493 units.
    EXPECT_EQ(ymin, 0.0);
    EXPECT_EQ(ymax, 1493.0);
}

// ---- glyph runs ----------------------------------------------------------------------

namespace {

// Sets kerning for the current thread and puts the old setting back when the scope ends, also when
// a failed assertion leaves the test early. Without that, one test's setting would change the
// advances that the next one expects.
struct KerningOn {
    explicit KerningOn(bool on) : saved(text::KERNING) { text::KERNING = on; }
    ~KerningOn() { text::KERNING = saved; }
    bool saved;
};

}  // namespace

TEST(GlyphRun, AdvancesPositionsAndMetrics) {
    KerningOn off(false);
    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.cap_height = 700;
    const auto fd = text::FontData::from_bytes(build_font(s), 0);

    const auto run = text::layout(fd, "AV B", 20.0f);
    ASSERT_EQ(run.glyphs.size(), 4u);
    // A, V and B advance 500 units, 10 pt at this size, and the space 250 units, 5 pt. The
    // positions are thus 0, 10, 20 and 25, and the last B brings the advance to 35.
    const std::vector<text::Glyph> want = {{1, 0, 0}, {2, 10, 0}, {3, 20, 0}, {4, 25, 0}};
    EXPECT_EQ(run.glyphs, want);
    EXPECT_FLOAT_EQ(run.advance, 35.0f);
    EXPECT_FLOAT_EQ(run.ascent, 16.0f);
    EXPECT_FLOAT_EQ(run.descent, 4.0f);
    EXPECT_FLOAT_EQ(run.cap_height, 14.0f);

    // An unmapped character is glyph 0 with glyph 0's own advance (600 units).
    const auto unmapped = text::layout(fd, "A\u00dfA", 20.0f);
    ASSERT_EQ(unmapped.glyphs.size(), 3u);
    EXPECT_EQ(unmapped.glyphs[1].id, 0u);
    // The first A takes 10 pt and glyph 0 takes 600 units, 12 pt, so the last A starts at 22.
    EXPECT_FLOAT_EQ(unmapped.glyphs[2].x, 22.0f);

    const auto empty = text::layout(fd, "", 20.0f);
    // An empty text has no glyphs and no advance, but it still reports the font's metrics, so an
    // empty line can have a height.
    EXPECT_TRUE(empty.glyphs.empty());
    EXPECT_EQ(empty.advance, 0.0f);
    EXPECT_FLOAT_EQ(empty.ascent, 16.0f);
}

TEST(GlyphRun, ZeroAdvanceFallbacks) {
    KerningOn off(false);
    FontRecipe s;
    // .notdef and the space have no advance; 'x' is mapped with a zero advance.
    s.glyphs = {{0, 0, false}, {'A', 400, false}, {'B', 600, false}, {' ', 0, true}, {'x', 0, false},
                {'-', 900, false}};
    // The average leaves out 'x', a letter with a zero advance, and '-', which is neither letter
    // nor digit.
    const auto fd = text::FontData::from_bytes(build_font(s), 0);
    // Average advance over letters and digits: (400 + 600) / 2 = 500 units = 10 pt at 20 pt.
    const auto run = text::layout(fd, " \u00dfxA", 20.0f);
    ASSERT_EQ(run.glyphs.size(), 4u);
    EXPECT_FLOAT_EQ(run.glyphs[1].x, 5.0f) << "space: half the average";
    EXPECT_FLOAT_EQ(run.glyphs[2].x, 15.0f) << "glyph 0: the average";
    EXPECT_FLOAT_EQ(run.glyphs[3].x, 15.0f) << "mapped zero advance stays 0";
    // The steps are 5 for the space, 10 for glyph 0, 0 for 'x' and 8 for A (400 units), 23 in all.
    EXPECT_FLOAT_EQ(run.advance, 23.0f);

    // No alphanumeric glyph with an advance: the average is half the size.
    FontRecipe t;
    t.glyphs = {{0, 0, false}, {'-', 900, false}, {' ', 0, true}};
    const auto fd2 = text::FontData::from_bytes(build_font(t), 0);
    // Q is unmapped and takes the average, here 20 / 2 = 10 pt. The space takes half of that,
    // which makes 15.
    const auto run2 = text::layout(fd2, "Q ", 20.0f);
    EXPECT_FLOAT_EQ(run2.glyphs[1].x, 10.0f);
    EXPECT_FLOAT_EQ(run2.advance, 15.0f);
}

// The line breaker shapes every run into one buffer: what a longer run left
// there must not show through in a shorter one, nor in a face that cannot be read.
TEST(GlyphRun, ReusedBufferHoldsOnlyTheLatestRun) {
    KerningOn off(false);
    FontRecipe s;
    s.glyphs = basic_glyphs();
    const auto fd = text::FontData::from_bytes(build_font(s), 0);
    text::ShapedRun buffer;
    text::layout_into(fd, "AV BAV BAV B", 20.0f, buffer);
    ASSERT_EQ(buffer.glyphs.size(), 12u);

    // Both the text and the size are smaller than before, so leftover glyphs or an advance added
    // to the old one would show.
    text::layout_into(fd, "B A", 10.0f, buffer);
    const auto fresh = text::layout(fd, "B A", 10.0f);
    EXPECT_EQ(buffer.glyphs, fresh.glyphs);
    EXPECT_EQ(buffer.advance, fresh.advance);
    EXPECT_EQ(buffer.ascent, fresh.ascent);
    EXPECT_EQ(buffer.descent, fresh.descent);
    EXPECT_EQ(buffer.cap_height, fresh.cap_height);

    text::layout_into(text::FontData::from_bytes(Bytes{'j', 'u', 'n', 'k'}, 0), "Hello", 20.0f, buffer);
    EXPECT_TRUE(buffer.glyphs.empty());
    EXPECT_EQ(buffer.advance, 0.0f);
    EXPECT_EQ(buffer.ascent, 20.0f);
}

// One glyph per character as the rest of the program counts characters, also
// in malformed bytes: the line breaker leaves a run out when the counts differ.
TEST(GlyphRun, OneGlyphPerCharacterOfMalformedText) {
    FontRecipe s;
    s.glyphs = basic_glyphs();
    const auto fd = text::FontData::from_bytes(build_font(s), 0);
    // Some literals are split because a hex escape takes in every hex digit that follows it.
    // Written as one piece, "\x80b" would be a single escape that swallows the letter.
    for (const std::string_view t : {"a\xE0\x80\x80" "b", "\xED\xA0\x80" "A", "A\xF0\x80\x80\x80", "\xC3", "B\xFF\xFE"})
        EXPECT_EQ(text::layout(fd, t, 10.0f).glyphs.size(), utf8::len(t)) << t;
}

TEST(GlyphRun, UnreadableFaceAndMissingCapHeight) {
    const auto bad = text::layout(text::FontData::from_bytes(Bytes{'j', 'u', 'n', 'k', 0, 0}, 0), "Hello", 20.0f);
    EXPECT_TRUE(bad.glyphs.empty());
    EXPECT_EQ(bad.advance, 0.0f);
    EXPECT_EQ(bad.ascent, 20.0f);
    EXPECT_EQ(bad.descent, 0.0f);
    // With no metrics to read, the ascent is the size itself and the cap height is 0.7 of it: 0.7
    // * 20 = 14.
    EXPECT_FLOAT_EQ(bad.cap_height, 14.0f);
    const auto none = text::layout(text::FontData{}, "Hi", 20.0f);
    EXPECT_TRUE(none.glyphs.empty());

    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.ascender = 900;
    const auto run = text::layout(text::FontData::from_bytes(build_font(s), 0), "A", 10.0f);
    EXPECT_FLOAT_EQ(run.ascent, 9.0f);
    // The font gives no cap height, so it is taken from the ascent and not from the size: 0.7 * 9
    // = 6.3, where the size would have given 7.
    EXPECT_FLOAT_EQ(run.cap_height, 6.3f);
}

TEST(GlyphRun, PairKerningOnlyWhenOn) {
    FontRecipe s;
    s.glyphs = basic_glyphs();
    // One pair is kerned: glyph 1 followed by glyph 2, A then V, moves closer by 80 units. The
    // "kern" feature points at lookup 0, which holds the pair.
    s.extra = {{"GPOS", gpos({{2, {pairpos1({{1, 2, -80}})}}}, {{"kern", {0}}})}};
    const auto fd = text::FontData::from_bytes(build_font(s), 0);

    // The same font handle is shaped with kerning off and then on, so nothing kept from the first
    // run may fix the setting.
    for (bool on : {false, true}) {
        KerningOn k(on);
        const auto run = text::layout(fd, "AVA", 20.0f);
        ASSERT_EQ(run.glyphs.size(), 3u);
        EXPECT_EQ(run.glyphs[0].x, 0.0f);
        // 80 units at 20 pt are 1.6 pt, so V starts at 10 - 1.6 = 8.4. V followed by A is not a
        // listed pair, so the second A stands a full 10 pt further on, at 18.4.
        EXPECT_FLOAT_EQ(run.glyphs[1].x, on ? 8.4f : 10.0f);
        EXPECT_FLOAT_EQ(run.glyphs[2].x, on ? 18.4f : 20.0f);
        EXPECT_FLOAT_EQ(run.advance, on ? 28.4f : 30.0f);
    }
}

TEST(GlyphRun, RealFontKerningNarrowsAV) {
    std::ifstream f("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    if (!f) GTEST_SKIP() << "DejaVu Sans is not installed";
    Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto fd = text::FontData::from_bytes(std::move(bytes), 0);
    float plain = 0, kerned = 0;
    {
        KerningOn k(false);
        plain = text::layout(fd, "AV", 12.0f).advance;
    }
    {
        KerningOn k(true);
        kerned = text::layout(fd, "AV", 12.0f).advance;
    }
    EXPECT_LT(kerned, plain);
}

TEST(GlyphRun, HostileBytesNeverCrash) {
    KerningOn on(true);
    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.cap_height = 700;
    s.extra = {{"GPOS", gpos({{2, {pairpos1({{1, 2, -80}})}}}, {{"kern", {0}}})}};
    const Bytes whole = build_font(s);
    // The fixed seed makes every run of the test damage the same bytes, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        Bytes b = whole;
        // Odd rounds also cut the font short, possibly to nothing. That is why the loop below
        // checks for empty bytes before taking a remainder by the size.
        if (round % 2) b.resize(rng() % b.size());
        for (int k = 0; k < 8 && !b.empty(); ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
        const auto fd = text::FontData::from_bytes(std::move(b), 0);
        const auto run = text::layout(fd, "AV B\u00df", 20.0f);
        // The text has five characters. A damaged font either cannot be read and gives no glyphs,
        // or gives one for each character, never part of the run.
        EXPECT_TRUE(run.glyphs.empty() || run.glyphs.size() == 5u);
        (void)text::glyph_outline(fd, 1, 12.0f);
        (void)text::font_display_name(fd);
    }
}

// The library and the caches are shared with the PDF importer's worker threads.
TEST(FontLibrary, SharedBetweenThreads) {
    TempDir root;
    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.extra = {{"GPOS", gpos({{2, {pairpos1({{1, 2, -80}})}}}, {{"kern", {0}}})}};
    for (int i = 0; i < 6; ++i) root.write("Face" + std::to_string(i) + ".ttf", build_font(s));
    const std::vector<fs::path> dirs = {root.path()};
    const text::FontLibrary lib(text::FontLibrary::scan_dirs(dirs));
    std::vector<std::thread> workers;
    // Each worker writes only its own slot and the vector is not resized afterwards, so no lock is
    // needed. The slots are read after every worker has been joined.
    std::vector<float> advances(8, 0.0f);
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            // The setting belongs to the thread, so each worker turns kerning on for itself.
            // Setting it in the test body would not reach the workers.
            text::KERNING = true;
            for (int round = 0; round < 20; ++round) {
                // Workers start on different faces and move through all six. Some requests
                // therefore race to load a face, while later rounds find it already loaded.
                const std::size_t i = static_cast<std::size_t>((t + round) % 6);
                auto fd = lib.font_data(i);
                // A worker that gets no usable font leaves its last stored advance, or 0 if it had
                // none. At 0 the check after the join fails.
                if (!fd || !lib.usable(i)) return;
                advances[t] = text::layout(*fd, "AVAV", 20.0f).advance;
            }
        });
    for (auto& w : workers) w.join();
    // Four letters of 10 pt make 40, and the two A V pairs take off 1.6 each, which leaves 36.8.
    // The V A in the middle is not kerned.
    for (float a : advances) EXPECT_FLOAT_EQ(a, 40.0f - 1.6f * 2);
    // One handle per face survives in the cache, whatever the races.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(lib.font_data(i)->id, lib.font_data(i)->id);
}

// Real fonts nobody here wrote: TrueType and CFF outlines, names, kerning.
TEST(FontCorpus, EveryFaceIsUsableNamedAndDrawn) {
    const fs::path dir = fs::path(PAGERA_CORPUS_DIR) / "fonts";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus";
    const std::vector<fs::path> dirs = {dir};
    const text::FontLibrary lib(text::FontLibrary::scan_dirs(dirs));
    if (lib.faces().empty()) GTEST_SKIP() << "no fonts in the corpus";
    for (std::size_t i = 0; i < lib.faces().size(); ++i) {
        SCOPED_TRACE(lib.name(i));
        EXPECT_TRUE(lib.usable(i));
        const auto fd = lib.font_data(i);
        ASSERT_TRUE(fd);
        const auto name = text::font_display_name(*fd);
        ASSERT_TRUE(name);
        EXPECT_FALSE(name->empty());
        const auto run = text::layout(*fd, "Hg", 50.0f);
        ASSERT_EQ(run.glyphs.size(), 2u);
        EXPECT_NE(run.glyphs[0].id, 0u);
        EXPECT_GT(run.glyphs[1].x, 0.0f);
        // These relations hold for any sensible text font, so nothing here is tied to one file.
        // The descent is reported as a positive distance below the baseline.
        EXPECT_GT(run.ascent, run.cap_height);
        EXPECT_GT(run.cap_height, 0.0f);
        EXPECT_GT(run.descent, 0.0f);
        const auto h = text::glyph_outline(*fd, run.glyphs[0].id, 50.0f);
        ASSERT_TRUE(h);
        EXPECT_FALSE(h->empty());
        // Coverage starts at the space, U+0020, so a face that maps ASCII gives the space, the
        // exclamation mark and the quotation mark first.
        EXPECT_EQ(text::font_char_coverage(*fd, 3), " !\"");
    }
}

// ---- glyph tables ----------------------------------------------------------------------

namespace {

// Every number of a run as bits, so that a comparison also tells -0 from 0 and sees NaN.
std::vector<std::uint32_t> bits_of(const text::ShapedRun& r) {
    std::vector<std::uint32_t> out;
    for (const text::Glyph& g : r.glyphs) {
        out.push_back(g.id);
        out.push_back(std::bit_cast<std::uint32_t>(g.x));
        out.push_back(std::bit_cast<std::uint32_t>(g.y));
    }
    // Each glyph adds three numbers and the run four more, so two glyphs give ten. Runs with
    // different glyph counts differ in length and can never compare equal.
    for (float v : {r.advance, r.ascent, r.descent, r.cap_height}) out.push_back(std::bit_cast<std::uint32_t>(v));
    return out;
}

// Supplies the expected answer for the table tests by calling the direct shaping routine with a
// fresh run. It follows the calling thread's kerning setting, so both sides of a comparison must
// run on the same thread.
text::ShapedRun direct(const text::FontData& fd, std::string_view t, float size) {
    text::ShapedRun r;
    text::detail::layout_direct(fd, t, size, r);
    return r;
}

// Faces that take every branch of shaping: plain advances, zero advances with
// their fallbacks (glyph 0 and white space, in and beyond Latin-1), pair and
// class kerning, a face with no letters to average, and one that cannot be read.
std::vector<text::FontData> shaping_faces() {
    // Tests pick some of these by position: 0 is the plain face, 1 the one with zero advances and
    // 4 the second collection member. New faces belong after those, and the total varies with what
    // the machine has installed.
    std::vector<text::FontData> out;
    FontRecipe plain;
    plain.glyphs = basic_glyphs();
    plain.cap_height = 700;
    plain.glyphs.push_back({U'\u00e9', 520, false});
    plain.glyphs.push_back({U'\u0416', 730, false});
    plain.glyphs.push_back({U'\u4e2d', 1000, false});
    plain.glyphs.push_back({U'\U0001F600', 1200, false});
    plain.glyphs.push_back({U'\uFFFD', 800, false});
    // The pairs cover both signs and a space: A V closes by 80, V A by 37, and a space before A
    // opens by 11.
    plain.extra = {{"GPOS", gpos({{2, {pairpos1({{1, 2, -80}, {2, 1, -37}, {3, 1, 11}})}}}, {{"kern", {0}}})}};
    out.push_back(text::FontData::from_bytes(build_font(plain), 0));

    FontRecipe zero;
    zero.upem = 2048;
    zero.glyphs = {{0, 0, false},           {'A', 400, false},         {'B', 600, false},
                   {' ', 0, true},          {'x', 0, false},           {U'\u00a0', 0, true},
                   {U'\u00e9', 0, false},   {U'\u2003', 0, true},      {U'\u3000', 0, true},
                   {U'\u0416', 333, false}, {'\t', 0, true}};
    // The nine values are a 3 by 3 grid, with a row for the first glyph's class and a column for
    // the second's. A is class 1 on both sides, so A A takes entry 1 * 3 + 1, which is -120. A
    // before x takes 35 and B before A takes 7.
    zero.extra = {{"GPOS", gpos({{2, {pairpos2({1, 2}, {{1, 1}, {2, 2}}, {{1, 1}, {4, 2}}, 3, 3,
                                                {0, 0, 0, 0, -120, 35, 0, 7, 0})}}},
                                {{"kern", {0}}})}};
    out.push_back(text::FontData::from_bytes(build_font(zero), 0));

    FontRecipe no_letters;
    no_letters.glyphs = {{0, 0, false}, {'-', 900, false}, {' ', 0, true}};
    out.push_back(text::FontData::from_bytes(build_font(no_letters), 0));

    // Two members of one collection: one handle, one id, two face indices.
    FontRecipe wide = plain;
    for (auto& g : wide.glyphs) g.advance = static_cast<std::uint16_t>(g.advance + 111);
    const auto first = text::FontData::from_bytes(build_collection({font_tables(plain), font_tables(wide)}), 0);
    // Copying keeps the id, so the two differ only in face index. Tables kept by id alone would
    // give the second member the first one's advances: 5 pt instead of 6.11 for B at size 10.
    text::FontData second = first;
    second.index = 1;
    out.push_back(first);
    out.push_back(second);

    out.push_back(text::FontData::from_bytes(Bytes{'j', 'u', 'n', 'k'}, 0));
    out.push_back(text::FontData{});

    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"}) {
        std::ifstream in(f, std::ios::binary);
        if (in) out.push_back(text::FontData::from_bytes(
                    Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 0));
    }
    const fs::path corpus = fs::path(PAGERA_CORPUS_DIR) / "fonts";
    // With an error code, a missing corpus folder gives an empty loop instead of an exception, and
    // the built faces are still tested.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(corpus, ec)) {
        const auto ext = e.path().extension();
        if (ext != ".ttf" && ext != ".otf") continue;
        std::ifstream in(e.path(), std::ios::binary);
        out.push_back(text::FontData::from_bytes(
            Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), 0));
    }
    return out;
}

const std::string_view kShapingTexts[] = {
    "",
    "AV B",
    "AVAVA BAV VA, AB. The quick brown fox jumps over the lazy dog 0123456789",
    "caf\u00e9 \u00df\u00a0na\u00efve \u00ab\u00bb \u00bfqu\u00e9? \u00ff\u00e0\u00b2\u00ad",
    "\t\n\r\x0b\x0c\x7f\xc2\x80\xc2\x85\xc2\x9f",
    "\u0416\u0438\u0437\u043d\u044c \u03b1\u03b2\u03b3 \u4e2d\u6587 \U0001F600\u2003\u3000\u2028\u200b\u2014",
    "a\xE0\x80\x80" "b\xFF\xFE\xED\xA0\x80" "A\xF0\x80\x80\x80\xC3",
    "\uFFFD\uFFFDAV\U0010FFFF\u00e9\u00e9\u00e9",
};

}  // namespace

// Shaping through the glyph tables gives the same glyphs and the same bits as
// asking the font reader for every character, over every face, text, size
// and kerning setting, with one buffer reused from run to run as the line
// breaker reuses it.
TEST(GlyphTable, ShapesAsTheFontReaderDoes) {
    const auto faces = shaping_faces();
    // Zero, negative zero, a subnormal, infinity and NaN are here because results are compared as
    // bits. Rearranging the arithmetic on one of the two paths could pass at ordinary sizes and
    // show at these.
    const float sizes[] = {12.0f, 0.0f, -0.0f, -4.0f, 1e-40f, 0.25f, 7.0f, 11.0f, 12.5f, 1000.0f,
                           std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    // Never cleared between runs, so it goes from long texts to empty ones and from readable faces
    // to unreadable ones.
    text::ShapedRun reused;
    std::size_t glyphs = 0;
    for (bool kerning : {false, true}) {
        KerningOn k(kerning);
        for (std::size_t f = 0; f < faces.size(); ++f)
            for (float size : sizes)
                for (std::string_view t : kShapingTexts) {
                    SCOPED_TRACE(testing::Message() << "kerning " << kerning << " face " << f << " size "
                                                    << size << " text " << testing::PrintToString(std::string(t)));
                    const text::ShapedRun want = direct(faces[f], t, size);
                    text::layout_into(faces[f], t, size, reused);
                    ASSERT_EQ(bits_of(reused), bits_of(want));
                    ASSERT_EQ(bits_of(text::layout(faces[f], t, size)), bits_of(want));
                    glyphs += want.glyphs.size();
                }
    }
    EXPECT_GT(glyphs, 1000u);  // the readable faces shaped the texts
    // Kerning and the fallbacks really are in play: the fixtures move glyphs.
    KerningOn on(true);
    // Without kerning the two letters would advance exactly 20 pt. The pair brings it to 18.4.
    EXPECT_NE(text::layout(faces[0], "AV", 20.0f).advance, 20.0f);
    // The letters that count are A, B and U+0416, so a letter beyond Latin-1 takes part in the
    // average, while 'x' and U+00E9 are left out for their zero advance. At 20 pt this is 1333 / 3
    // * 20 / 2048, about 4.34.
    const float average = float((400 + 600 + 333) / 3.0 * 20 / 2048);
    const auto fallbacks = text::layout(faces[1], " xQ", 20.0f);
    // The space moves the pen by half the average and 'x' by nothing, so Q starts at half the
    // average. Q is unmapped and then adds a full average.
    EXPECT_FLOAT_EQ(fallbacks.glyphs[2].x, average / 2);
    EXPECT_FLOAT_EQ(fallbacks.advance, average / 2 + average);
    EXPECT_FLOAT_EQ(text::layout(faces[4], "B", 10.0f).advance, 6.11f) << "the collection's second member";
}

// Past the bounds of the tables, with more faces than a thread keeps and more
// characters beyond Latin-1 than a table keeps, shaping reads the font again
// and gives the same results.
TEST(GlyphTable, BoundsKeepResults) {
    KerningOn off(false);
    FontRecipe many;
    for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c)
        many.glyphs.push_back({c, static_cast<std::uint16_t>(300 + c % 700), false});
    const auto wide = text::FontData::from_bytes(build_font(many), 0);
    std::string all;
    // The text starts 100 characters before the mapped range and ends 100 after it, 3200 in all,
    // so unmapped characters also take up room in the tables.
    for (char32_t c = 0x4E00 - 100; c < 0x4E00 + 3100; ++c) utf8::append(all, c);
    // The first round starts with nothing remembered for this face. The second meets whatever the
    // first one left behind.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(bits_of(text::layout(wide, all, 9.0f)), bits_of(direct(wide, all, 9.0f)));
        // U+5A00 is 3072 places after U+4E00 and so past the 3000 mapped characters. The short
        // text therefore sets a missing character between two that are mapped.
        ASSERT_EQ(bits_of(text::layout(wide, "\u4e00\u5a00\u4e01", 9.0f)),
                  bits_of(direct(wide, "\u4e00\u5a00\u4e01", 9.0f)));
    }
    EXPECT_NE(text::layout(wide, "\u5000", 10.0f).glyphs[0].id, 0u);

    // More kerning pairs than a face remembers: every ordered pair of 69 characters.
    const std::string_view letters = "AVTWYLPFKRXaeovwyrkxfjt.,-:;'\"0123456789BCDEGHIJMNOQSUZbcdghilmnpqsuz";
    std::string pairs;
    // All ordered pairs make 69 * 69 = 4761 two-letter groups in one text. The letter ending one
    // group also meets the letter that starts the next.
    for (char a : letters)
        for (char b : letters) {
            pairs += a;
            pairs += b;
        }
    KerningOn on(true);
    for (const text::FontData& f : shaping_faces())
        for (int round = 0; round < 2; ++round)
            ASSERT_EQ(bits_of(text::layout(f, pairs, 11.0f)), bits_of(direct(f, pairs, 11.0f)));
    // The advances checked below are unkerned, but the guard above is still in scope. At the end
    // the guards unwind in reverse: the inner one puts back false and the outer one the setting
    // from before the test.
    text::KERNING = false;

    // Faces of different advances taken in turn, more than a thread's tables hold.
    std::vector<text::FontData> faces;
    for (std::uint16_t i = 0; i < 100; ++i) {
        FontRecipe s;
        s.glyphs = {{0, 600, false}, {'A', static_cast<std::uint16_t>(400 + i), false}, {' ', 250, true}};
        faces.push_back(text::FontData::from_bytes(build_font(s), 0));
    }
    // The stride grows with the round, from every face to every second and then every third, so
    // faces return at different distances from their last use.
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < faces.size(); i += round + 1) {
            const auto got = text::layout(faces[i], "A A", 10.0f);
            ASSERT_EQ(bits_of(got), bits_of(direct(faces[i], "A A", 10.0f)));
            // Each face has its own advance for A, so a table mixed up between faces shows in the
            // total. For i = 7 it is 2 * 4.07 + 2.5 = 10.64.
            ASSERT_FLOAT_EQ(got.advance, 2 * (400 + i) / 100.0f + 2.5f);
        }
}

// Each thread keeps its own tables: worker threads shaping the same faces at
// once, kerning on some and off on others, all get the font reader's answers.
TEST(GlyphTable, ThreadsShapeAlike) {
    const auto faces = shaping_faces();
    // Workers only count, and the main thread checks the totals after joining them.
    std::atomic<int> mismatches{0}, runs{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 6; ++t)
        workers.emplace_back([&, t] {
            text::KERNING = t % 2 == 0;
            text::ShapedRun buffer;
            for (int round = 0; round < 30; ++round)
                for (std::size_t f = 0; f < faces.size(); ++f)
                    for (std::string_view s : kShapingTexts) {
                        // Sizes run from 5 to 11 and shift with thread and round, so different
                        // threads shape the same face at different sizes at the same time.
                        const float size = float(5 + (t + round) % 7);
                        text::layout_into(faces[f], s, size, buffer);
                        if (bits_of(buffer) != bits_of(direct(faces[f], s, size))) ++mismatches;
                        ++runs;
                    }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Shows that no worker stopped early, which a mismatch count of zero alone would not. With
    // only the seven built faces and the eight texts it comes to 6 * 30 * 7 * 8 = 10080.
    EXPECT_EQ(runs.load(), int(6 * 30 * faces.size() * std::size(kShapingTexts)));
}
