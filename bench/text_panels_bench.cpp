// The text panels' work per frame: the text ribbon with its Font group while nothing changes, the
// ribbon's face list open over a large font library, and the picker order of that library.
//
// BM_RibbonIdleFrame: one toolkit frame drawing the ribbon (Font group) for the middle page of a
//   500-page book, its body frame edited with a word selected. BM_RibbonIdlePass: the whole
//   interface pass over the same book, for comparison.
// BM_FontPopupFrame: one frame with the "pt_font" list open over 3 000 faces; cached: every
//   visible row has its preview; cold: nothing cached, so the frame renders its 8 previews.
// BM_FontOrder: the picker order of 3 000 faces; cold: worked out afresh (names lower-cased and
//   sorted); kept: asked again with the document fonts unchanged.
// paragraph_group_idle_frame, styles_group_idle_frame: one frame of the ribbon with its Paragraph
//   (Styles) group chosen, over the same 500-page book, nothing changing.
// insert_character_frame: one frame of the Insert Character window over DejaVu Sans, whose
//   character map passes the 2 000 characters offered: the grid's visible rows, nothing changing.
// leading_drag_frame: one frame of a drag on the Paragraph group's "Leading" over 20 selected
//   paragraphs of the edited page of a 500-page body, and that page's body laid out again.
// font_dialog_idle_frame: one frame of the ribbon with the Font dialog open over the same book,
//   its sample texture already made. font_dialog_preview/16, /72: the frame that renders a new
//   sample at that size (its colour changes every frame). font_dialog_size_drag: 300 frames of a
//   Size drag from 40 pt, a new sample each; max_live_textures counts the textures kept at once.
// allocations_per_frame counts operator new and the toolkit's own allocations.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_body.h"
#include "bench_app.h"
#include "bench_main.h"
#include "bench_text.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "app.h"
#include "base/utf8.h"
#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "render/raster.h"
#include "tools/body.h"
#include "ui/headless_ui.h"
#include "ui/ui_probe.h"
#include "ui/shell/texture_sink.h"
#include "ui/shell/theme.h"
#include "ui/styles/font_picker.h"
#include "ui/drawn_at.h"
#include "ui/shell/ui_font.h"
#include "ui/text/font_dialog.h"
#include "ui/text/insert_character.h"
#include "ui/text/ribbon.h"

#include <fstream>
#include <iterator>

namespace {

std::uint64_t allocations() { return bench_allocations::with_toolkit(); }

// A sink that hands out names and keeps nothing: the frames' own cost, not the GPU's.
struct NullSink final : ui::TextureSink {
    ui::TextureId next = 1;
    ui::TextureId make(std::string_view, std::span<const std::uint8_t>, int, int) override { return next++; }
    void drop(ui::TextureId) override {}
};

struct Frames {
    ui_test::HeadlessUi gui;
    std::uint64_t allocated = 0;
    std::size_t frames = 0;

    Frames() { ui_test::use_interface_fonts(gui); }
    void frame(const std::function<void()>& body) {
        const std::uint64_t before = allocations();
        gui.frame(body);
        allocated += allocations() - before;
        ++frames;
    }
    void reset_counts() {
        allocated = 0;
        frames = 0;
    }
    void report(benchmark::State& state) const {
        state.counters["allocations_per_frame"] = double(allocated) / double(std::max<std::size_t>(frames, 1));
    }
};

void with_counted_toolkit() { ImGui::SetAllocatorFunctions(bench_allocations::toolkit_alloc, bench_allocations::toolkit_free); }

// ---- The ribbon ---------------------------------------------------------------------------------

struct Book {
    app::App app;
    explicit Book(int pages) : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        bench_app::take_pages(app, bench_body::paginated(pages));
        app.current = app.pages.size() / 2;
        document::Document& doc = app.page().doc;
        const std::size_t frame = *body::body_frame_index(doc);
        doc.edit_para = frame;
        doc.edit_path = {frame};
        doc.anchor = 200;
        doc.caret = 208;
    }
};

void ribbon_window(Frames& f, Book& b) {
    f.frame([&] {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1280, 120});
        ImGui::Begin("##ribbon_body");
        ui::text_ribbon(f.gui.memory(), b.app.page().doc, b.app.fonts);
        ImGui::End();
    });
}

void BM_RibbonIdleFrame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    Book b(int(state.range(0)));
    Frames f;
    for (int i = 0; i < 3; ++i) ribbon_window(f, b);
    f.reset_counts();
    for (auto _ : state) ribbon_window(f, b);
    f.report(state);
}
BENCHMARK(BM_RibbonIdleFrame)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_RibbonIdlePass(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    Book b(int(state.range(0)));
    Frames f;
    const auto pass = [&] { f.frame([&] {
        ui::draw(f.gui.ctx(), b.app.pages, b.app.current, b.app.layout, b.app.tool, b.app.pen, b.app.ellipse_drag,
                 b.app.shape, b.app.table_tool, b.app.brush, b.app.select_drag, b.app.direct_drag,
                 b.app.gradient_drag, b.app.clipboard, b.app.text_clipboard, b.app.fonts, b.app.view,
                 b.app.ruler_grab, b.app.shell);
    }); };
    for (int i = 0; i < 3; ++i) pass();
    f.reset_counts();
    for (auto _ : state) pass();
    f.report(state);
}
BENCHMARK(BM_RibbonIdlePass)->Arg(500)->Unit(benchmark::kMicrosecond);

