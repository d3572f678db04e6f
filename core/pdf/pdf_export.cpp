// The export driver: pages prepared with their masters and laid out again, object numbers in a
// fixed order, the page tree, resources and content streams, fonts, images, shadings and states,
// and the embedded project.
#include "pdf/pdf_export.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "base/numeric.h"
#include "file/file_io.h"
#include "flow/document_frame.h"
#include "flow/page_fields.h"
#include "model/document.h"
#include "model/document_object.h"
#include "pdf/pdf_content.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_resources.h"
#include "pdf/pdf_writer.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace pdf_io {

namespace {

using pdf_writer::ObjNum;

// Adds the time since the last mark to one phase, when phases are being recorded.
class PhaseClock {
public:
    // The mark moves even when nothing is recorded. Times are added, not replaced, so a phase can
    // be marked more than once, as content and subsetting are in export_pdf.
    void mark(double detail::Phases::*phase) {
        const auto now = std::chrono::steady_clock::now();
        if (detail::PHASES) detail::PHASES->*phase += std::chrono::duration<double>(now - last_).count();
        last_ = now;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// What one output page draws: its master's objects (in the master's fonts and brushes), then
// its own.
struct Prepared {
    document::Document page;
    std::vector<text::FontData> page_fonts;
    // Not owned, and null when the page has no master; the project has to outlive this.
    const document::Document* master = nullptr;
    std::vector<document::Object> master_objects;
    std::vector<text::FontData> master_fonts;
};

// What one page needs when it is written. The object numbers are handed out before anything is
// written, so the page can refer to images, shadings and content that come later in the file.
struct Record {
    std::vector<Img> images;
    std::vector<Grad> gradients;
    ObjNum page_ref = 0;
    ObjNum content_ref = 0;
    float width = 0, height = 0;
};

// Calls f(objects, fonts, brushes) for each layer of a page, master first.
template <class F>
void each_layer(const Prepared& p, F&& f) {
    // Collecting and drawing both go through here, which keeps each object paired with the fonts
    // and brushes of its own document.
    if (p.master) f(std::span<const document::Object>(p.master_objects), std::span<const text::FontData>(p.master_fonts),
                    std::span<const brush::BrushDef>(p.master->brushes));
    f(std::span<const document::Object>(p.page.objects), std::span<const text::FontData>(p.page_fonts),
      std::span<const brush::BrushDef>(p.page.brushes));
}

std::vector<Prepared> prepare(const file_io::Project& project, const text::FontLibrary& fonts) {
    const auto& pages = project.pages;
    std::vector<Prepared> out(pages.size());
    // The return type is spelled out so that the lambda hands back a reference and does not copy
    // the string.
    const auto name_of = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(pages.size(), UINT_MAX));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Prepared& p = out[i];
        p.master = document::master_for_page(i, name_of, project.masters, project.layout.two_sided, false);
        if (p.master) {
            // Master objects are resolved again for each page because the page's number, counted
            // from 1, and the page count go into them. Both are capped at UINT_MAX before the
            // narrowing cast.
            p.master_objects = document::resolve_master_objects(*p.master, static_cast<unsigned>(std::min<std::size_t>(i + 1, UINT_MAX)),
                                                                count, fonts);
            p.master_fonts = p.master->embedded_font_data();
        }
    }
    // Each page is laid out again with the settings the previous page left (the first page's
    // own before it), as the screen lays pages out in order.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Prepared& p = out[i];
        // Works on a copy, so the new layout never reaches the caller's project. The fonts are
        // read from that copy before the table cells and the body are laid out with them.
        p.page = pages[i];
        p.page_fonts = p.page.embedded_font_data();
        for (document::Object& obj : p.page.objects)
            if (auto* t = obj.get_if<document::TableObject>()) t->relayout_cells(fonts, p.page_fonts);
        document::relayout_doc_body(p.page, fonts, p.page_fonts);
    }
    return out;
}

