// The font lists: the picker order over a library made in the test, and the preview rows with a
// stand-in rasteriser and texture sink: the render budget of a pass, the cache by face and
// theme, faces whose preview fails, and the cap on kept textures.
#include "ui/styles/font_picker.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <map>
#include <set>

#include "font_builder.h"
#include "render/image_io.h"
#include "render/raster.h"
#include "temp_dir.h"
#include "text/text.h"
#include "ui/headless_ui.h"
#include "ui/shell/theme.h"
#include "ui/ui_probe.h"

namespace {

using ui_test::HeadlessUi;

// A library of named faces: usable ones share one small font file, the others name a file that
// is not there.
struct Library {
    test_files::TempDir dir;
    text::FontLibrary lib;

    struct Face {
        std::string name;
        bool usable = true;
    };
    explicit Library(const std::vector<Face>& faces) : lib(make(dir, faces)) {}
    static text::FontLibrary make(const test_files::TempDir& dir, const std::vector<Face>& faces) {
        fontfix::FontRecipe font;
        font.glyphs = fontfix::basic_glyphs();
        const auto file = dir.write("face.ttf", fontfix::build_font(font));
        std::vector<text::FontFace> list;
        for (const Face& f : faces) list.push_back({f.name, f.usable ? file : dir.path() / "missing.ttf", 0});
        return text::FontLibrary(std::move(list));
    }
    static std::vector<Face> named(std::size_t n) {
        std::vector<Face> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back({"Face " + std::to_string(1000 + i)});
        return out;
    }
};

std::vector<std::string> names(const text::FontLibrary& lib, const std::vector<std::size_t>& order) {
    std::vector<std::string> out;
    for (std::size_t i : order) out.push_back(lib.name(i));
    return out;
}

TEST(FontOrder, CommonFamiliesThenTheRestByNameThenTheDocumentFonts) {
    struct Case {
        const char* what;
        std::vector<Library::Face> faces;
        std::vector<std::string> doc_fonts;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"a lower-case arial is Arial; Arial Bold is not",
         {{"Zed"}, {"Arial Bold"}, {"arial"}, {"Helvetica"}},
         {},
         {"arial", "Helvetica", "Arial Bold", "Zed"}},
        {"table order, not library order", {{"Times"}, {"Times New Roman"}}, {}, {"Times New Roman", "Times"}},
        {"absent families leave no gap", {{"Verdana"}, {"Aaa"}, {"Georgia"}}, {}, {"Georgia", "Verdana", "Aaa"}},
        {"bytes of the lower-cased names", {{"zapf"}, {"Avenir"}, {"émigré"}}, {}, {"Avenir", "zapf", "émigré"}},
        {"full case mapping beyond ASCII", {{"Ésprit"}, {"éa"}}, {}, {"éa", "Ésprit"}},
        {"unusable faces are never listed, nor taken for a family",
         {{"Arial", false}, {"Arial"}, {"Zed", false}, {"Arial"}},
         {},
         {"Arial", "Arial"}},
        {"the document fonts keep what they name, by ASCII case",
         {{"Georgia"}, {"Arial"}, {"Helvetica"}, {"Menlo Bold"}},
         {"GEORGIA", "Menlo"},
         {"Georgia"}},
        {"a document font list naming nothing usable", {{"Arial"}}, {"Menlo"}, {}},
        {"an empty library", {}, {}, {}},
    };
    for (const Case& c : cases) {
        Library l(c.faces);
        HeadlessUi ui;
        ui.memory().set(ui::mem::kDocFonts, c.doc_fonts);
        EXPECT_EQ(names(l.lib, ui::font_order(ui.memory(), l.lib)), c.order) << c.what;
    }
}

TEST(FontOrder, KeptUntilTheDocumentFontsChange) {
    Library l({{"Georgia"}, {"Zed"}, {"Arial"}});
    HeadlessUi ui;
    const std::vector<std::size_t>& first = ui::font_order(ui.memory(), l.lib);
    const std::vector<std::size_t> all = first;
    EXPECT_EQ(&ui::font_order(ui.memory(), l.lib), &first);
    ui.memory().set(ui::mem::kDocFonts, std::vector<std::string>{"zed"});
    EXPECT_EQ(names(l.lib, ui::font_order(ui.memory(), l.lib)), (std::vector<std::string>{"Zed"}));
    ui.memory().set(ui::mem::kDocFonts, std::vector<std::string>{});
    EXPECT_EQ(ui::font_order(ui.memory(), l.lib), all);
    // Another library is ordered afresh.
    Library other({{"Times"}});
    EXPECT_EQ(names(other.lib, ui::font_order(ui.memory(), other.lib)), (std::vector<std::string>{"Times"}));
}

// ---- Previews -----------------------------------------------------------------------------------

