// Typing and pasting into a long text: 20 000 paragraphs, the size of a long body story.
// A keystroke should cost about one walk over the text (the first reference), and a paste of
// k lines must not cost k of them (the second reference).
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <memory>
#include <string>

#include "model/document.h"
#include "editing/para_edit.h"
#include "text/text_layout.h"

namespace {

using namespace para_edit;

constexpr int kParagraphs = 20000;

const RichText& long_text() {
    static const RichText rt = [] {
        RichText t;
        for (int i = 0; i < kParagraphs; ++i) {
            Paragraph p;
            TextRun a, b;
            a.text = "Paragraph " + std::to_string(i) + " of a long story, with caf\xC3\xA9 ";
            b.text = "and a bold tail.";
            b.bold = true;
            p.runs = {a, b};
            t.paragraphs.push_back(std::move(p));
        }
        return t;
    }();
    return rt;
}

std::string plain_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Pasted line " + std::to_string(i) + " of plain text\n";
    return s;
}

struct Page {
    RichText rt;
    std::shared_ptr<const text_layout::LaidOut> cache;
    std::size_t caret = 0, anchor = 0;
    std::optional<TextRun> typing_style;
    Session session() { return Session{Block{&rt, &cache}, caret, anchor, typing_style}; }
};

// Reference: one walk over the paragraphs counting characters, the floor of a keystroke
// that must find its paragraph without an index.
void BM_Reference_TextLen(benchmark::State& state) {
    const RichText& rt = long_text();
    for (auto _ : state) benchmark::DoNotOptimize(richtext::text_len(rt));
}
BENCHMARK(BM_Reference_TextLen)->Unit(benchmark::kMicrosecond);

// The clipboard's text typed in: every "\n" starts a paragraph.
void BM_PastePlainLines(benchmark::State& state) {
    const std::string text = plain_lines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Page page{long_text()};
        page.caret = page.anchor = richtext::text_len(page.rt) / 2;
        state.ResumeTiming();
        Session s = page.session();
        insert(s, text);
        benchmark::DoNotOptimize(page.caret);
    }
}

// Reference: the same paste done as one cut of the whole text per line, the way a naive
// insert would; this grows with lines × paragraphs.
void BM_Reference_PasteLineByLine(benchmark::State& state) {
    const std::string text = plain_lines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        RichText rt = long_text();
        std::size_t p = richtext::text_len(rt) / 2;
        state.ResumeTiming();
        std::size_t start = 0;
        for (std::size_t i = text.find('\n'); i != std::string::npos; start = i + 1, i = text.find('\n', start)) {
            p = rt_insert(rt, p, std::string_view(text).substr(start, i - start), nullptr);
            split_at(rt, p);
            ++p;
        }
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Reference_PasteLineByLine)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PastePlainLines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The internal rich-text clipboard pasted: one range insert.
void BM_PasteRichParagraphs(benchmark::State& state) {
    RichText src;
    for (int i = 0; i < state.range(0); ++i) src.paragraphs.push_back(long_text().paragraphs[std::size_t(i) % kParagraphs]);
    for (auto _ : state) {
        state.PauseTiming();
        Page page{long_text()};
        page.caret = page.anchor = richtext::text_len(page.rt) / 2;
        state.ResumeTiming();
        Session s = page.session();
        insert_richtext(s, src);
        benchmark::DoNotOptimize(page.caret);
    }
}
BENCHMARK(BM_PasteRichParagraphs)->Arg(20000)->Unit(benchmark::kMillisecond);

// 1 000 keystrokes one by one; arg 0 types at the end, 1 in the middle.
void BM_Type1000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Page page{long_text()};
        const std::size_t len = richtext::text_len(page.rt);
        page.caret = page.anchor = state.range(0) == 0 ? len : len / 2;
        state.ResumeTiming();
        Session s = page.session();
        for (int i = 0; i < 1000; ++i) insert(s, i % 7 == 6 ? " " : "e");
        benchmark::DoNotOptimize(page.caret);
    }
    state.SetItemsProcessed(state.iterations() * 1000);  // keystrokes
}
BENCHMARK(BM_Type1000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same keystrokes through a page whose paragraph frame holds the text: the edit block is
// resolved on every keystroke.
void BM_Type1000OnPage(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        document::Document doc;
        document::ParagraphText frame;
        frame.content = long_text();
        doc.objects.emplace_back(std::move(frame));
        doc.edit_para = 0;
        const std::size_t len = richtext::text_len(*block_ref(doc));
        doc.caret = doc.anchor = state.range(0) == 0 ? len : len / 2;
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) insert(doc, i % 7 == 6 ? " " : "e");
        benchmark::DoNotOptimize(doc.caret);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Type1000OnPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Bold over a selection of half the text.
void BM_BoldHalf(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Page page{long_text()};
        const std::size_t len = richtext::text_len(page.rt);
        page.anchor = len / 4;
        page.caret = 3 * len / 4;
        state.ResumeTiming();
        Session s = page.session();
        set_run_attr(s, change::Set{&TextRun::bold, true});
        benchmark::DoNotOptimize(page.rt.paragraphs.data());
    }
}
BENCHMARK(BM_BoldHalf)->Unit(benchmark::kMillisecond);

}  // namespace

PAGERA_BENCHMARK_MAIN()
