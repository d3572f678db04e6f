// Writes a small project for the end-to-end tests. "make_project OUT.pgr": two Letter pages, the
// first with a large red square, the second with a blue one. "make_project OUT.pgr empty": one
// empty Letter page. "make_project OUT.pgr three": three pages (red, blue and green squares),
// each with one word of point text below its square ("alpha", "bravo", "charlie") in the system's
// default face. "make_project OUT.pgr shapes": one page with a red rectangle and a blue ellipse.
// "make_project OUT.pgr text": one page with a text frame of one line, "Heavy
// type", at 48 points in DejaVu Sans, the document's fonts kept to DejaVu Sans and DejaVu Serif,
// which the font lists then show in that order. "make_project OUT.pgr twice": two pages, each with
// that frame, "Heavy color" on the first and "color type" on the second. "make_project OUT.pgr
// thrice": three such pages, "Heavy color", "color type" and "Pale color".
// "make_project OUT.pgr two": one Letter page with
// two squares side by side, red at page points 100..250 and blue at 300..450, both 150..300 high.
// "make_project OUT.pgr panels": one Letter page with a red square, a smaller blue square and,
// on top, a table of three rows and two columns.
// "make_project OUT.pgr headings": two pages with the text frame holding "Heading" in the style
// Heading 1.
// "make_project OUT.pgr dark": 100 Letter pages, each all black but for a 36-point margin.
// "make_project OUT.pgr long": 700 pages, each with a text frame "page N".
// "make_project OUT.pgr font": one empty page
// whose new text is set in DejaVu Sans at 72 points. "make_project OUT.pgr missing": one page
// with a word of point text in a face this system does not have. "make_project IN.pgr
// check-font": reads a project and prints how many points of the "A" of its first page's last
// embedded font differ from DejaVu Sans's and how many texts use an embedded font.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "fontedit/font_edit.h"
#include "fontedit/glyph_editor.h"

#include "file/file_io.h"
#include "model/document.h"
#include "text/richtext.h"
#include "text/text.h"

