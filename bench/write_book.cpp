// Writes the benchmarks' long book as a project, for measuring the window on it by hand or by a
// script: "write_book OUT.pgr PAGES".
#include <cstdio>
#include <cstdlib>

#include "bench_book.h"
#include "file/file_io.h"
#include "tools/body.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: write_book OUT.pgr PAGES\n");
        return 2;
    }
    bench_book::Book book = bench_book::make({.pages = std::atoi(argv[2])});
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
