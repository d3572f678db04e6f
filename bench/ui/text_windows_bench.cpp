// The Comments and Notes windows over a large project, nothing changing, and a character typed
// into a note.
//
// comments_window_frame: one frame of the Comments window over 500 pages of which 300 carry a
//   comment each (every entry's anchor, page number and excerpt shown).
// notes_window_frame: one frame of the Notes window over 300 notes, the list scrolled to its top.
// notes_keystroke: one character typed into the first note's field, with the note composition of
//   the next frame over the 500 pages whose texts hold the 300 markers.
// allocations_per_frame counts operator new and the toolkit's own allocations.
#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_main.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "app.h"
#include "ui/drawn_at.h"
#include "ui/files/project_files.h"
#include "ui/headless_ui.h"
#include "ui/shell/pass.h"
#include "ui/shell/slots.h"

namespace {

std::uint64_t allocations() { return bench_allocations::with_toolkit(); }

constexpr std::size_t kPages = 500;
constexpr std::uint32_t kThreads = 300;

// A frame of three runs, the middle one carrying a comment or a note marker.
document::Object page_frame(std::size_t page, std::optional<std::uint32_t> comment, std::optional<std::uint32_t> note) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{400};
    f.content = richtext::RichText::plain("Page " + std::to_string(page) + " opens with ", 0, 12,
                                          richtext::default_text_color());
    richtext::TextRun marked = f.content.paragraphs[0].runs[0];
    marked.text = note ? "\u200B" : "a stretch somebody remarked upon at some length";
    marked.comment = comment;
    marked.note = note;
    richtext::TextRun rest = f.content.paragraphs[0].runs[0];
    rest.text = " and goes on with the rest of its paragraph.";
    f.content.paragraphs[0].runs.push_back(std::move(marked));
    f.content.paragraphs[0].runs.push_back(std::move(rest));
    return document::Object(std::move(f));
}

// 500 pages; pages 0, 1, 3, 5, … up to the 300th spread evenly carry one thread each.
struct Project {
    app::App app{text::FontLibrary{}, ui::Shell{}};
    ui_test::HeadlessUi gui;
    ui::PassCaches caches;
    std::uint64_t allocated = 0;
    std::size_t frames = 0;

    explicit Project(bool notes) {
        app.shell.show_start = false;
        app.pages.clear();
        for (std::size_t p = 0; p < kPages; ++p) {
            const std::uint32_t id = std::uint32_t(p * kThreads / kPages) + 1;
            const bool carries = (p * kThreads) % kPages < kThreads;
            document::Document d;
            d.push_object(page_frame(p, carries && !notes ? std::optional(id) : std::nullopt,
                                carries && notes ? std::optional(id) : std::nullopt));
            app.pages.emplace_back(std::move(d));
        }
        for (std::uint32_t id = 1; id <= kThreads; ++id) {
            if (notes) {
                app.shell.notes[id] = notes::Note{
                    richtext::RichText::plain("The text of note " + std::to_string(id) + ", a sentence or so long.",
                                              0, 10, richtext::default_text_color()),
                    1};
            } else {
                app.shell.comments[id] = comments::Comment{"ann", "2024-02-29T13:05:09Z",
                                                           "Comment " + std::to_string(id), {}, false};
            }
        }
        app.shell.next_note_id = app.shell.next_comment_id = kThreads + 1;
        ImGui::SetAllocatorFunctions(bench_allocations::toolkit_alloc, bench_allocations::toolkit_free);
    }

    ui::Pass pass() {
        app::App& a = app;
        return ui::Pass{gui.ctx(),  a.pages,     a.current,     a.layout,        a.tool,         a.pen,
                        a.ellipse_drag, a.shape, a.table_tool,  a.brush,         a.select_drag,  a.direct_drag,
                        a.gradient_drag, a.clipboard, a.text_clipboard, a.fonts, a.view,         a.ruler_grab,
                        a.shell,    gui.memory(), caches};
    }

    // One toolkit frame drawing the window as the pass does.
    void frame(const char* title, void (*window)(ui::Pass&)) {
        const std::uint64_t before = allocations();
        // One reference captured, so that the frame's std::function holds it in place and the
        // count is the window's own.
        const struct {
            Project* self;
            const char* title;
            void (*window)(ui::Pass&);
        } call{this, title, window};
        gui.frame([&call] {
            ui::Pass p = call.self->pass();
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({320, 600});
            ImGui::Begin(call.title);
            call.window(p);
            ImGui::End();
        });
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

void comments_window_frame(benchmark::State& state) {
    Project p(false);
    for (int i = 0; i < 3; ++i) p.frame("Comments", ui::comments_window);
    if (ui_test::find_drawn(p.gui.ctx(), "Comment 1").empty()) {
        state.SkipWithError("the first comment is not listed");
        return;
    }
    p.reset_counts();
    for (auto _ : state) p.frame("Comments", ui::comments_window);
    p.report(state);
}
BENCHMARK(comments_window_frame)->Unit(benchmark::kMicrosecond);

void notes_window_frame(benchmark::State& state) {
    Project p(true);
    for (int i = 0; i < 3; ++i) p.frame("Notes", ui::notes_window);
    p.reset_counts();
    for (auto _ : state) p.frame("Notes", ui::notes_window);
    p.report(state);
}
BENCHMARK(notes_window_frame)->Unit(benchmark::kMicrosecond);

void notes_keystroke(benchmark::State& state) {
    Project p(true);
    const auto compose = [&] { ui::recompose_notes(p.app.pages, p.app.shell, p.app.layout, p.caches.notes); };
    compose();
    for (int i = 0; i < 3; ++i) p.frame("Notes", ui::notes_window);
    const auto label = ui_test::find_drawn(p.gui.ctx(), "Note 1 (footnote)");
    if (label.empty()) {
        state.SkipWithError("the first note is not listed");
        return;
    }
    // A click into the first note's field, under its label.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {label.front().x0 + 20, label.front().y1 + 12};
    for (bool down : {true, false}) {
        io.MouseDown[0] = down;
        p.frame("Notes", ui::notes_window);
    }
    const std::string before = p.app.shell.notes.at(1).content.plain_text();
    p.reset_counts();
    for (auto _ : state) {
        io.AddInputCharacter('a');
        p.frame("Notes", ui::notes_window);
        compose();
    }
    p.report(state);
    const auto it = p.app.shell.notes.find(1);
    if (it == p.app.shell.notes.end() || it->second.content.plain_text().size() <= before.size())
        state.SkipWithError("the typed characters did not reach the note");
}
BENCHMARK(notes_keystroke)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