// Records every texture made and deleted.
struct FakeSink final : ui::TextureSink {
    struct Made {
        std::string name;
        int width, height;
        std::uint64_t hash;
    };
    std::map<ui::TextureId, Made> live;
    std::vector<Made> made;
    std::vector<ui::TextureId> dropped;
    ui::TextureId next = 1;
    ui::TextureId make(std::string_view name, std::span<const std::uint8_t> rgba, int w, int h) override {
        std::uint64_t hash = 1469598103934665603ull;
        for (std::uint8_t b : rgba) hash = (hash ^ b) * 1099511628211ull;
        made.push_back({std::string(name), w, h, hash});
        live[next] = made.back();
        return next++;
    }
    void drop(ui::TextureId t) override {
        dropped.push_back(t);
        live.erase(t);
    }
};

// Renders a face as a small picture of its own (its width from the face index, its grey from
// the theme), or fails for the faces in `failing`; counts its calls per face.
struct FakeRaster {
    std::set<std::size_t> failing;
    std::map<std::size_t, int> calls;
    std::optional<raster::Picture> operator()(const text::FontLibrary&, std::size_t face, bool dark) {
        ++calls[face];
        if (failing.count(face)) return std::nullopt;
        const std::uint32_t w = 10 + std::uint32_t(face % 7), h = 8;
        std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4, dark ? 235 : 20);
        return raster::Picture{*image_io::encode_png(rgba, w, h), w, h, {}};
    }
};

struct PreviewRig {
    Library lib;
    HeadlessUi ui;
    std::shared_ptr<FakeSink> sink = std::make_shared<FakeSink>();
    std::shared_ptr<FakeRaster> raster = std::make_shared<FakeRaster>();

    explicit PreviewRig(std::size_t faces) : lib(Library::named(faces)) {
        ui.memory().set(ui::mem::kTextureSink, std::shared_ptr<ui::TextureSink>(sink));
        ui.memory().set(ui::mem::kPreviewRaster,
                        ui::PreviewRaster{[r = raster](const text::FontLibrary& l, std::size_t f, bool d) { return (*r)(l, f, d); }});
        set_dark(true);
    }
    void set_dark(bool dark) {
        ui::Theme t;
        t.dark = dark;
        ui.memory().set(ui::mem::kTheme, t);
    }
    // One pass drawing the rows of these faces; the faces whose row showed a preview.
    std::set<std::size_t> pass(std::size_t first, std::size_t end) {
        ui.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({400, 600});
            ImGui::Begin("List");
            for (std::size_t f = first; f < end; ++f) ui::font_preview_row(ui.memory(), lib.lib, f, false);
            ImGui::End();
        });
        std::set<std::size_t> shown;
        const auto* cache = ui.memory().find(ui::mem::kFontPreviews);
        const bool dark = ui::theme(ui.memory()).dark;
        for (std::size_t f = first; f < end; ++f)
            if (cache && cache->textures.count(ui::preview_key(f, dark))) shown.insert(f);
        return shown;
    }
};

TEST(FontPreviews, EightRendersAPassUntilEveryRowHasItsPreview) {
    PreviewRig rig(200);
    std::vector<std::size_t> counts;
    for (int i = 0; i < 26; ++i) counts.push_back(rig.pass(0, 200).size());
    EXPECT_EQ(counts[0], 8u);
    EXPECT_EQ(counts[1], 16u);
    EXPECT_EQ(counts[2], 24u);
    EXPECT_EQ(counts[24], 200u);
    EXPECT_EQ(counts[25], 200u);
    EXPECT_EQ(rig.sink->made.size(), 200u);  // a made preview is drawn again, never made again
    for (const auto& [face, n] : rig.raster->calls) EXPECT_EQ(n, 1) << face;
}

TEST(FontPreviews, EachThemeHasItsOwnEntry) {
    PreviewRig rig(20);
    rig.pass(12, 13);
    ASSERT_EQ(rig.sink->made.size(), 1u);
    EXPECT_EQ(rig.sink->made[0].name, "font_preview_12_true");
    EXPECT_EQ(rig.sink->made[0].width, 10 + 12 % 7);
    rig.set_dark(false);
    rig.pass(12, 13);
    ASSERT_EQ(rig.sink->made.size(), 2u);
    EXPECT_EQ(rig.sink->made[1].name, "font_preview_12_false");
    EXPECT_NE(rig.sink->made[1].hash, rig.sink->made[0].hash);  // the light theme's own grey
    rig.set_dark(true);
    rig.pass(12, 13);
    EXPECT_EQ(rig.sink->made.size(), 2u);
    EXPECT_TRUE(rig.sink->dropped.empty());
}