// ---- The Paragraph and Styles groups, Insert Character --------------------------------------------

void group_idle_frame(benchmark::State& state, ui::RibbonGroup group) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    Book b(500);
    Frames f;
    f.gui.memory().set(ui::mem::kRibbonGroup, std::uint8_t(group));
    for (int i = 0; i < 3; ++i) ribbon_window(f, b);
    f.reset_counts();
    for (auto _ : state) ribbon_window(f, b);
    f.report(state);
}

void paragraph_group_idle_frame(benchmark::State& state) { group_idle_frame(state, ui::RibbonGroup::Paragraph); }
BENCHMARK(paragraph_group_idle_frame)->Unit(benchmark::kMicrosecond);

void styles_group_idle_frame(benchmark::State& state) { group_idle_frame(state, ui::RibbonGroup::Styles); }
BENCHMARK(styles_group_idle_frame)->Unit(benchmark::kMicrosecond);

// ---- The Font dialog ----------------------------------------------------------------------------

// Counts the textures alive at once.
struct CountingSink final : ui::TextureSink {
    ui::TextureId next = 1;
    std::size_t live = 0, most = 0;
    ui::TextureId make(std::string_view, std::span<const std::uint8_t>, int, int) override {
        most = std::max(most, ++live);
        return next++;
    }
    void drop(ui::TextureId) override { --live; }
};

struct FontDialogBench {
    Book b{500};
    Frames f;
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
    explicit FontDialogBench(double size) {
        f.gui.memory().set(ui::mem::kTextureSink, std::shared_ptr<ui::TextureSink>(sink));
        ui::FontDlg d = ui::FontDlg::seed(b.app.page().doc);
        d.size = size;
        f.gui.memory().set(ui::mem::kFontDialog, d);
        for (int i = 0; i < 3; ++i) ribbon_window(f, b);
        f.reset_counts();
    }
    ui::FontDlg& copy() { return *f.gui.memory().find(ui::mem::kFontDialog); }
};

void font_dialog_idle_frame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    FontDialogBench fd(16);
    for (auto _ : state) ribbon_window(fd.f, fd.b);
    fd.f.report(state);
}
BENCHMARK(font_dialog_idle_frame)->Unit(benchmark::kMicrosecond);

void font_dialog_preview(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    FontDialogBench fd(double(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        // A grey's hue is no part of its bytes: the alpha is.
        fd.copy().color.a = float(255 - step++ % 200) / 255.0f;
        ribbon_window(fd.f, fd.b);
    }
    fd.f.report(state);
}
BENCHMARK(font_dialog_preview)->Arg(16)->Arg(72)->Unit(benchmark::kMillisecond);

void font_dialog_size_drag(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    FontDialogBench fd(40);
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i) {  // a new sample every frame
            fd.copy().size = 40 + 0.5 * i;
            ribbon_window(fd.f, fd.b);
        }
    }
    state.counters["max_live_textures"] = double(fd.sink->most);
    fd.f.report(state);
}
BENCHMARK(font_dialog_size_drag)->Iterations(1)->Unit(benchmark::kMillisecond);

void insert_character_frame(benchmark::State& state) {
    const char* path = ui::find_ui_font();
    if (!path) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    with_counted_toolkit();
    std::ifstream in(path, std::ios::binary);
    document::Document doc;
    doc.embedded_fonts = {std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                          std::istreambuf_iterator<char>())};
    doc.current_embedded = 0;
    const text::FontLibrary fonts;
    std::string filter;
    bool unsaved = false;
    Frames f;
    const auto frame = [&] {
        f.frame([&] {
            ImGui::Begin("Insert Character", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
            ui::insert_character_body(f.gui.memory(), doc, fonts, filter, unsaved);
            ImGui::End();
        });
    };
    for (int i = 0; i < 3; ++i) frame();
    f.reset_counts();
    for (auto _ : state) frame();
    f.report(state);
    const auto shown = text::font_char_coverage(document::embedded_font_handles(doc.embedded_fonts)[0], 100000);
    state.counters["font_characters"] = double(utf8::to_u32(shown).size());
}
BENCHMARK(insert_character_frame)->Unit(benchmark::kMicrosecond);

// A body of short paragraphs, so that the edited page holds more than the 20 the drag reaches.
body::PageList short_paragraph_body(int pages_wanted) {
    richtext::RichText story = bench_body::story_of(pages_wanted * 26);
    for (richtext::Paragraph& p : story.paragraphs)
        for (richtext::TextRun& r : p.runs)
            if (const std::size_t cut = r.text.rfind(' ', 60); cut != std::string::npos) r.text.resize(cut);
    body::PageList pages = bench_body::one_frame(std::move(story));
    body::paginate(pages, bench_body::letter(), std::nullopt, bench_text::library(), {});
    return pages;
}

