// The styles panels over a long document: a 500-page body whose 4 000 paragraphs are every other
// one tagged "Heading 1" (2 000 tagged), every page laid out.
//
// styles_window_frame/0, /1: one interface pass with the Styles window closed (0) or open on
//   Heading 1 (1), nothing changing; the difference is the window's idle cost.
//   allocations_per_frame counts operator new and the toolkit's own allocations.
// style_usage_count/0, /1: the window's usage count of Heading 1 over the 500 pages, made afresh
//   (0) or asked of the count kept between frames with nothing changed (1).
// define_style_everywhere: "Heading 1" given another size on every page (its registries and
//   its 2 000 paragraphs), then the current page laid out again as the next frame does.
// apply_style_to_paragraphs/N: a named style given to N selected paragraphs of one frame, and
//   the frame laid out again.
// graphic_style_redefine: a graphic style taken again from a path and carried to the 10 000
//   paths tagged with it over 500 pages and the three variants of each of three masters.
// font_editor_idle_frame: one frame of the Font Editor window on DejaVu Sans with the default
//   sample, nothing changing.
// kerning_drag: 120 frames of a drag on the kerning field over a font of 10 000 pairs, the press
//   and the release included; seconds_per_frame is the frame's cost, history_entries what the
//   drag left in the editor's history.
// document_fonts_frame: one frame of the Document Fonts window over 3 000 faces, nothing changing.
// save_as_document_font: DejaVu Sans saved into the page as a new document font, and read back
//   as the editor does in the next frame.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_app.h"
#include "bench_body.h"
#include "bench_main.h"
#include "bench_text.h"

#include <atomic>
#include <cstdlib>

#include "app.h"
#include "editing/para_edit.h"
#include "flow/document_frame.h"
#include "tools/body.h"
#include "ui/drawn_at.h"
#include "ui/headless_ui.h"
#include "ui/ui_probe.h"
#include "ui/shell/memory.h"
#include "ui/shell/pass.h"
#include "ui/shell/slots.h"
#include "ui/shell/theme.h"
#include "ui/shell/ui_font.h"
#include "ui/styles/graphic_styles.h"
#include "ui/styles/style_propagation.h"
#include "ui/styles/font_editor.h"
#include "ui/styles/styles_state.h"
#include "ui/windows/window_results.h"

