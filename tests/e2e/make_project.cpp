// Writes a small project for the end-to-end tests: two Letter pages, the first with a large red
// square, the second with a blue one; with "empty" after the name, one empty Letter page.
#include <cstdio>
#include <string_view>

#include "file/file_io.h"
#include "text/text.h"

int main(int argc, char** argv) {
    const bool empty = argc == 3 && std::string_view(argv[2]) == "empty";
    if (argc != 2 && !empty) {
        std::fprintf(stderr, "usage: make_project OUT.pgr [empty]\n");
        return 2;
    }
    file_io::Project project;
    const text::FontLibrary fonts;
    if (empty) {
        project.pages.resize(1);
        auto r = file_io::save_file(argv[1], project, fonts);
        if (!r) std::fprintf(stderr, "%s\n", r.error().c_str());
        return r ? 0 : 1;
    }
    const auto square = [](int r, int g, int b) {
        return document::Object(document::VectorPath::rect(
            {156, 246}, {456, 546}, document::FillStyle::solid(color::Hsva::from_srgb(r, g, b)), std::nullopt, 0));
    };
    project.pages.resize(2);
    project.pages[0].push_object(square(255, 0, 0));
    project.pages[1].push_object(square(0, 0, 255));
    project.current = 1;  // opening shows the first page whatever is stored
    if (auto r = file_io::save_file(argv[1], project, fonts); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    return 0;
}