void leading_drag_frame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    app::App a(text::FontLibrary(bench_text::library().faces()), ui::Shell{});
    bench_app::take_pages(a, short_paragraph_body(500));
    a.current = a.pages.size() / 2;
    document::Document& doc = a.page().doc;
    const std::size_t frame_index = *body::body_frame_index(doc);
    doc.edit_para = frame_index;
    doc.edit_path = {frame_index};
    const richtext::RichText& text = doc.objects[frame_index].get_if<document::ParagraphText>()->content;
    if (text.paragraphs.size() < 20) {
        state.SkipWithError("the edited page holds fewer than 20 paragraphs");
        return;
    }
    // From the first paragraph's start to the twentieth's: twenty paragraphs, both ends inclusive.
    std::size_t twentieth = 0;
    for (std::size_t i = 0; i < 19; ++i) twentieth += text.paragraphs[i].char_len() + 1;
    doc.anchor = 0;
    doc.caret = twentieth;
    const std::vector<text::FontData> embedded = doc.embedded_font_data();
    Frames f;
    f.gui.memory().set(ui::mem::kRibbonGroup, std::uint8_t(ui::RibbonGroup::Paragraph));
    const auto frame = [&] {
        f.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1280, 120});
            ImGui::Begin("##ribbon_body");
            ui::text_ribbon(f.gui.memory(), doc, a.fonts);
            ImGui::End();
            document::relayout_doc_body(doc, a.fonts, embedded);
        });
    };
    frame();
    frame();
    const auto label = ui_test::find_drawn(f.gui.ctx(), "Leading");
    if (label.empty()) {
        state.SkipWithError("the Leading field was not drawn");
        return;
    }
    // Pressed on the field and moved past the toolkit's drag threshold.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {label.front().x1 + ImGui::GetStyle().ItemSpacing.x + 20, label.front().centre().y};
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MousePos.x += 10;
    frame();
    f.reset_counts();
    float step = 1;
    for (auto _ : state) {
        io.MousePos.x += step;  // back and forth, so the value stays inside its range
        step = -step;
        frame();
    }
    f.report(state);
    const double leading = text.paragraphs[0].style.leading;
    state.counters["paragraphs"] = 20;
    state.counters["leading_moved"] = leading != 1.2 ? 1 : 0;
}
BENCHMARK(leading_drag_frame)->Unit(benchmark::kMicrosecond);

// ---- The face list ------------------------------------------------------------------------------

struct Popup {
    Frames f;
    std::size_t face = 0;

    Popup() {
        f.gui.memory().set(ui::mem::kTextureSink, std::shared_ptr<ui::TextureSink>(std::make_shared<NullSink>()));
        for (std::size_t i = 0; i < bench_text::big_library().faces().size(); ++i) (void)bench_text::big_library().usable(i);
        // Opens the list with a press on the combo box.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = {60, 20};
        for (bool down : {false, true, false}) {
            io.MouseDown[0] = down;
            frame();
        }
        io.MousePos = {1200, 20};  // away from the rows: no hover text
    }
    void frame() {
        f.frame([&] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({600, 60});
            ImGui::Begin("Ribbon", nullptr, ImGuiWindowFlags_NoDecoration);
            ui::font_combo(f.gui.memory(), "##pt_font", bench_text::big_library(), face, 150, 360);
            ImGui::End();
        });
    }
    bool open() const { return !GImGui->OpenPopupStack.empty(); }
};

void BM_FontPopupFrame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    with_counted_toolkit();
    const bool cached = state.range(0) == 1;
    Popup p;
    if (!p.open()) {
        state.SkipWithError("the list did not open");
        return;
    }
    for (int i = 0; i < 10; ++i) p.frame();  // every visible row gets its preview
    p.f.reset_counts();
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            p.f.gui.memory().remove(ui::mem::kFontPreviews);
            state.ResumeTiming();
        }
        p.frame();
    }
    p.f.report(state);
    const auto* previews = p.f.gui.memory().find(ui::mem::kFontPreviews);
    state.counters["previews"] = previews ? double(previews->textures.size()) : 0;
    state.SetLabel(cached ? "cached" : "cold");
}
BENCHMARK(BM_FontPopupFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FontOrder(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const bool kept = state.range(0) == 1;
    const text::FontLibrary& lib = bench_text::big_library();
    ui_test::HeadlessUi gui;
    for (std::size_t i = 0; i < lib.faces().size(); ++i) (void)lib.usable(i);
    std::size_t listed = ui::font_order(gui.memory(), lib).size();
    std::uint64_t allocated = 0;
    for (auto _ : state) {
        if (!kept) gui.memory().remove(ui::mem::kFontOrder);
        const std::uint64_t before = allocations();
        listed = ui::font_order(gui.memory(), lib).size();
        allocated += allocations() - before;
        benchmark::DoNotOptimize(listed);
    }
    state.counters["faces"] = double(listed);
    state.counters["allocations_per_call"] = double(allocated) / double(std::max<std::int64_t>(state.iterations(), 1));
    state.SetLabel(kept ? "kept" : "cold");
}
BENCHMARK(BM_FontOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
