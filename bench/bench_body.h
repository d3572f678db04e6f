// Bodies for the benchmarks that work on long documents: a story of generated paragraphs in
// DejaVu Sans and Liberation Serif, poured into the body frame of a Letter page with 36-point
// margins, and paginated into as many pages as it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "bench_text.h"
#include "model/document.h"
#include "model/page.h"
#include "text/richtext.h"
#include "tools/body.h"

namespace bench_body {

// Paragraphs of 90 words in two runs of different faces and sizes; some with widow control.
inline richtext::RichText story_of(int paragraphs) {
    bench_text::Words w;
    richtext::RichText rt;
    for (int p = 0; p < paragraphs; ++p) {
        richtext::Paragraph para;
        para.style.space_after = 6;
        para.style.widow_orphan = p % 2 == 0;
        for (int r = 0; r < 2; ++r) {
            richtext::TextRun run;
            run.font = std::uint64_t(r);
            run.size = r == 0 ? 10 : 11;
            run.text = w.next(45);
            para.runs.push_back(std::move(run));
        }
        rt.paragraphs.push_back(std::move(para));
    }
    return rt;
}

// About 8 paragraphs fill a page.
inline constexpr int kParagraphsPerPage = 8;

inline page::PageLayout letter() { return page::PageLayout{}; }

inline body::PageList one_frame(richtext::RichText story, page::PageTemplate tmpl = {}) {
    body::PageList pages({document::Document{}});
    pages.doc_mut(0).body_template = tmpl;
    body::BodyDefaults d;
    body::ensure_body_through(pages, 0, letter(), [](std::size_t) { return letter().margins; }, d);
    pages.doc_mut(0).objects[0].get_if<document::ParagraphText>()->content = std::move(story);
    return pages;
}

inline body::PageList paginated(int pages_wanted) {
    body::PageList pages = one_frame(story_of(pages_wanted * kParagraphsPerPage));
    body::paginate(pages, letter(), std::nullopt, bench_text::library(), {});
    return pages;
}

}  // namespace bench_body