namespace {

std::uint64_t allocations() { return bench_allocations::with_toolkit(); }

// The body of `pages` pages, every other paragraph tagged Heading 1, every page laid out.
body::PageList tagged_book(int pages) {
    richtext::RichText story = bench_body::story_of(pages * bench_body::kParagraphsPerPage);
    for (std::size_t i = 0; i < story.paragraphs.size(); i += 2) story.paragraphs[i].style_name = "Heading 1";
    body::PageList list = bench_body::one_frame(std::move(story));
    body::paginate(list, bench_body::letter(), std::nullopt, bench_text::library(), {});
    return list;
}

struct Book {
    app::App app;
    explicit Book(int pages) : app(text::FontLibrary(bench_text::library().faces()), ui::Shell{}) {
        app.shell.show_start = false;
        bench_app::take_pages(app, tagged_book(pages));
        for (ui::Page& p : app.pages) document::relayout_doc_body(p.doc, app.fonts, p.doc.embedded_font_data());
        app.current = app.pages.size() / 2;
    }
    std::size_t tagged() const { return ui::style_usage(app.pages, "Heading 1"); }
};

// ---- The Styles window --------------------------------------------------------------------------

void styles_window_frame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    ImGui::SetAllocatorFunctions(bench_allocations::toolkit_alloc, bench_allocations::toolkit_free);
    Book b(500);
    ui_test::HeadlessUi gui;
    ui_test::use_interface_fonts(gui);
    if (state.range(0)) {
        ui::open_styles_window(gui.memory(), b.app.page().doc);
        gui.memory().find(ui::mem::kStylesDialog)->selected_para = "Heading 1";
    }
    for (int i = 0; i < 3; ++i) gui.pass(b.app);
    const std::uint64_t before = allocations();
    std::size_t frames = 0;
    for (auto _ : state) {
        gui.pass(b.app);
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(allocations() - before) / double(std::max<std::size_t>(frames, 1));
    state.counters["tagged"] = double(b.tagged());
}
BENCHMARK(styles_window_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void style_usage_count(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(500);
    ui::StyleUsageCache cache;
    const bool kept = state.range(0) != 0;
    (void)ui::style_usage(b.app.pages, "Heading 1", cache);
    const std::uint64_t before = allocations();
    for (auto _ : state) {
        const std::size_t n = kept ? ui::style_usage(b.app.pages, "Heading 1", cache) : ui::style_usage(b.app.pages, "Heading 1");
        benchmark::DoNotOptimize(n);
    }
    state.counters["allocations"] = double(allocations() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["tagged"] = double(b.tagged());
}
BENCHMARK(style_usage_count)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Propagation and applying -------------------------------------------------------------------

void define_style_everywhere(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    Book b(500);
    richtext::NamedStyle heading = b.app.page().doc.named_styles.front();
    for (const richtext::NamedStyle& s : b.app.page().doc.named_styles)
        if (s.name == "Heading 1") heading = s;
    bool big = false;
    for (auto _ : state) {
        heading.run.size = (big = !big) ? 13 : 12;
        ui::define_style_everywhere(b.app.pages, b.app.shell, heading);
        document::Document& doc = b.app.page().doc;
        document::relayout_doc_body(doc, b.app.fonts, doc.embedded_font_data());
    }
    state.counters["tagged"] = double(b.tagged());
}
BENCHMARK(define_style_everywhere)->Unit(benchmark::kMillisecond);

void apply_style_to_paragraphs(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    const int n = int(state.range(0));
    document::Document doc;
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{400};
    frame.content = bench_body::story_of(n);
    doc.push_object(frame);
    doc.edit_para = 0;
    doc.edit_path = {0};
    doc.anchor = 0;
    doc.caret = richtext::text_len(doc.objects[0].get_if<document::ParagraphText>()->content);
    const text::FontLibrary& fonts = bench_text::library();
    auto& f = *doc.objects[0].get_if<document::ParagraphText>();
    document::relayout(f, fonts, {});
    const richtext::NamedStyle a = doc.named_styles.front(), b = doc.named_styles.back();
    bool first = false;
    for (auto _ : state) {
        para_edit::apply_named_style(doc, (first = !first) ? a : b);
        document::relayout(*doc.objects[0].get_if<document::ParagraphText>(), fonts, {});
    }
}
BENCHMARK(apply_style_to_paragraphs)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- Graphic styles -----------------------------------------------------------------------------

document::Document path_page(int paths) {
    document::Document d;
    for (int i = 0; i < paths; ++i) {
        document::VectorPath p = document::VectorPath::rect(
            {10.0 * i, 10}, {10.0 * i + 8, 18}, document::FillStyle::solid(document::paint_srgb(0, 0, 255)), std::nullopt, 1);
        p.gstyle = "Fill";
        if (i % 4 == 0) {
            document::Group g;
            g.children.push_back(document::Object(std::move(p)));
            d.push_object(document::Object(std::move(g)));
        } else {
            d.push_object(document::Object(std::move(p)));
        }
    }
    return d;
}

void graphic_style_redefine(benchmark::State& state) {
    std::vector<ui::Page> pages;
    ui::Shell shell;
    for (int i = 0; i < 500; ++i) pages.emplace_back(path_page(19));
    for (int m = 0; m < 3; ++m) {
        document::Master master;
        master.page = path_page(19);
        master.even = path_page(19);
        master.first = path_page(19);
        shell.masters.emplace_back("M" + std::to_string(m), std::move(master));
    }
    // 500 × 19 + 9 × 19 = 9 671 tagged paths, and 329 more on the current page: 10 000.
    const std::size_t current = 250;
    document::Document& cur = pages[current].doc;
    for (int i = 0; i < 329; ++i) cur.push_object(path_page(1).objects[0]);
    document::VectorPath red = document::VectorPath::rect({0, 0}, {5, 5}, document::FillStyle::solid(document::paint_srgb(255, 0, 0)), std::nullopt, 1);
    document::VectorPath green = red;
    green.fill = document::FillStyle::solid(document::paint_srgb(0, 160, 0));
    cur.push_object(document::Object(red));
    cur.push_object(document::Object(green));
    const std::size_t r = cur.objects.size() - 2;
    shell.gstyles = {document::GraphicStyle::from_path("Fill", red)};
    bool flip = false;
    for (auto _ : state) {
        cur.select_only(r + ((flip = !flip) ? 1 : 0));
        ui::redefine_gstyle(pages, current, shell, 0);
    }
}
BENCHMARK(graphic_style_redefine)->Unit(benchmark::kMillisecond);

// ---- The font editor and Document Fonts -----------------------------------------------------------

// An application over `fonts` whose windows are drawn one at a time, as the pass draws them.
struct FontWindows {
    app::App app;
    ui_test::HeadlessUi gui;
    ui::PassCaches caches;
    std::uint64_t allocated = 0;
    std::size_t frames = 0;

    explicit FontWindows(const text::FontLibrary& fonts) : app(text::FontLibrary(fonts.faces()), ui::Shell{}) {
        app.shell.show_start = false;
        ImGui::SetAllocatorFunctions(bench_allocations::toolkit_alloc, bench_allocations::toolkit_free);
        ui_test::use_interface_fonts(gui);
        ImGui::GetIO().MousePos = {1200, 780};  // away from every row: no hover text
    }
    // The editor on library face `face`, as Format ▸ Edit Font… opens it.
    bool open_editor(std::size_t face) {
        app.shell.show_font_editor = true;
        app.shell.font_edit_target = ui::FontSource{ui::kFontSourceLibrary, face};
        ui::load_font_source(app.shell, app.page().doc, app.fonts, &ui::font_editor_blob(gui.memory()));
        return app.shell.editable_font.has_value();
    }
    void frame(const char* title, void (*window)(ui::Pass&)) {
        const std::uint64_t before = allocations();
        // Lent by reference, so that the toolkit frame's callable allocates nothing of its own.
        const auto body = [&] {
            app::App& a = app;
            ui::Pass p{gui.ctx(),       a.pages,     a.current,  a.layout,         a.tool,        a.pen,
                       a.ellipse_drag,  a.shape,     a.table_tool, a.brush,        a.select_drag, a.direct_drag,
                       a.gradient_drag, a.clipboard, a.text_clipboard, a.fonts,    a.view,        a.ruler_grab,
                       a.shell,         gui.memory(), caches};
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({760, 640});
            ImGui::Begin(title);
            window(p);
            ImGui::End();
        };
        gui.frame(std::cref(body));
        allocated += allocations() - before;
        ++frames;
    }
    void editor_frame() { frame("Font Editor", ui::font_editor_window); }
    void reset_counts() {
        allocated = 0;
        frames = 0;
    }
    void report(benchmark::State& state) const {
        state.counters["allocations_per_frame"] = double(allocated) / double(std::max<std::size_t>(frames, 1));
    }
};

void font_editor_idle_frame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    FontWindows w(bench_text::library());
    if (!w.open_editor(0)) {
        state.SkipWithError("DejaVu Sans does not load into the editor");
        return;
    }
    for (int i = 0; i < 3; ++i) w.editor_frame();
    w.reset_counts();
    for (auto _ : state) w.editor_frame();
    w.report(state);
    state.counters["glyphs"] = double(w.app.shell.editable_font->glyphs.size());
}
BENCHMARK(font_editor_idle_frame)->Unit(benchmark::kMicrosecond);

void kerning_drag(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    FontWindows w(bench_text::library());
    if (!w.open_editor(0)) {
        state.SkipWithError("DejaVu Sans does not load into the editor");
        return;
    }
    // The font's own pairs, then pairs of its lowest characters up to 10 000.
    font_edit::EditableFont& font = *w.app.shell.editable_font;
    for (auto l = font.glyphs.begin(); l != font.glyphs.end() && font.kerning.size() < 10000; ++l)
        for (auto r = font.glyphs.begin(); r != font.glyphs.end() && font.kerning.size() < 10000; ++r)
            font.kerning.try_emplace({l->first, r->first}, std::int16_t(-10));
    font.kerning.erase({U'A', U'V'});
    for (int i = 0; i < 3; ++i) w.editor_frame();
    // The kerning field follows the two character fields on the row above "Try:".
    const auto tries = ui_test::find_drawn(w.gui.ctx(), "Try:");
    if (tries.empty()) {
        state.SkipWithError("the kerning row was not drawn");
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 field{tries.front().x0 + 2 * (20 + style.ItemSpacing.x) + 35,
                       tries.front().y0 - style.ItemSpacing.y - ImGui::GetFrameHeight() / 2 - 1};
    ImGuiIO& io = ImGui::GetIO();
    std::size_t moved = 0, entries = 0, frames = 0;
    for (auto _ : state) {
        w.app.shell.font_history.clear();
        io.MousePos = field;
        w.editor_frame();
        io.MouseDown[0] = true;
        w.editor_frame();
        for (int i = 0; i < 120; ++i) {
            io.MousePos.x += i % 2 == 0 ? 7 : -3;  // on the whole leftwards: the value changes each frame
            w.editor_frame();
        }
        io.MouseDown[0] = false;
        w.editor_frame();
        frames += 123;
        moved += ui::kerning_of(font, {U'A', U'V'}) != 0;
        entries = w.app.shell.font_history.undo_steps.size();
        state.PauseTiming();
        font.kerning.erase({U'A', U'V'});
        state.ResumeTiming();
    }
    if (moved == 0) state.SkipWithError("the drag did not reach the kerning field");
    state.counters["pairs"] = double(font.kerning.size());
    state.counters["history_entries"] = double(entries);
    state.counters["seconds_per_frame"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(kerning_drag)->Unit(benchmark::kMillisecond);

void document_fonts_frame(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    FontWindows w(bench_text::big_library());
    // A curated set of a hundred faces, some ticked among the rows in view.
    for (std::size_t i = 0; i < 3000; i += 30) w.app.shell.doc_fonts.push_back(w.app.fonts.name(i));
    for (int i = 0; i < 3; ++i) w.frame("Document Fonts", ui::document_fonts_window);
    w.reset_counts();
    for (auto _ : state) w.frame("Document Fonts", ui::document_fonts_window);
    w.report(state);
    state.counters["faces"] = double(w.app.fonts.faces().size());
}
BENCHMARK(document_fonts_frame)->Unit(benchmark::kMicrosecond);

void save_as_document_font(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    FontWindows w(bench_text::library());
    std::size_t saved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document::Document& page = w.app.page().doc;
        page.embedded_fonts.clear();
        const bool opened = w.open_editor(0);
        state.ResumeTiming();
        if (!opened || !ui::save_font_as_new(w.app.shell, page, "")) {
            state.SkipWithError("DejaVu Sans was not saved");
            return;
        }
        // The next frame reads the saved font back into the editor.
        ui::load_font_source(w.app.shell, page, w.app.fonts, &ui::font_editor_blob(w.gui.memory()));
        saved += w.app.shell.editable_font.has_value();
    }
    state.counters["reloaded"] = double(saved) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(save_as_document_font)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
