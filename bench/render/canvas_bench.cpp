// Frames of the canvas on a long book: the page scene of the current page, the other visible pages
// of the stack and the active page outline, drawn through the tile cache into a 1280 × 800
// window, as the frame loop draws them.
//
// The book: 350 letter pages, each a body frame of about 600 words of 10 pt DejaVu Sans; every
// fifth page has a picture, every seventh a 6 × 4 table with text.
//
// BM_CanvasScroll: the view scrolls down 37 px a frame (a steady wheel scroll) through the stack.
// BM_CanvasZoomDrag: the zoom changes by 1 % a frame between 0.5 and 2 (a pinch or Cmd-wheel).
// BM_CanvasIdleCaret: a frame while the caret blinks in the body text and nothing else moves.
// BM_CanvasKeystroke: a character typed into the current page's body: its layout, then a frame.
// BM_CanvasNewZoom: the first frame at a zoom not seen before (every visible tile drawn).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/view.h"
#include "render/scene_build.h"
#include "render/tiles.h"
#include "text/laid_out.h"
#include "text/text.h"
#include "text/text_layout.h"
#include "tools/tool_states.h"

namespace {

using geom::Affine;

constexpr int kW = 1280, kH = 800;
constexpr std::uint32_t kPages = 350;
constexpr double kPageW = 612, kPageH = 792;
const vg::Color kBase = vg::Color::rgb8(46, 46, 48);
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const char* const kWords[] = {"the", "typesetting", "of", "long", "documents", "depends", "on", "careful",
                              "hyphenation", "and", "a", "line", "breaker", "that", "handles", "paragraphs",
                              "quickly", "while", "keeping", "every", "measurement", "exact"};

color::Hsva rgb(int r, int g, int b) {
    return color::Hsva::from_srgb(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

// Only whole paragraphs of 60 words are made: 600 words give ten, and a count below 60 gives none.
// The step of 3 shares no factor with the 22 words, so a paragraph runs through all of them before
// one repeats; 7 shifts where each paragraph starts.
richtext::RichText body_text(int words) {
    richtext::RichText rt;
    for (int p = 0; p < words / 60; ++p) {
        std::string s;
        for (int i = 0; i < 60; ++i) s += std::string(kWords[(p * 7 + i * 3) % std::size(kWords)]) + " ";
        rt.paragraphs.push_back(richtext::RichText::plain(s, 0, 10, rgb(20, 20, 20)).paragraphs[0]);
    }
    return rt;
}

// Each benchmark builds its own Book, so the tile cache starts empty and no tiles carry over from
// another benchmark.
struct Book {
    text::FontLibrary fonts{std::vector<text::FontFace>{{"DejaVu Sans", kSans, 0}}};
    std::vector<document::Document> pages;
    view::Viewport view;
    tiles::TileCache cache;
    vg::Scene scene;
    // Stays 0 throughout: scrolling moves only view.offset, so page 0 is built in every frame,
    // even out of sight, and the other pages are placed relative to it.
    std::uint32_t current = 0;

    Book() {
        document::ParagraphText body;
        body.frame.kind = document::FrameKind::Page{kPageW - 144};
        body.frame.height = kPageH - 144;
        body.xform = Affine::translate(72, 72);
        body.content = body_text(600);
        // Laid out once, before the page loop; the copies put on the 350 pages take this layout
        // with them.
        body.layout = std::make_shared<const text_layout::LaidOut>(
            text_layout::layout(body.content, fonts, {}, body.frame.usable_width()));
        document::ImageObject img;
        img.image.width = img.image.height = 64;
        img.image.rgba = std::make_shared<const std::vector<std::uint8_t>>(64 * 64 * 4, std::uint8_t(180));
        img.xform = Affine::translate(300, 400) * Affine::scale(3);
        document::TableObject table;
        table.col_widths = {70, 70, 70, 70};
        table.row_heights = {22, 22, 22, 22, 22, 22};
        for (int r = 0; r < 6; ++r) {
            table.cells.emplace_back();
            for (int c = 0; c < 4; ++c) {
                document::TableCell cell;
                cell.content = richtext::RichText::plain("cell text", 0, 9, rgb(0, 0, 0));
                cell.layout = std::make_shared<const text_layout::LaidOut>(text_layout::layout(cell.content, fonts, {}, 64));
                table.cells.back().push_back(cell);
            }
        }
        table.internal = table.external = document::FrameBorder{rgb(120, 120, 120), 1, 0, 0};
        table.xform = Affine::translate(160, 560);
        pages.resize(kPages);
        for (std::uint32_t i = 0; i < kPages; ++i) {
            // The body goes in first, so it is objects[0] on every page; the caret and keystroke
            // benchmarks rely on that index.
            pages[i].objects.push_back(document::Object(body));
            if (i % 5 == 0) {
                // The 70 pictures share one pixel buffer, but a fresh id for each keeps them
                // distinct to whatever tells images apart by id.
                img.image.id = vg::next_image_id();
                pages[i].objects.push_back(document::Object(img));
            }
            if (i % 7 == 0) pages[i].objects.push_back(document::Object(table));
        }
        view.set_work(0, 0, kW, kH, kPageW, kPageH);
        view.zoom_at(0, 0, 1.25);
    }

    // One frame: the current page, the visible others, the outline, then the tiles.
    std::size_t frame() {
        // The scene is scaled by the zoom but not moved by the scroll offset, which goes to the
        // tile cache separately; a scroll therefore leaves the coordinates of what is drawn
        // unchanged.
        const Affine canvas = Affine::scale(view.zoom);
        const scene_build::ToolStates tools{};
        scene_build::build(scene, tools, pages[current], {canvas, view.zoom, kPageW, kPageH}, fonts, {}, {});
        // The window taken back to page points: subtract the offset, divide by the zoom. At zoom
        // 1.25 and offset y -100, the 800 px height covers y 80 to 720.
        const geom::Rect visible{(view.work.x0 - view.offset.x) / view.zoom, (view.work.y0 - view.offset.y) / view.zoom,
                                 (view.work.x1 - view.offset.x) / view.zoom, (view.work.y1 - view.offset.y) / view.zoom};
        for (std::uint32_t p : view::stack_visible_pages(visible, current, kPages, false, kPageW, kPageH)) {
            if (p == current) continue;
            const geom::Point at = view::stack_page_origin(p, current, false, kPageW, kPageH);
            scene_build::append_page(scene, pages[p], fonts,
                                     {canvas * Affine::translate(at.x, at.y), view.zoom, kPageW, kPageH}, {});
        }
        // Comes after the pages so that the outline is drawn over them.
        scene_build::draw_active_page_outline(scene, canvas, kPageW, kPageH, view.zoom);
        return cache.frame(current, view.zoom, 1.0, scene, Affine::identity(), view.offset, kW, kH, kBase).size();
    }
};

// On false the run is already marked as failed, and the caller must return before it builds a
// Book, whose only face is this file.
bool have_font(benchmark::State& state) {
    if (std::filesystem::exists(kSans)) return true;
    state.SkipWithError("DejaVu Sans is not installed");
    return false;
}

// `rendered` is the sum over all timed frames, which kAvgIterations divides by the iteration
// count; tiles_kept is the cache size after the last frame.
void report(benchmark::State& state, const Book& b, std::size_t rendered) {
    state.counters["tiles_drawn_per_frame"] =
        benchmark::Counter(double(rendered), benchmark::Counter::kAvgIterations);
    state.counters["tiles_kept"] = double(b.cache.size());
}

void BM_CanvasScroll(benchmark::State& state) {
    if (!have_font(state)) return;
    Book b;
    // An untimed frame first, so that the tiles of the starting view are not charged to the
    // scroll.
    b.frame();
    double step = -37;
    std::size_t rendered = 0;
    // Two pages short of the end, counting 24 points between pages: 348 × 816 points, or 354,960
    // px at zoom 1.25.
    const double bottom = -(double(kPages) - 2) * (kPageH + 24) * b.view.zoom;
    for (auto _ : state) {
        b.view.offset.y += step;
        // The turn comes after the limit is passed; the next step of the same length leads back
        // inside, so the direction does not flip again at once.
        if (b.view.offset.y < bottom || b.view.offset.y > 90) step = -step;
        benchmark::DoNotOptimize(b.frame());
        rendered += b.cache.stats().rendered;
    }
    report(state, b, rendered);
}
BENCHMARK(BM_CanvasScroll)->Unit(benchmark::kMillisecond);

void BM_CanvasZoomDrag(benchmark::State& state) {
    if (!have_font(state)) return;
    Book b;
    b.frame();
    double factor = 1.01;
    std::size_t rendered = 0;
    for (auto _ : state) {
        // Tested before the step is applied, so the zoom stays within 0.5 and 2. From 1.25, 47
        // steps reach about 1.995; the next would give 2.015, so the factor becomes 1/1.01 and the
        // zoom shrinks.
        if (b.view.zoom * factor > 2 || b.view.zoom * factor < 0.5) factor = 1 / factor;
        b.view.zoom_at(640, 400, factor);
        benchmark::DoNotOptimize(b.frame());
        rendered += b.cache.stats().rendered;
    }
    report(state, b, rendered);
}
BENCHMARK(BM_CanvasZoomDrag)->Unit(benchmark::kMillisecond);

void BM_CanvasIdleCaret(benchmark::State& state) {
    if (!have_font(state)) return;
    Book b;
    b.pages[0].edit_para = 0;
    // Caret and anchor together mean an empty selection; position 400 falls in the first
    // paragraph, which has 423 characters.
    b.pages[0].caret = b.pages[0].anchor = 400;
    b.frame();
    bool on = true;
    std::size_t rendered = 0;
    for (auto _ : state) {
        on = !on;
        scene_build::set_caret_visible(on);
        benchmark::DoNotOptimize(b.frame());
        rendered += b.cache.stats().rendered;
    }
    // The caret flag is not part of the Book, so it is put back for benchmarks that run later in
    // the same process.
    scene_build::set_caret_visible(true);
    report(state, b, rendered);
}
BENCHMARK(BM_CanvasIdleCaret)->Unit(benchmark::kMillisecond);

void BM_CanvasKeystroke(benchmark::State& state) {
    if (!have_font(state)) return;
    Book b;
    document::Document& page = b.pages[0];
    page.edit_para = 0;
    page.caret = page.anchor = 400;
    b.frame();
    std::size_t rendered = 0;
    for (auto _ : state) {
        auto& body = *page.objects[0].get_if<document::ParagraphText>();
        auto& run = body.content.paragraphs[1].runs[0];
        // Keeps the cost of a keystroke level however many iterations run: the 409 characters at
        // the start are cut to 300, then the run grows from 301 to 401 and is cut again.
        if (run.text.size() > 400) run.text.resize(300);
        run.text.insert(20, "x");
        // The whole body is laid out again, inside the timing. A new object replaces the old,
        // which is const and may be shared with other pages.
        body.layout = std::make_shared<const text_layout::LaidOut>(
            text_layout::layout(body.content, b.fonts, {}, body.frame.usable_width()));
        ++page.caret;
        page.anchor = page.caret;
        benchmark::DoNotOptimize(b.frame());
        rendered += b.cache.stats().rendered;
    }
    report(state, b, rendered);
}
BENCHMARK(BM_CanvasKeystroke)->Unit(benchmark::kMillisecond);

void BM_CanvasNewZoom(benchmark::State& state) {
    if (!have_font(state)) return;
    Book b;
    b.frame();
    std::size_t rendered = 0;
    double z = 1.0;
    for (auto _ : state) {
        z = z > 1.9 ? 1.0 : z + 0.05;
        b.view.zoom = z;
        // Set outright, not through zoom_at, so the page corner sits at window point (220, 90) at
        // every zoom. Even at 1.0 the window ends at page y 710, above the page's bottom edge at
        // 792.
        b.view.offset = {220, 90};
        benchmark::DoNotOptimize(b.frame());
        rendered += b.cache.stats().rendered;
    }
    report(state, b, rendered);
}
BENCHMARK(BM_CanvasNewZoom)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
