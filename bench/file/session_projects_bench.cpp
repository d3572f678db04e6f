// A long session of projects: 200 project files, each with its own embedded font (DejaVu Sans
// with one byte of its header changed, so that no two are the same font), written first, then
// opened one after another in one process, their text laid out with kerning in the embedded font
// and the project closed. What the process keeps of closed projects shows in its resident
// memory, printed after the first 10 projects and after all 200; a session that forgets them
// ends within a few per cent of the first figure.
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_memory.h"
#include "bench_text.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file/file_io.h"
#include "flow/document_frame.h"
#include "model/document.h"
#include "temp_dir.h"
#include "text/text.h"

namespace {

constexpr int kProjects = 200;
constexpr int kFramesPerPage = 3;

using Bytes = std::vector<std::uint8_t>;

std::uint32_t be32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The font with its 'head' table's checksum adjustment set to `n`: a font no other project has,
// drawn the same.
Bytes font_numbered(Bytes font, std::uint32_t n) {
    const std::size_t tables = std::size_t(font[4]) << 8 | font[5];
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (be32(font, record) != 0x68656164) continue;  // 'head'
        const std::size_t at = be32(font, record + 8) + 8;
        for (int k = 0; k < 4; ++k) font[at + std::size_t(k)] = static_cast<std::uint8_t>(n >> (24 - 8 * k));
    }
    return font;
}

// One page of three frames of prose set in the page's embedded font.
file_io::Project project_with(Bytes font, bench_text::Words& words) {
    document::Document page;
    page.kerning = true;
    page.embedded_fonts.push_back(std::make_shared<const Bytes>(std::move(font)));
    for (int f = 0; f < kFramesPerPage; ++f) {
        document::ParagraphText frame;
        frame.frame.kind = document::FrameKind::Box{170};
        frame.frame.height = 700;
        frame.xform = geom::Affine::translate(36 + 185.0 * f, 36);
        for (int p = 0; p < 6; ++p) {
            richtext::Paragraph para;
            richtext::TextRun run;
            run.embedded = 0;
            run.size = 10;
            run.text = words.next(60);
            para.runs.push_back(std::move(run));
            frame.content.paragraphs.push_back(std::move(para));
        }
        page.push_object(document::Object(std::move(frame)));
    }
    file_io::Project p;
    p.pages.push_back(std::move(page));
    return p;
}

// Opens the project, lays out its text as the window does on opening, and lets it all go.
std::size_t open_and_close(const std::filesystem::path& path) {
    auto project = file_io::open_file(path, bench_text::library());
    if (!project) return 0;
    std::size_t lines = 0;
    for (document::Document& page : project->pages) {
        const std::vector<text::FontData> embedded = page.embedded_font_data();
        text::KERNING = page.kerning;
        for (document::Object& o : page.objects)
            if (auto* frame = o.get_if<document::ParagraphText>()) {
                document::relayout(*frame, bench_text::library(), embedded);
                if (frame->layout) lines += frame->layout->lines.size();
            }
        text::KERNING = false;
    }
    return lines;
}

void BM_SessionOfProjects(benchmark::State& state) {
    if (bench_text::fonts_missing(state)) return;
    std::ifstream in(bench_text::library().faces()[0].path, std::ios::binary);
    const Bytes dejavu{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    test_files::TempDir dir;
    std::vector<std::filesystem::path> paths;
    bench_text::Words words;
    for (int i = 0; i < kProjects; ++i) {
        paths.push_back(dir.path() / ("project_" + std::to_string(i) + ".pgr"));
        const auto saved =
            file_io::save_file(paths.back(), project_with(font_numbered(dejavu, std::uint32_t(i)), words),
                               bench_text::library());
        if (!saved) return state.SkipWithError(saved.error().c_str());
    }
    std::size_t lines = 0;
    bench_memory::session_growth(state, kProjects, [&](int i) { lines += open_and_close(paths[std::size_t(i)]); });
    if (lines == 0) state.SkipWithError("no project opened");
    benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_SessionOfProjects)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
