// The open project through the shell: saving a 300-page book (drawings, photos, footnotes) with
// `save_to` and opening it with `load_document`; the text export of a 500-page body with 200
// threaded chains; and the note areas' upkeep in a frame where nothing changed.
#include <benchmark/benchmark.h>

#include "bench_book.h"
#include "bench_main.h"
#include "bench_text.h"

#include "exchange/plaintext.h"
#include "ui/files/project_files.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("pagera-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(path);
        // The recent list goes here too, not into the user's own.
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

struct Open {
    std::vector<ui::Page> pages;
    ui::Shell shell;
    page::PageLayout layout;
};

Open book_of(int pages, int footnotes) {
    bench_book::Contents c;
    c.pages = pages;
    c.footnotes = footnotes;
    bench_book::Book book = bench_book::make(c);
    Open o;
    for (document::Document& d : book.pages) o.pages.emplace_back(std::move(d));
    o.shell.notes = std::move(book.notes);
    o.shell.next_note_id = std::uint32_t(o.shell.notes.size() + 1);
    return o;
}

const Open& book300() {
    static const Open o = book_of(300, 200);
    return o;
}

void BM_ShellSave300Pages(benchmark::State& state) {
    ScratchFolder dir;
    Open o = book300();
    const auto path = dir.path / "book.pgr";
    for (auto _ : state) {
        o.shell.unsaved = true;
        if (!ui::save_to(path, o.pages, 0, o.layout, bench_text::library(), o.shell)) state.SkipWithError("save");
    }
    state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_ShellSave300Pages)->Unit(benchmark::kMillisecond);

void BM_ShellOpen300Pages(benchmark::State& state) {
    ScratchFolder dir;
    Open o = book300();
    const auto path = dir.path / "book.pgr";
    ui::save_to(path, o.pages, 0, o.layout, bench_text::library(), o.shell);
    for (auto _ : state) {
        Open back;
        std::size_t current = 0;
        if (!ui::load_document(path, back.pages, current, back.layout, bench_text::library(), back.shell))
            state.SkipWithError("open");
        benchmark::DoNotOptimize(back.pages.data());
    }
}
BENCHMARK(BM_ShellOpen300Pages)->Unit(benchmark::kMillisecond);

// A 500-page body, and 200 chains of three frames each on pages spread over the book.
std::vector<ui::Page> chained_body() {
    Open o = book_of(500, 0);
    bench_text::Words words;
    const std::size_t n = o.pages.size();
    for (std::uint32_t chain = 0; chain < 200; ++chain) {
        for (std::size_t k = 0; k < 3; ++k) {
            document::ParagraphText f;
            f.frame.kind.kind = document::FrameKind::Box{200};
            f.flow = 1000 + chain;
            f.xform = geom::Affine::translate(300, 400 + 40 * double(k));
            f.content = richtext::RichText::plain(words.next(30), 0, 10, {});
            o.pages[(chain * 5 + k * 7) % n].doc.push_object(document::Object(std::move(f)));
        }
    }
    return std::move(o.pages);
}

void BM_ExportBodyText500Pages(benchmark::State& state) {
    const std::vector<ui::Page> pages = chained_body();
    const ui::TextConverter convert = [](const richtext::RichText& rt) { return plaintext::to_text(rt); };
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ui::export_body_text(pages, convert);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["pages"] = double(pages.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ExportBodyText500Pages)->Unit(benchmark::kMillisecond);

// A frame of the editor in which no note reference moved: the upkeep only looks.
void BM_RecomposeNotesIdle300Pages(benchmark::State& state) {
    Open o = book300();
    ui::NoteRefsWatch watch;
    ui::recompose_notes(o.pages, o.shell, o.layout, watch);
    for (auto _ : state) {
        ui::recompose_notes(o.pages, o.shell, o.layout, watch);
        benchmark::DoNotOptimize(o.shell.note_layout_key.data());
    }
    state.counters["notes"] = double(o.shell.notes.size());
}
BENCHMARK(BM_RecomposeNotesIdle300Pages)->Unit(benchmark::kMicrosecond);

}  // namespace

PAGERA_BENCHMARK_MAIN();
