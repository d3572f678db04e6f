// Writes a small project for the end-to-end tests: two Letter pages, the first with a large red
// square, the second with a blue one. With "three" after the name, three pages (red, blue and
// green squares), each with one word of point text below its square ("alpha", "bravo",
// "charlie") in the system's default face; with "empty", one empty Letter page.
#include <cstdio>
#include <string_view>

#include "file/file_io.h"
#include "text/text.h"

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? std::string_view(argv[2]) : std::string_view{};
    const bool three = mode == "three";
    const bool empty = mode == "empty";
    if (argc != 2 && !three && !empty) {
        std::fprintf(stderr, "usage: make_project OUT.pgr [three|empty]\n");
        return 2;
    }
    file_io::Project project;
    // The library names the faces the file records, so that opening finds the same face.
    const text::FontLibrary fonts = three ? text::FontLibrary::scan() : text::FontLibrary{};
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
    const auto word = [&](const char* w) {
        document::TextObject t;
        t.content = richtext::RichText::plain(w, fonts.default_index(), 36, color::Hsva::from_srgb(0, 0, 0));
        t.xform = geom::Affine::translate(156, 640);
        return document::Object(std::move(t));
    };
    project.pages.resize(three ? 3 : 2);
    project.pages[0].push_object(square(255, 0, 0));
    project.pages[1].push_object(square(0, 0, 255));
    if (three) {
        project.pages[2].push_object(square(0, 160, 0));
        project.pages[0].push_object(word("alpha"));
        project.pages[1].push_object(word("bravo"));
        project.pages[2].push_object(word("charlie"));
    }
    project.current = 1;  // opening shows the first page whatever is stored
    if (auto r = file_io::save_file(argv[1], project, fonts); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    return 0;
}
