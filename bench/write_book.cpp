// Writes the benchmarks' long book as a project, for measuring the window on it by hand or by a
// script: "write_book OUT.pgr PAGES"; with 0 pages, an empty project of one blank page. Photos,
// drawings and footnotes come as often as in the 500-page book, so that every length begins with
// the same first page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_book.h"
#include "file/file_io.h"
#include "tools/body.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 0) {
        std::fprintf(stderr, "usage: write_book OUT.pgr PAGES\n");
        return 2;
    }
    if (std::atoi(argv[2]) == 0) {
        file_io::Project empty;
        empty.layout = bench_body::letter();
        empty.pages.emplace_back();
        if (auto r = file_io::save_file(argv[1], empty, bench_text::library()); !r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            return 1;
        }
        return 0;
    }
    const int pages = std::atoi(argv[2]);
    const auto per_500 = [&](int n) { return std::max(1, (n * pages + 499) / 500); };
    bench_book::Book book =
        bench_book::make({.pages = pages, .drawings = per_500(30), .photos = per_500(20), .footnotes = per_500(200)});
    // The body is cut around the objects placed on its pages, as the program leaves a book it
    // saves: opened, no page's text is cut anew before it is edited.
    body::PageList settled(std::move(book.pages));
    body::paginate(settled, bench_body::letter(), std::nullopt, bench_text::library(), {});
    book.pages = std::move(settled.pages());
    file_io::Project project;
    project.layout = bench_body::letter();
    project.pages = std::move(book.pages);
    project.next_note_id = std::uint32_t(book.notes.size() + 1);
    project.notes = std::move(book.notes);
    if (auto r = file_io::save_file(argv[1], project, bench_text::library()); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    return 0;
}