namespace {

int save(const char* path, const file_io::Project& project, const text::FontLibrary& fonts) {
    if (auto r = file_io::save_file(path, project, fonts); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    return 0;
}

int empty_page(const char* path) {
    file_io::Project project;
    project.pages.resize(1);
    return save(path, project, text::FontLibrary{});
}

int squares(const char* path, bool three) {
    file_io::Project project;
    // The library names the faces the file records, so that opening finds the same face.
    const text::FontLibrary fonts = three ? text::FontLibrary::scan() : text::FontLibrary{};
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
    return save(path, project, fonts);
}

int two_squares(const char* path) {
    const auto square = [](double x, int r, int b) {
        return document::Object(document::VectorPath::rect(
            {x, 150}, {x + 150, 300}, document::FillStyle::solid(color::Hsva::from_srgb(r, 0, b)), std::nullopt, 0));
    };
    file_io::Project project;
    project.pages.resize(1);
    project.pages[0].push_object(square(100, 255, 0));
    project.pages[0].push_object(square(300, 0, 255));
    return save(path, project, text::FontLibrary{});
}

// The frame's top left corner lies at page point (100, 100); it is 400 points wide. One page
// per line, each with its frame holding that line.
int text_frame(const char* path, std::initializer_list<const char*> lines) {
    const text::FontLibrary fonts = text::FontLibrary::scan();
    // Single-face files are named by their file stems ("DejaVuSans"); the names are the library's.
    const auto sans = fonts.find("DejaVu Sans");
    const auto serif = fonts.find("DejaVu Serif");
    if (!sans || !serif || fonts.name(*sans).find("DejaVu") != 0 || fonts.name(*serif).find("DejaVu") != 0) {
        std::fprintf(stderr, "DejaVu Sans or DejaVu Serif is not installed\n");
        return 1;
    }
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{400};
    frame.xform = geom::Affine::translate(100, 100);
    file_io::Project project;
    for (const char* line : lines) {
        frame.content = richtext::RichText::plain(line, *sans, 48, color::Hsva::from_srgb(0, 0, 0));
        project.pages.emplace_back().push_object(document::Object(frame));
    }
    project.doc_fonts = {fonts.name(*sans), fonts.name(*serif)};
    return save(path, project, fonts);
}

// The red square covers page points (100, 100) to (300, 300), the blue one (350, 100) to (450, 200);
// the table's corner lies at (100, 400), its columns 120 wide.
int panels(const char* path) {
    const auto square = [](double x0, double y0, double x1, double y1, int r, int g, int b) {
        return document::Object(document::VectorPath::rect(
            {x0, y0}, {x1, y1}, document::FillStyle::solid(color::Hsva::from_srgb(r, g, b)), std::nullopt, 0));
    };
    document::TableObject table;
    table.xform = geom::Affine::translate(100, 400);
    table.col_widths = {120, 120};
    table.row_heights.assign(3, document::kTableDefaultRowHeight);
    table.cells.assign(3, std::vector<document::TableCell>(2, table.fresh_cell()));
    file_io::Project project;
    project.pages.resize(1);
    project.pages[0].push_object(square(100, 100, 300, 300, 255, 0, 0));
    project.pages[0].push_object(square(350, 100, 450, 200, 0, 0, 255));
    project.pages[0].push_object(document::Object(std::move(table)));
    return save(path, project, text::FontLibrary{});
}

// A red rectangle from page point (60, 200) to (240, 340) and a blue ellipse from (380, 400) to
// (540, 520), neither stroked.
int shapes(const char* path) {
    file_io::Project project;
    project.pages.resize(1);
    project.pages[0].push_object(document::Object(document::VectorPath::rect(
        {60, 200}, {240, 340}, document::FillStyle::solid(color::Hsva::from_srgb(255, 0, 0)), std::nullopt, 0)));
    project.pages[0].push_object(document::Object(document::VectorPath::ellipse(
        {380, 400}, {540, 520}, document::FillStyle::solid(color::Hsva::from_srgb(0, 0, 255)), std::nullopt, 0)));
    return save(path, project, text::FontLibrary{});
}

// Two pages, each with the frame of `text_frame` holding "Heading" in the style Heading 1 of the
// pages' registries (in DejaVu Sans), tagged with it.
int headings(const char* path) {
    const text::FontLibrary fonts = text::FontLibrary::scan();
    const auto sans = fonts.find("DejaVu Sans");
    if (!sans) {
        std::fprintf(stderr, "DejaVu Sans is not installed\n");
        return 1;
    }
    file_io::Project project;
    project.pages.resize(2);
    for (document::Document& page : project.pages) {
        page.named_styles = document::default_named_styles(*sans);
        const richtext::NamedStyle* h1 = nullptr;
        for (const richtext::NamedStyle& s : page.named_styles)
            if (s.name == "Heading 1") h1 = &s;
        if (!h1) return 1;
        document::ParagraphText frame;
        frame.frame.kind = document::FrameKind::Box{400};
        frame.xform = geom::Affine::translate(100, 100);
        richtext::Paragraph p;
        p.style = h1->paragraph;
        p.style_name = h1->name;
        richtext::TextRun r = h1->run;
        r.text = "Heading";
        p.runs.push_back(r);
        frame.content.paragraphs.push_back(p);
        page.push_object(document::Object(std::move(frame)));
    }
    project.doc_fonts = {fonts.name(*sans)};
    return save(path, project, fonts);
}

std::optional<std::size_t> dejavu_sans(const text::FontLibrary& fonts) {
    const auto sans = fonts.find("DejaVu Sans");
    if (!sans || fonts.name(*sans).find("DejaVu") != 0) return std::nullopt;
    return sans;
}

int font_page(const char* path) {
    const text::FontLibrary fonts = text::FontLibrary::scan();
    const auto sans = dejavu_sans(fonts);
    if (!sans) {
        std::fprintf(stderr, "DejaVu Sans is not installed\n");
        return 1;
    }
    file_io::Project project;
    project.pages.resize(1);
    project.pages[0].current_font = *sans;
    project.pages[0].current_text_size = 72;
    return save(path, project, fonts);
}

// Saved through a library whose only face bears a name no system has: the file names that face.
int missing_font(const char* path) {
    const text::FontLibrary real = text::FontLibrary::scan();
    const auto sans = dejavu_sans(real);
    if (!sans) {
        std::fprintf(stderr, "DejaVu Sans is not installed\n");
        return 1;
    }
    const text::FontFace face = real.faces()[*sans];
    const text::FontLibrary fonts({text::FontFace{"Quillwort Missing Sans", face.path, face.index}});
    document::TextObject t;
    t.content = richtext::RichText::plain("Ghost", 0, 36, color::Hsva::from_srgb(0, 0, 0));
    t.xform = geom::Affine::translate(156, 200);
    file_io::Project project;
    project.pages.resize(1);
    project.pages[0].push_object(document::Object(std::move(t)));
    return save(path, project, fonts);
}

int check_font(const char* path) {
    const text::FontLibrary fonts = text::FontLibrary::scan();
    const auto sans = dejavu_sans(fonts);
    auto project = file_io::open_file(path, fonts);
    if (!sans || !project || project->pages.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const document::Document& page = project->pages[0];
    const auto library = fonts.font_data(*sans);
    const std::vector<text::FontData> embedded = page.embedded_font_data();
    if (!library || embedded.empty()) {
        std::fprintf(stderr, "no embedded font\n");
        return 1;
    }
    const auto original = font_edit::EditableFont::from_font(*library);
    const auto edited = font_edit::EditableFont::from_font(embedded.back());
    if (!original || !edited || !original->glyphs.contains(U'A') || !edited->glyphs.contains(U'A')) {
        std::fprintf(stderr, "unreadable font\n");
        return 1;
    }
    const auto a = font_edit::path_points(original->glyphs.at(U'A').outline);
    const auto b = font_edit::path_points(edited->glyphs.at(U'A').outline);
    std::size_t moved = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (std::size_t i = 0; a.size() == b.size() && i < a.size(); ++i)
        if (std::abs(a[i].pos.x - b[i].pos.x) > 1 || std::abs(a[i].pos.y - b[i].pos.y) > 1) ++moved;
    std::size_t embedded_texts = 0;
    for (const document::Object& obj : page.objects)
        if (const auto* t = obj.get_if<document::TextObject>())
            for (const auto& p : t->content.paragraphs)
                if (std::any_of(p.runs.begin(), p.runs.end(), [](const auto& r) { return r.embedded.has_value(); })) {
                    ++embedded_texts;
                    break;
                }
    std::printf("moved %zu embedded_texts %zu\n", moved, embedded_texts);
    return 0;
}

}  // namespace

int dark_pages(const char* path) {
    file_io::Project project;
    project.pages.resize(100);
    for (document::Document& page : project.pages)
        page.push_object(document::Object(document::VectorPath::rect(
            {36, 36}, {576, 756}, document::FillStyle::solid(color::Hsva::from_srgb(0, 0, 0)), std::nullopt, 0)));
    return save(path, project, text::FontLibrary{});
}

// 700 Letter pages, each with a text frame naming its page ("page 1" …) at 48 points: a
// document of over 4 MiB, which the project file keeps in groups that open side by side.
int long_pages(const char* path) {
    const text::FontLibrary fonts = text::FontLibrary::scan();
    document::ParagraphText frame;
    frame.frame.kind = document::FrameKind::Box{400};
    frame.xform = geom::Affine::translate(100, 100);
    file_io::Project project;
    for (int i = 1; i <= 700; ++i) {
        const std::string words = "page " + std::to_string(i);
        frame.content = richtext::RichText::plain(words, fonts.default_index(), 48, color::Hsva::from_srgb(0, 0, 0));
        project.pages.emplace_back().push_object(document::Object(frame));
    }
    return save(path, project, fonts);
}

int main(int argc, char** argv) {
    if (argc == 2) return squares(argv[1], false);
    if (argc == 3 && std::strcmp(argv[2], "three") == 0) return squares(argv[1], true);
    if (argc == 3 && std::strcmp(argv[2], "empty") == 0) return empty_page(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "text") == 0) return text_frame(argv[1], {"Heavy type"});
    if (argc == 3 && std::strcmp(argv[2], "two") == 0) return two_squares(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "panels") == 0) return panels(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "shapes") == 0) return shapes(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "headings") == 0) return headings(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "twice") == 0) return text_frame(argv[1], {"Heavy color", "color type"});
    if (argc == 3 && std::strcmp(argv[2], "thrice") == 0)
        return text_frame(argv[1], {"Heavy color", "color type", "Pale color"});
    if (argc == 3 && std::strcmp(argv[2], "font") == 0) return font_page(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "dark") == 0) return dark_pages(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "long") == 0) return long_pages(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "missing") == 0) return missing_font(argv[1]);
    if (argc == 3 && std::strcmp(argv[2], "check-font") == 0) return check_font(argv[1]);
    std::fprintf(stderr,
                 "usage: make_project OUT.pgr [empty|three|text|twice|two|panels|shapes|headings|font|dark|long|missing|check-font]\n");
    return 2;
}