TEST(FontPreviews, FailingFacesNeitherHoldBackTheOthersNorStopBeingTried) {
    PreviewRig rig(20);
    for (std::size_t f = 0; f < 8; ++f) rig.raster->failing.insert(f);  // eight unreadable faces on top
    EXPECT_TRUE(rig.pass(0, 20).empty());
    // A face without its preview is listed by its name, in the interface's font.
    EXPECT_TRUE(ui_test::text_at(rig.ui.shown("List"), U"Face1000"));
    EXPECT_EQ(rig.pass(0, 20), (std::set<std::size_t>{8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(rig.pass(0, 20).size(), 12u);
    // Within the second the failed faces are not tried again, and take none of the budget.
    for (int i = 0; i < 40; ++i) rig.pass(0, 20);
    EXPECT_EQ(rig.raster->calls[0], 1);
    EXPECT_TRUE(ui_test::text_at(rig.ui.shown("List"), U"Face1000"));
    EXPECT_FALSE(ui_test::text_at(rig.ui.shown("List"), U"Face1008"));  // a preview, not its name
    // A second on, each is tried again; once it reads, it has its preview.
    rig.raster->failing.erase(3);
    for (int i = 0; i < 30; ++i) rig.pass(0, 20);
    EXPECT_EQ(rig.raster->calls[0], 2);
    const std::set<std::size_t> shown = rig.pass(0, 20);
    EXPECT_TRUE(shown.count(3));
    EXPECT_FALSE(shown.count(0));
}

TEST(FontPreviews, AtMost512TexturesTheLeastRecentlyDrawnDeleted) {
    PreviewRig rig(600);
    for (int i = 0; i < 64; ++i) rig.pass(0, 512);
    ASSERT_EQ(rig.sink->live.size(), 512u);
    rig.pass(0, 10);  // drawn again last
    for (int i = 0; i < 11; ++i) rig.pass(512, 600);
    EXPECT_EQ(rig.sink->made.size(), 600u);
    EXPECT_EQ(rig.sink->live.size(), 512u);
    EXPECT_EQ(rig.sink->dropped.size(), 88u);
    const auto* cache = rig.ui.memory().find(ui::mem::kFontPreviews);
    for (std::size_t f = 0; f < 10; ++f) EXPECT_TRUE(cache->textures.count(ui::preview_key(f, true))) << f;
    for (std::size_t f = 512; f < 600; ++f) EXPECT_TRUE(cache->textures.count(ui::preview_key(f, true))) << f;
    // Every texture still in the cache is one the sink still holds.
    for (const auto& [key, e] : cache->textures) EXPECT_TRUE(rig.sink->live.count(e.texture)) << key;
}

TEST(FontPreviews, WithoutASinkRowsShowNamesAndRenderNothing) {
    PreviewRig rig(5);
    rig.ui.memory().remove(ui::mem::kTextureSink);
    EXPECT_TRUE(rig.pass(0, 5).empty());
    EXPECT_TRUE(rig.raster->calls.empty());
}

TEST(FontPreviews, TheRasteriserDrawsTheNameInTheThemesTextColour) {
    Library l({{"AVB AVB"}, {"Gone", false}});
    for (const bool dark : {true, false}) {
        const auto picture = ui::render_face_name(l.lib, 0, dark);
        ASSERT_TRUE(picture) << dark;
        const auto pixels = ui::decode_png_rgba(picture->png);
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->width, int(picture->width));
        // The most opaque pixel is the text colour: 235 grey in the dark theme, 20 in the light.
        std::size_t best = 0;
        for (std::size_t i = 3; i < pixels->rgba.size(); i += 4)
            if (pixels->rgba[i] > pixels->rgba[best + 3]) best = i - 3;
        EXPECT_EQ(pixels->rgba[best + 3], 255);
        EXPECT_EQ(pixels->rgba[best], dark ? 235 : 20);
    }
    EXPECT_FALSE(ui::render_face_name(l.lib, 1, true));   // no font data
    EXPECT_FALSE(ui::render_face_name(l.lib, 7, true));   // no such face
    EXPECT_FALSE(ui::decode_png_rgba(std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
}

}  // namespace

namespace {

TEST(FontCombo, ThePopupIsHeldToItsHeightAndAPickedRowBecomesTheFace) {
    Library l(Library::named(300));
    HeadlessUi ui;
    std::size_t face = 5;
    bool picked = false;
    const auto frame = [&] {
        ui.frame([&] {
            ImGui::SetNextWindowPos({10, 10});
            ImGui::SetNextWindowSize({300, 100});
            ImGui::Begin("Font");
            picked |= ui::dialog_font_combo(ui.memory(), "fd_font", l.lib, face);
            ImGui::End();
        });
    };
    frame();
    const ImGuiWindow* dialog = ui.shown("Font");
    const ImVec2 combo = dialog->DC.CursorStartPos;
    ui_test::click_at(frame, {combo.x + 20, combo.y + 5});
    frame();  // a popup is measured in the frame after it opens
    const ImGuiContext& g = *GImGui;
    ASSERT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    EXPECT_LE(popup->Size.y, ui::kDialogFontListHeight);
    EXPECT_GE(popup->Size.x, ui::kDialogFontComboWidth);
    EXPECT_FALSE(picked);
    // The third row of the popup is the third face of the order.
    const float row = std::max(ui::kPreviewHeight, ImGui::GetTextLineHeight()) + ImGui::GetStyle().ItemSpacing.y;
    ui_test::click_at(frame, {popup->DC.CursorStartPos.x + 10, popup->DC.CursorStartPos.y + 2.5f * row});
    EXPECT_TRUE(picked);
    EXPECT_EQ(face, ui::font_order(ui.memory(), l.lib)[2]);
}

}  // namespace