// Images and shadings are those of the page itself, while the states and fonts are the document's
// full lists, repeated on each page. XObject and Shading are written even when empty; ExtGState
// and Font only when they have entries.
void write_resources(pdf_writer::Value& v, const Record& r, const AlphaStates& alphas, const ObjectStates& states,
                     std::span<const std::pair<std::string, ObjNum>> font_list) {
    v.key("Resources").dict();
    v.key("XObject").dict();
    for (const Img& im : r.images) v.key(im.name).ref(im.image_ref);
    v.end_dict().key("Shading").dict();
    for (const Grad& g : r.gradients) v.key(g.name).ref(g.shading_ref);
    v.end_dict();
    if (!alphas.empty() || !states.empty()) {
        v.key("ExtGState").dict();
        for (const auto& [key, st] : alphas) v.key(st.name).ref(st.ref);
        for (const auto& [key, st] : states) v.key(st.name).ref(st.ref);
        v.end_dict();
    }
    if (!font_list.empty()) {
        v.key("Font").dict();
        for (const auto& [name, ref] : font_list) v.key(name).ref(ref);
        v.end_dict();
    }
    v.end_dict();
}

}  // namespace

// Runs in two halves. First everything is laid out, collected and numbered, then the file is
// written with those numbers. Each collecting step draws from the same counter, so changing their
// order changes the object numbers.
std::expected<std::vector<std::uint8_t>, std::string> export_pdf(const file_io::Project& project,
                                                                 const text::FontLibrary& fonts) {
    const auto& pages = project.pages;
    PhaseClock clock;
    using P = detail::Phases;
    // 1. The layout settings every pass starts from.
    if (pages.empty()) document::use_layout_settings(document::Document{});
    else document::use_layout_settings(pages.front());

    // 2–4. Masters and layout.
    const std::vector<Prepared> prepared = prepare(project, fonts);
    clock.mark(&P::layout);

    // 5. Page records with their images and shadings.
    pdf_writer::Counter counter(3);
    // There is at least one record, so a project without pages still gives a PDF with one blank
    // page.
    std::vector<Record> records(std::max<std::size_t>(prepared.size(), 1));
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        Record& r = records[i];
        r.page_ref = counter.next();
        r.content_ref = counter.next();
        each_layer(prepared[i], [&](auto objects, auto, auto) { collect_images(objects, counter, r.images); });
        each_layer(prepared[i],
                   [&](auto objects, auto, auto brushes) { collect_gradients(objects, brushes, counter, r.gradients); });
        const auto [w, h] = prepared[i].page.page_dims(project.layout);
        r.width = numeric::to_f32(w);
        r.height = numeric::to_f32(h);
    }
    // The blank page takes its size from the project's layout, in portrait, as there is no page to
    // ask.
    if (prepared.empty()) {
        Record& r = records.front();
        r.page_ref = counter.next();
        r.content_ref = counter.next();
        const auto [w, h] = page::dimensions(project.layout.size, project.layout.custom, page::Orientation::Portrait);
        r.width = numeric::to_f32(w);
        r.height = numeric::to_f32(h);
    }

    // 6. Graphics states for the whole document.
    AlphaStates alphas;
    ObjectStates states;
    for (const Prepared& p : prepared) {
        each_layer(p, [&](auto objects, auto, auto) { collect_alphas(objects, counter, alphas); });
        each_layer(p, [&](auto objects, auto, auto) { collect_object_gses(objects, counter, states); });
    }

    clock.mark(&P::content);
    // 7. Fonts, from the glyphs the pages show.
    pdf_fonts::FontSet font_set;
    for (const Prepared& p : prepared)
        each_layer(p, [&](auto objects, auto embedded, auto) { collect_text_fonts(objects, fonts, embedded, font_set); });
    font_set.finalize(counter);
    const auto font_list = font_set.font_list();
    clock.mark(&P::subsetting);

    // 8. The embedded project.
    std::optional<std::vector<std::uint8_t>> source;
    if (!detail::FAIL_PROJECT_SAVE) {
        // Opened again, the PDF shows its first page; a copy only when that changes anything.
        auto saved = [&] {
            if (project.current == 0) return file_io::save(project, fonts);
            // The project is const, so the current page can only be changed in a copy, and this
            // copies the whole project.
            file_io::Project copy = project;
            copy.current = 0;
            return file_io::save(copy, fonts);
        }();
        if (saved) source = std::move(*saved);
    }
    const ObjNum source_ref = source ? counter.next() : 0;
    clock.mark(&P::project);

    // 9. The file.
    using pdf_writer::Value;
    pdf_writer::Writer w;
    Value catalog;
    catalog.dict().key("Type").name("Catalog").key("Pages").ref(2);
    if (source) catalog.key(kSourceKey).ref(source_ref);
    catalog.end_dict();
    w.object(1, catalog);
    if (source) w.stream(source_ref, Value{}, *source);

    Value tree;
    tree.dict().key("Type").name("Pages").key("Kids").array();
    // Kids follow the order of the records, which is the order of the pages.
    for (const Record& r : records) tree.ref(r.page_ref);
    tree.end_array().key("Count").integer(static_cast<std::int64_t>(records.size())).end_dict();
    w.object(2, tree);

    for (const Record& r : records) {
        Value pg;
        pg.dict().key("Type").name("Page").key("Parent").ref(2);
        pg.key("MediaBox").array().integer(0).integer(0).num(r.width).num(r.height).end_array();
        pg.key("Contents").ref(r.content_ref);
        write_resources(pg, r, alphas, states, font_list);
        pg.end_dict();
        w.object(r.page_ref, pg);
    }

    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        pdf_writer::Content content;
        // Turns the page over so that drawing can count y downwards from the top: on a page 800
        // high, y = 100 lands at 700 in PDF space. It stays in force for the whole stream, as the
        // objects save and restore only their own state.
        content.op("cm", {1, 0, 0, -1, 0, r.height});
        // False only for the blank page, whose stream holds nothing but the flip above.
        if (i < prepared.size()) {
            const Prepared& p = prepared[i];
            // Painted before the layers, so it lies beneath the master's objects as well as the
            // page's own.
            if (p.page.background) {
                const auto c = rgb_of(*p.page.background);
                content.op("rg", {c[0], c[1], c[2]});
                content.op("m", {0, 0}).op("l", {r.width, 0}).op("l", {r.width, r.height}).op("l", {0, r.height});
                content.op("h").op("f");
            }
            // Fonts and brushes start empty and are set for each layer below, so that a master's
            // objects are drawn with the master's own.
            DrawContext ctx{content, {}, fonts, {}, font_set, r.images, r.gradients, alphas, states};
            each_layer(p, [&](auto objects, auto embedded, auto brushes) {
                ctx.embedded = embedded;
                ctx.brushes = brushes;
                for (const document::Object& obj : objects) {
                    // Colours, clips and alpha states set by one object end with it and do not
                    // reach the next.
                    content.op("q");
                    draw_object(ctx, obj);
                    content.op("Q");
                }
            });
        }
        std::string text = content.take();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        Value dict;
        dict.key("Filter").name("FlateDecode");
        w.stream(r.content_ref, dict,
                 pdf_writer::deflate(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 7));
    }

    clock.mark(&P::content);
    // Draws on the counter as well, so a number it takes here follows all those given out before.
    font_set.write_objects(w, counter);
    clock.mark(&P::subsetting);
    for (const Record& r : records) {
        write_images(w, r.images);
        write_gradients(w, r.gradients);
    }
    write_states(w, alphas, states);
    // Finishing uses up the writer, so every object has to be written by now. The 1 is the
    // catalog's object number.
    auto bytes = std::move(w).finish(1);
    clock.mark(&P::content);
    return bytes;
}

}  // namespace pdf_io
