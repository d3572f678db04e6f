// The shell's own windows on large inputs: a frame of the interface with the Import Text File
// window open on a 50 MB file (the preview is made once per encoding, so a frame costs what the
// window draws), the first frame after another encoding was chosen, and the word count of a
// 500-page document (the window recounts at most once a second).
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "bench_text.h"

#include "exchange/text_encoding.h"
#include "text/text.h"
#include "ui/headless_ui.h"
#include "ui/shell/status.h"
#include "ui/files/text_import.h"

namespace {

// 50 MB of KOI8-R text in lines of about 70 characters.
const std::vector<std::uint8_t>& big_file() {
    static const std::vector<std::uint8_t> bytes = [] {
        const std::uint8_t line[] = {0xF7, 0x20, 0xCE, 0xC1, 0xDE, 0xC1, 0xCC, 0xC5, 0x20, 0xC2, 0xD9, 0xCC,
                                     0xCF, 0x20, 0xF3, 0xCC, 0xCF, 0xD7, 0xCF, 0x2C, 0x20, 0xC9, 0x20, 0xF3,
                                     0xCC, 0xCF, 0xD7, 0xCF, 0x20, 0xC2, 0xD9, 0xCC, 0xCF, 0x20, 0xD5, 0x20,
                                     0xE2, 0xCF, 0xC7, 0xC1, 0x2C, 0x20, 0xC9, 0x20, 0xF3, 0xCC, 0xCF, 0xD7,
                                     0xCF, 0x20, 0xC2, 0xD9, 0xCC, 0xCF, 0x20, 0xE2, 0xCF, 0xC7, 0x2E, 0x0D, 0x0A};
        std::vector<std::uint8_t> out;
        out.reserve(50u << 20);
        while (out.size() + sizeof line <= (50u << 20)) out.insert(out.end(), std::begin(line), std::end(line));
        return out;
    }();
    return bytes;
}

struct Rig {
    Rig() : app(text::FontLibrary{}, ui::Shell{}) {
        app.shell.show_start = false;
        ui::TextImport t;
        t.path = "/tmp/big.txt";
        t.bytes = big_file();
        t.detected = std::string(text_encoding::info(text_encoding::detect(t.bytes)).label);
        app.shell.text_import = std::move(t);
    }
    ui_test::HeadlessUi ui;
    app::App app;
};

void BM_ImportTextWindowFrame(benchmark::State& st) {
    Rig rig;
    rig.ui.pass(rig.app);  // the first frame makes the preview
    for (auto _ : st) rig.ui.pass(rig.app);
    st.counters["bytes"] = double(big_file().size());
}

void BM_ImportTextWindowNewEncoding(benchmark::State& st) {
    Rig rig;
    rig.ui.pass(rig.app);
    const char* keys[] = {"win1251", "koi8r", "auto", "ibm866"};
    std::size_t k = 0;
    for (auto _ : st) {
        rig.app.shell.text_import->encoding = keys[k++ % std::size(keys)];
        rig.ui.pass(rig.app);
    }
}

// 500 pages, each a frame of 12 paragraphs of 40 words.
std::vector<ui::Page> long_document() {
    bench_text::Words words;
    std::vector<ui::Page> pages;
    for (int p = 0; p < 500; ++p) {
        document::ParagraphText f;
        f.content.paragraphs.clear();
        for (int i = 0; i < 12; ++i)
            f.content.paragraphs.push_back(richtext::RichText::plain(words.next(40), 0, 11, {}).paragraphs[0]);
        document::Document d;
        d.push_object(document::Object(std::move(f)));
        pages.emplace_back(std::move(d));
    }
    return pages;
}

void BM_WordCount500Pages(benchmark::State& st) {
    const std::vector<ui::Page> pages = long_document();
    std::uint64_t words = 0;
    for (auto _ : st) {
        const ui::WordCount c = ui::count_words(pages);
        words = c.stats.words;
        benchmark::DoNotOptimize(words);
    }
    st.counters["words"] = double(words);
}

// A frame's word count while the window is open: the cached count, within its second.
void BM_WordCountCachedFrame500Pages(benchmark::State& st) {
    const std::vector<ui::Page> pages = long_document();
    ui_test::HeadlessUi headless;
    ui::word_count_at(headless.memory(), pages, 0.0);
    for (auto _ : st) benchmark::DoNotOptimize(ui::word_count_at(headless.memory(), pages, 0.5).stats.words);
}

}  // namespace

BENCHMARK(BM_ImportTextWindowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImportTextWindowNewEncoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCount500Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCountCachedFrame500Pages)->Unit(benchmark::kNanosecond);

PAGERA_BENCHMARK_MAIN();
