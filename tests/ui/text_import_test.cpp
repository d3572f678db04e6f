// The Import Text File window: the combo box's text, the preview per encoding (made again only
// when the choice changes), Import replacing the document, Cancel and the close button.
#include "ui/files/text_import.h"

#include <gtest/gtest.h>
#include "encoded_text.h"

#include "base/utf8.h"
#include "exchange/text_encoding.h"
#include "text/text.h"
#include "tools/body.h"
#include "ui/config_env.h"
#include "ui/files/dialogs.h"
#include "ui/files/file_action.h"
#include "ui/files/file_services.h"
#include "ui/headless_ui.h"
#include "ui/pages/master_edit.h"

#include <fstream>

namespace {

using encoded_text::kRussian;



// What the file action leaves for the window: the bytes, the path and the guessed encoding.
ui::TextImport pending(std::vector<std::uint8_t> bytes) {
    ui::TextImport t;
    t.path = "/home/u/notes.txt";
    t.detected = std::string(text_encoding::info(text_encoding::detect(bytes)).label);
    t.bytes = std::move(bytes);
    return t;
}

TEST(TextImport, ComboTextNamesTheChoice) {
    struct Case {
        const char* key;
        const char* want;
    } cases[] = {{"auto", "Auto-detect \u2014 KOI8-R"}, {"win1251", "Windows-1251"},
                 {"ibm437", "DOS CP437 (OEM)"},         {"nonsense", ""}};
    for (const Case& c : cases) EXPECT_EQ(ui::encoding_combo_text(c.key, "KOI8-R"), c.want) << c.key;
}

TEST(TextImport, PreviewFollowsTheChoiceAndIsMadeOncePerChoice) {
    ui::TextImport t = pending(encoded_text::in_encoding(kRussian + kRussian, "KOI8-R"));
    EXPECT_EQ(t.detected, "KOI8-R");
    EXPECT_EQ(ui::encoding_combo_text(t.encoding, t.detected), "Auto-detect \u2014 KOI8-R");
    const std::string koi = ui::import_preview(t);
    EXPECT_TRUE(koi.starts_with("В начале было Слово"));
    EXPECT_EQ(t.preview_key, "auto");
    // Made once per choice: bytes changed behind the window's back show only after a new choice.
    const std::vector<std::uint8_t> original = t.bytes;
    t.bytes = {'o', 't', 'h', 'e', 'r'};
    EXPECT_EQ(ui::import_preview(t), koi);
    t.bytes = original;
    t.encoding = "win1251";
    const std::string cp = ui::import_preview(t);
    EXPECT_NE(cp, koi);
    EXPECT_EQ(cp, text_encoding::preview(t.bytes, text_encoding::TextEncoding::Win1251, 40));
    t.bytes = {'o', 't', 'h', 'e', 'r'};
    EXPECT_EQ(ui::import_preview(t), cp);
    t.encoding = "utf8";
    EXPECT_EQ(ui::import_preview(t), "other");

    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "row " + std::to_string(i) + "\r\n";
    ui::TextImport h = pending({hundred.begin(), hundred.end()});
    const std::string p = ui::import_preview(h);
    EXPECT_EQ(std::count(p.begin(), p.end(), '\n'), 39);
    EXPECT_EQ(p.find('\r'), std::string::npos);
}

struct Rig {
    Rig() : app(text::FontLibrary{}, ui::Shell{}) {
        app.shell.show_start = false;
        app.shell.path = "/home/u/old.pgr";
        app.shell.bookmarks.push_back({"b", 0, 0, {0, 0}, 1});
        app.shell.masters.emplace_back("A", document::Master{});
        app.shell.next_note_id = 7;
        app.shell.next_comment_id = 9;
        app.shell.comments[3] = comments::Comment{};
        app.shell.swatches.resize(2);
        // The old document's set-aside notes and note placement must not follow it.
        app.shell.purged_notes[4] = notes::Note{};
        app.shell.note_layout_key = {{4, 0}};
        app.layout.two_sided = true;
        app.pages.emplace_back(document::Document{});
        app.current = 1;
    }
    test_files::ConfigHome home;
    ui_test::HeadlessUi ui;
    app::App app;
};

std::vector<std::string> body_lines(const std::vector<ui::Page>& pages) {
    std::vector<const document::Document*> views;
    for (const auto& p : pages) views.push_back(&p.doc);
    const auto flow = body::find_body_flow(views);
    std::vector<std::string> out;
    if (flow)
        for (const auto& para : body::body_story(views, *flow).paragraphs) out.push_back(para.plain_text());
    return out;
}

TEST(TextImport, ImportReplacesTheDocumentWithAnUnsavedOneWithoutPath) {
    Rig rig;
    std::string hundred;
    for (int i = 1; i <= 100; ++i) hundred += "row " + std::to_string(i) + "\n";
    rig.app.shell.text_import = pending({hundred.begin(), hundred.end()});
    ui::import_text(rig.app.pages, rig.app.current, rig.app.layout, rig.app.fonts, rig.app.shell);
    const ui::Shell& s = rig.app.shell;
    EXPECT_FALSE(s.text_import);
    EXPECT_FALSE(s.path);
    EXPECT_TRUE(s.unsaved);
    EXPECT_TRUE(s.reframe);
    EXPECT_TRUE(s.bookmarks.empty());
    EXPECT_TRUE(s.masters.empty());
    EXPECT_TRUE(s.swatches.empty());
    EXPECT_TRUE(s.comments.empty());
    EXPECT_TRUE(s.purged_notes.empty());
    EXPECT_TRUE(s.note_layout_key.empty());
    EXPECT_EQ(s.next_note_id, 1u);
    EXPECT_EQ(s.next_comment_id, 1u);
    EXPECT_EQ(rig.app.pages[0].doc.current_font, rig.app.fonts.default_index());
    EXPECT_EQ(s.doc_fonts, document::starter_doc_fonts(rig.app.fonts, rig.app.pages[0].doc.named_styles,
                                                       rig.app.fonts.default_index()));
    EXPECT_EQ(rig.app.current, 0u);
    EXPECT_EQ(rig.app.layout, page::PageLayout{});
    const auto lines = body_lines(rig.app.pages);
    ASSERT_EQ(lines.size(), 101u);  // the hundred lines and the empty one after the last line feed
    EXPECT_EQ(lines[0], "row 1");
    EXPECT_EQ(lines[99], "row 100");
    // Undo cannot go back before the import: every page's history starts at its state.
    for (ui::Page& p : rig.app.pages) EXPECT_FALSE(p.history.can_undo());
}

// "Auto-detect" is the encoding the file action detected and the window names: the preview and the
// import both use it rather than guessing again (a guess over the whole file each time).
TEST(TextImport, AutoIsTheDetectedEncodingTheWindowShows) {
    Rig rig;
    ui::TextImport t = pending(encoded_text::in_encoding(kRussian, "KOI8-R"));
    ASSERT_EQ(t.detected, "KOI8-R");
    t.detected = "Windows-1251";
    const std::string want = text_encoding::decode(t.bytes, text_encoding::TextEncoding::Win1251);
    ASSERT_NE(want, text_encoding::decode(t.bytes, text_encoding::TextEncoding::Auto));
    EXPECT_EQ(ui::import_preview(t), text_encoding::preview(t.bytes, text_encoding::TextEncoding::Win1251, 40));
    rig.app.shell.text_import = std::move(t);
    ui::import_text(rig.app.pages, rig.app.current, rig.app.layout, rig.app.fonts, rig.app.shell);
    std::string got;
    for (const std::string& line : body_lines(rig.app.pages)) got += line + "\n";
    got.pop_back();
    EXPECT_EQ(got, want);
}

TEST(TextImport, ImportWhileAMasterIsEditedLeavesItFirst) {
    Rig rig;
    document::Document page_with_object;
    page_with_object.push_object(document::Object(
        document::VectorPath::rect({0, 0}, {10, 10}, std::nullopt, std::nullopt, 1)));
    rig.app.pages[1] = ui::Page(page_with_object);
    ui::enter_master_edit(rig.app.pages, rig.app.current, rig.app.shell, 0, 0);
    ASSERT_TRUE(rig.app.shell.master_edit);
    rig.app.shell.text_import = pending({'h', 'i'});
    ui::import_text(rig.app.pages, rig.app.current, rig.app.layout, rig.app.fonts, rig.app.shell);
    EXPECT_FALSE(rig.app.shell.master_edit);
    EXPECT_FALSE(rig.app.shell.parked_page);
    // Leaving master editing later does not bring the old page into the new document.
    const auto before = rig.app.pages.size();
    ui::exit_master_edit(rig.app.pages, rig.app.current, rig.app.shell);
    EXPECT_EQ(rig.app.pages.size(), before);
    EXPECT_EQ(body_lines(rig.app.pages), std::vector<std::string>{"hi"});
    for (const ui::Page& p : rig.app.pages)
        for (const auto& o : p.doc.objects) EXPECT_FALSE(o.get_if<document::VectorPath>());
}

TEST(TextImport, WindowShowsWhileAnImportIsPendingAndItsCloseButtonDropsIt) {
    Rig rig;
    rig.app.shell.text_import = pending({'a', '\n', 'b'});
    const auto pages_before = rig.app.pages.size();
    const bool unsaved_before = rig.app.shell.unsaved;
    rig.ui.pass(rig.app);
    rig.ui.pass(rig.app);
    EXPECT_TRUE(rig.ui.shown("Import Text File"));
    EXPECT_FALSE(rig.app.shell.text_import->preview_key.empty());
    EXPECT_EQ(rig.app.shell.text_import->preview, "a\nb");
    // The close button: the pass drops the pending import; nothing else changes.
    ImGuiWindow* w = rig.ui.shown("Import Text File");
    ASSERT_TRUE(w);
    const ImVec2 close(w->Pos.x + w->Size.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() * 0.5f,
                       w->Pos.y + ImGui::GetStyle().FramePadding.y + ImGui::GetFontSize() * 0.5f);
    for (int i = 0; i < 3 && rig.app.shell.text_import; ++i) {
        ImGui::SetCurrentContext(rig.ui.ctx());
        ImGui::GetIO().MousePos = close;
        ImGui::GetIO().MouseDown[0] = i == 1;
        rig.ui.pass(rig.app);
    }
    EXPECT_FALSE(rig.app.shell.text_import);
    EXPECT_EQ(rig.app.pages.size(), pages_before);
    EXPECT_EQ(rig.app.shell.unsaved, unsaved_before);
    EXPECT_EQ(rig.app.shell.path, std::filesystem::path("/home/u/old.pgr"));
}

// Cancel, pressed through the toolkit by its label: the window goes and the document stays.
TEST(TextImport, CancelDropsThePendingImportAndChangesNothing) {
    Rig rig;
    rig.app.shell.text_import = pending({'a', '\n', 'b'});
    rig.ui.pass(rig.app);
    const auto pages_before = rig.app.pages.size();
    const bool unsaved_before = rig.app.shell.unsaved;
    const auto objects_before = rig.app.pages[rig.app.current].doc.objects.size();
    ImGuiWindow* w = rig.ui.shown("Import Text File");
    ASSERT_TRUE(w);
    ImGui::SetCurrentContext(rig.ui.ctx());
    ImGui::ActivateItem(w->GetID("Cancel"));
    for (int i = 0; i < 2 && rig.app.shell.text_import; ++i) rig.ui.pass(rig.app);
    EXPECT_FALSE(rig.app.shell.text_import);
    rig.ui.pass(rig.app);
    EXPECT_FALSE(rig.ui.shown("Import Text File"));
    EXPECT_EQ(rig.app.pages.size(), pages_before);
    EXPECT_EQ(rig.app.pages[rig.app.current].doc.objects.size(), objects_before);
    EXPECT_EQ(rig.app.shell.unsaved, unsaved_before);
    EXPECT_EQ(rig.app.shell.path, std::filesystem::path("/home/u/old.pgr"));
}


// The combo driven through the toolkit's own item activation (what Enter on a focused item does),
// so the test finds the items by their labels, not by where they are drawn. Picking a label that
// is not in the list activates nothing, which the encoding then shows.
TEST(TextImport, ChoosingInTheComboChangesThePreviewInThatFrame) {
    Rig rig;
    rig.app.shell.text_import = pending(encoded_text::in_encoding(kRussian, "KOI8-R"));
    rig.ui.pass(rig.app);
    rig.ui.pass(rig.app);
    ImGuiWindow* w = rig.ui.shown("Import Text File");
    ASSERT_TRUE(w);
    const std::string koi = rig.app.shell.text_import->preview;
    ASSERT_TRUE(koi.starts_with("В начале было Слово"));

    // Opens the combo, then activates the entry `label` in its list: one frame for each.
    const auto choose = [&](const char* label) {
        ImGui::SetCurrentContext(rig.ui.ctx());
        ImGui::ActivateItem(w->GetID("##text_enc_combo"));
        rig.ui.pass(rig.app);
        ImGuiWindow* list = rig.ui.shown("##Combo_00");
        ASSERT_TRUE(list) << "the combo did not open";
        ImGui::ActivateItem(list->GetID(label));
        rig.ui.pass(rig.app);
    };

    choose("Windows-1251");
    EXPECT_EQ(rig.app.shell.text_import->encoding, "win1251");
    const std::string cp = rig.app.shell.text_import->preview;
    EXPECT_EQ(cp, text_encoding::preview(rig.app.shell.text_import->bytes, text_encoding::TextEncoding::Win1251, 40));
    EXPECT_NE(cp, koi);
    rig.ui.pass(rig.app);
    EXPECT_FALSE(rig.ui.shown("##Combo_00")) << "the list stays open after a choice";

    // The first entry names the detected encoding, and no other.
    choose("Auto-detect \u2014 UTF-8");
    EXPECT_EQ(rig.app.shell.text_import->encoding, "win1251");
    choose("Auto-detect \u2014 KOI8-R");
    EXPECT_EQ(rig.app.shell.text_import->encoding, "auto");
    EXPECT_EQ(rig.app.shell.text_import->preview, koi);
}

// Hands one file to the open dialog; a question would be a fault here.
class OneFile final : public ui::Dialogs {
public:
    explicit OneFile(std::filesystem::path p) : path_(std::move(p)) {}
    std::optional<std::filesystem::path> open_file(const ui::FileFilter&) override { return path_; }
    std::optional<std::filesystem::path> save_file(const ui::FileFilter&, std::string_view) override {
        return std::nullopt;
    }
    ui::Answer ask(ui::MessageLevel, std::string_view title, std::string_view, bool) override {
        ADD_FAILURE() << "asked " << title;
        return ui::Answer::Cancel;
    }

private:
    std::filesystem::path path_;
};

// The pointer at `at` over one pass, then pressed over one and released over the next.
void click(Rig& rig, ImVec2 at) {
    for (const bool down : {false, true, false}) {
        ImGui::SetCurrentContext(rig.ui.ctx());
        ImGui::GetIO().MousePos = at;
        ImGui::GetIO().MouseDown[0] = down;
        rig.ui.pass(rig.app);
    }
}

// Where the toolkit put an item of `window`: made the window's navigation target, the item has
// its rectangle recorded by the toolkit when the next pass submits it, relative to where the
// window's content starts. The pointer is then moved there, and the toolkit must find the item
// under it.
// An item below a scrolling list's fold is first scrolled to with the mouse wheel, as a user
// would.
ImVec2 place_of(Rig& rig, ImGuiWindow* window, ImGuiID id) {
    // A list just opened sends the toolkit's navigation to its first entry once: asked again.
    for (int i = 0; i < 3 && (i == 0 || GImGui->NavId != id); ++i) {
        ImGui::SetCurrentContext(rig.ui.ctx());
        ImGui::SetFocusID(id, window);
        rig.ui.pass(rig.app);
    }
    EXPECT_EQ(GImGui->NavId, id) << "no item of that name was submitted";
    const auto centre = [&] {
        const ImVec2 rel = window->NavRectRel[ImGuiNavLayer_Main].GetCenter();
        return ImVec2(window->DC.CursorStartPos.x + rel.x, window->DC.CursorStartPos.y + rel.y);
    };
    for (int i = 0; i < 40 && !window->InnerRect.Contains(centre()); ++i) {
        ImGui::GetIO().MousePos = window->InnerRect.GetCenter();
        ImGui::GetIO().MouseWheel = centre().y > window->InnerRect.Max.y ? -1.0f : 1.0f;
        rig.ui.pass(rig.app);
    }
    ImGui::GetIO().MouseWheel = 0;
    const ImVec2 at = centre();
    ImGui::GetIO().MousePos = at;
    rig.ui.pass(rig.app);
    EXPECT_EQ(GImGui->HoveredId, id) << "nothing of that name under the pointer";
    return at;
}

// A toolkit font that draws Cyrillic, so that two decodings of the same bytes draw apart.
bool use_cyrillic_font(Rig& rig) {
    const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(sans)) return false;
    static const ImWchar ranges[] = {0x20, 0xFF, 0x400, 0x4FF, 0x2000, 0x206F, 0};
    ImGui::SetCurrentContext(rig.ui.ctx());
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    if (!io.Fonts->AddFontFromFileTTF(sans.c_str(), 15, nullptr, ranges)) return false;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    return true;
}

