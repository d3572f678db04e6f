// Writes the benchmarks' long book (bench_book.h) as a project file: "write_book OUT.pgr PAGES".
#include <cstdio>
#include <cstdlib>

#include "bench_book.h"
#include "file/file_io.h"

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: write_book OUT.pgr PAGES\n");
        return 2;
    }
    bench_book::Book book = bench_book::make({.pages = std::atoi(argv[2])});
    file_io::Project project;
    project.pages = std::move(book.pages);
    project.notes = std::move(book.notes);
    project.next_note_id = std::uint32_t(project.notes.size() + 1);
    if (auto r = file_io::save_file(argv[1], project, bench_text::library()); !r) {
        std::fprintf(stderr, "write_book: %s\n", r.error().c_str());
        return 1;
    }
    return 0;
}
