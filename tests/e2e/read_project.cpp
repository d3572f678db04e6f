// Reads a project with the program's own reader and prints what the window tests judge, one
// fact a line, so that a script can grep it:
//   pages N
//   page P objects M [master NAME]
//   object P.I KIND x0 y0 x1 y1 [fill RRGGBBAA|fill gradient|fill none] [body]
//   anchors P.I N open|closed                      (after each path's object line)
//   text P.I "plain text, paragraphs joined by \n"
//   run P.I K bold|italic|plain SIZE "text"       (one per run, paragraphs counted on)
//   style P.I K "Heading 1"                        (one per paragraph with a named style)
// and after every page:
//   mark P.I K note|comment ID                     (one per run that is a note's marker or carries
//                                                   a comment; K counts as in "run")
//   note ID OUTLET "text"                          (one per note of the project)
//   comment ID resolved|open "author" "text"       (one per comment thread)
//   reply ID "author" "text"                       (one per reply, under its comment's id)
// P and I count from 1; objects inside groups are printed as P.I.J. The exit status is 1 when
// the file cannot be opened, with the reader's message on standard error.
#include <cstdio>
#include <string>

#include "file/file_io.h"
#include "model/document.h"
#include "text/richtext.h"
#include "text/text.h"

namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

std::string fill_text(const std::optional<document::FillStyle>& fill) {
    if (!fill) return "fill none";
    const auto* solid = std::get_if<document::FillStyle::Solid>(&fill->kind);
    if (!solid) return "fill gradient";
    const auto c = solid->color.to_srgba_unmultiplied();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
    return std::string("fill ") + buf;
}

// The "mark" lines, printed after every page's.
std::string marks;

void print_text(const std::string& id, const richtext::RichText& text) {
    std::printf("text %s %s\n", id.c_str(), quoted(text.plain_text()).c_str());
    std::size_t k = 0;
    for (const auto& para : text.paragraphs) {
        if (para.style_name) std::printf("style %s %zu %s\n", id.c_str(), k + 1, quoted(*para.style_name).c_str());
        for (const auto& run : para.runs) {
            ++k;
            const char* weight = run.bold ? "bold" : run.italic ? "italic" : "plain";
            std::printf("run %s %zu %s %g %s\n", id.c_str(), k, weight, run.size, quoted(run.text).c_str());
            const auto mark = [&](const char* kind, std::uint32_t n) {
                marks += "mark " + id + " " + std::to_string(k) + " " + kind + " " + std::to_string(n) + "\n";
            };
            if (run.note) mark("note", *run.note);
            if (run.comment) mark("comment", *run.comment);
        }
    }
}

void print_object(const std::string& id, const document::Object& obj) {
    const auto box = obj.bbox();
    const char* kind = "path";
    std::string extra;
    if (const auto* p = obj.get_if<document::VectorPath>()) {
        extra = " " + fill_text(p->fill);
    } else if (obj.get_if<document::TextObject>()) {
        kind = "text";
    } else if (obj.get_if<document::ImageObject>()) {
        kind = "image";
    } else if (obj.get_if<document::ParagraphText>()) {
        kind = "frame";
        if (document::is_body_frame(obj)) extra = " body";
    } else if (obj.get_if<document::Group>()) {
        kind = "group";
    } else if (obj.get_if<document::TableObject>()) {
        kind = "table";
    }
    std::printf("object %s %s %.1f %.1f %.1f %.1f%s\n", id.c_str(), kind, box.x0, box.y0, box.x1, box.y1,
                extra.c_str());
    if (const auto* p = obj.get_if<document::VectorPath>())
        std::printf("anchors %s %zu %s\n", id.c_str(), p->anchors.size(), p->closed ? "closed" : "open");
    if (const auto* t = obj.get_if<document::TextObject>()) print_text(id, t->content);
    if (const auto* f = obj.get_if<document::ParagraphText>()) print_text(id, f->content);
    if (const auto* g = obj.get_if<document::Group>()) {
        for (std::size_t i = 0; i < g->children.size(); ++i)
            print_object(id + "." + std::to_string(i + 1), g->children[i]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_project FILE.pgr\n");
        return 2;
    }
    const auto fonts = text::FontLibrary::scan();
    auto project = file_io::open_file(argv[1], fonts);
    if (!project) {
        std::fprintf(stderr, "%s\n", project.error().c_str());
        return 1;
    }
    std::printf("pages %zu\n", project->pages.size());
    for (std::size_t p = 0; p < project->pages.size(); ++p) {
        const auto& page = project->pages[p];
        std::printf("page %zu objects %zu%s%s\n", p + 1, page.objects.size(), page.master ? " master " : "",
                    page.master ? page.master->c_str() : "");
        for (std::size_t i = 0; i < page.objects.size(); ++i)
            print_object(std::to_string(p + 1) + "." + std::to_string(i + 1), page.objects[i]);
    }
    std::fputs(marks.c_str(), stdout);
    for (const auto& [id, note] : project->notes)
        std::printf("note %u %u %s\n", id, note.outlet, quoted(note.content.plain_text()).c_str());
    for (const auto& [id, c] : project->comments) {
        std::printf("comment %u %s %s %s\n", id, c.resolved ? "resolved" : "open", quoted(c.author).c_str(),
                    quoted(c.text).c_str());
        for (const auto& r : c.replies)
            std::printf("reply %u %s %s\n", id, quoted(r.author).c_str(), quoted(r.text).c_str());
    }
    return 0;
}