std::u32string drawn(const ImGuiWindow* window) { return ui_test::drawn_text(window); }

// The text as the toolkit draws it: characters without the white space between them.
std::u32string ink(std::string_view text) {
    std::u32string out;
    for (const char32_t c : utf8::to_u32(text))
        if (c != U' ' && c != U'\n') out += c;
    return out;
}

// The preview pane of the Import Text File window drawn in the last pass.
const ImGuiWindow* preview_pane(Rig& rig) {
    for (const ImGuiWindow* w : rig.ui.ctx()->Windows)
        if (w->Active && std::string_view(w->Name).find("##text_preview") != std::string_view::npos) return w;
    return nullptr;
}

// Whether the pane drawn in the last pass begins with the first line of `text` (as much of it as
// the pane's width shows).
bool shows(const ImGuiWindow* pane, std::string_view text) {
    const std::u32string head = ink(text.substr(0, text.find('\n'))).substr(0, 12);
    return pane && drawn(pane).starts_with(head);
}

// As a user meets it: the file action reads a KOI8-R file and hands it to the window, the combo
// box is clicked open where the toolkit drew it, "Windows-1251" is clicked in its list, and the
// preview drawn in the frame of that click is already the new decoding.
TEST(TextImport, ClickingWindows1251ForAKoi8FileRedrawsThePreviewInThatFrame) {
    Rig rig;
    if (!use_cyrillic_font(rig)) GTEST_SKIP() << "no DejaVu Sans to draw Cyrillic with";
    test_files::TempDir dir;
    const auto file = dir.path() / "letter.txt";
    const std::vector<std::uint8_t> bytes = encoded_text::in_encoding(kRussian + kRussian, "KOI8-R");
    ASSERT_FALSE(bytes.empty());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    OneFile dialogs(file);
    ui::FileServices services;
    services.dialogs = &dialogs;
    ui::run_file_action(ui::file_action::ImportText{}, rig.app.pages, rig.app.current, rig.app.layout, rig.app.fonts,
                        rig.app.shell, rig.app.tool, services);
    ASSERT_TRUE(rig.app.shell.text_import);

    const std::string koi = text_encoding::preview(bytes, text_encoding::TextEncoding::Koi8R, 40);
    const std::string cp = text_encoding::preview(bytes, text_encoding::TextEncoding::Win1251, 40);
    ASSERT_TRUE(koi.starts_with("В начале было Слово"));
    ASSERT_NE(ink(cp).substr(0, 10), ink(koi).substr(0, 10));

    rig.ui.pass(rig.app);  // a new window is measured in its first frame and drawn from the next
    rig.ui.pass(rig.app);
    ImGuiWindow* w = rig.ui.shown("Import Text File");
    ASSERT_TRUE(w);
    EXPECT_NE(drawn(w).find(ink("Auto-detect \u2014 KOI8-R")), std::u32string::npos);
    EXPECT_TRUE(shows(preview_pane(rig), koi));

    click(rig, place_of(rig, w, w->GetID("##text_enc_combo")));
    ASSERT_FALSE(GImGui->OpenPopupStack.empty()) << "the combo did not open";
    ImGuiWindow* list = GImGui->OpenPopupStack.back().Window;
    ASSERT_TRUE(list);
    EXPECT_TRUE(shows(preview_pane(rig), koi));

    // Pressed: nothing chosen yet. Released: chosen, and the pane drawn after the list in the same
    // pass shows the new decoding.
    const ImVec2 entry = place_of(rig, list, list->GetID("Windows-1251"));
    EXPECT_NE(drawn(list).find(ink("Windows-1251")), std::u32string::npos);
    ImGui::GetIO().MouseDown[0] = true;
    rig.ui.pass(rig.app);
    EXPECT_TRUE(shows(preview_pane(rig), koi));
    EXPECT_EQ(rig.app.shell.text_import->encoding, "auto");
    ImGui::GetIO().MousePos = entry;
    ImGui::GetIO().MouseDown[0] = false;
    rig.ui.pass(rig.app);
    EXPECT_EQ(rig.app.shell.text_import->encoding, "win1251");
    EXPECT_TRUE(shows(preview_pane(rig), cp));
    // The list closed, and the closed combo names the choice.
    rig.ui.pass(rig.app);
    EXPECT_TRUE(GImGui->OpenPopupStack.empty());
    EXPECT_NE(drawn(w).find(ink("Windows-1251")), std::u32string::npos);
    EXPECT_EQ(drawn(w).find(ink("Auto-detect")), std::u32string::npos);
    EXPECT_TRUE(shows(preview_pane(rig), cp));
}

}  // namespace
