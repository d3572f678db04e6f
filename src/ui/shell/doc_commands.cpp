// Commands of the pass that act on the document as a whole or on the current page: the tools'
// housekeeping, point-text measurement, undo and redo from the menu, the view toggles, the text
// thread commands and the table of contents.
#include "editing/para_edit.h"
#include "flow/toc.h"
#include "model/document.h"
#include "tools/place.h"
#include "ui/pages/pages.h"
#include "ui/shell/slots.h"

#include <algorithm>

namespace ui {

void tool_housekeeping(Pass& pass) {
    document::Document& page = pass.page();
    const tools::Tool tool = pass.tool;
    if (tool != tools::Tool::Type && page.edit_text) {
        tools::drop_empty_edit(page);
        page.edit_text.reset();
    }
    if (tool != tools::Tool::Pen && tool != tools::Tool::LinePen && pass.pen.path) pass.pen.finish(page, false);
    if (tool != tools::Tool::Brush && pass.brush.path) pass.brush.finish(page);
    if (tool != tools::Tool::Ellipse) pass.ellipse_drag = {};
    if (tool != tools::Tool::Shapes && tool != tools::Tool::Paragraph) {
        pass.shape.start.reset();
        pass.shape.current.reset();
    }
    if (tool != tools::Tool::Table) {
        pass.table_tool.start.reset();
        pass.table_tool.current.reset();
    }
}

// So that the pass measures and hits what is drawn. A point text whose layout still holds is
// kept (TextObject::relayout compares first): the frame's relayout after the pass finds
// nothing more to do.
void measure_point_text(Pass& pass) {
    document::Document& page = pass.page();
    std::optional<std::vector<text::FontData>> embedded;
    for (document::Object& o : page.objects) {
        auto* t = o.get_if<document::TextObject>();
        if (!t || t->path) continue;
        if (!embedded) embedded = page.embedded_font_data();
        t->relayout(pass.fonts, *embedded);
    }
}

// Undo and redo leave no text being edited, whether or not there was a step to take.
void history_request(Pass& pass) {
    if (!pass.requests.history || pass.current >= pass.pages.size()) return;
    Page& p = pass.pages[pass.current];
    if (*pass.requests.history == HistoryRequest::Redo) p.history.redo(p.doc);
    else p.history.undo(p.doc);
    p.doc.edit_text.reset();
    p.doc.edit_para.reset();
    p.doc.edit_cell.reset();
    p.doc.edit_path.clear();
    for (document::Object& o : p.doc.objects)
        if (auto* f = o.get_if<document::ParagraphText>()) f->editing = false;
}

// View switches: every page follows the opposite of the current page's; nothing is unsaved.
void view_toggles(Pass& pass) {
    toggle_view_flags(pass.pages, pass.current, pass.requests.toggle_invisibles, pass.requests.toggle_margins);
}

void text_flow_command(Pass& pass) {
    if (!pass.requests.flow_command) return;
    switch (*pass.requests.flow_command) {
        case FlowCommand::Thread: thread_text_blocks(pass.pages, pass.current, pass.fonts, pass.shell.unsaved); break;
        case FlowCommand::SplitChainHere:
            split_chain_here(pass.pages, pass.current, pass.fonts, pass.shell.unsaved);
            break;
        case FlowCommand::ExcludeFromChain:
            exclude_from_chain(pass.pages, pass.current, pass.fonts, pass.shell.unsaved);
            break;
    }
}

void toc_request(Pass& pass) {
    if (!pass.requests.toc) return;
    std::vector<Page>& pages = pass.pages;
    const std::vector<document::TocEntry> headings =
        document::collect_toc_headings(pages.size(), [&](std::size_t i) -> const document::Document& { return pages[i].doc; });
    const bool has_page = pass.current < pages.size();
    const std::vector<richtext::NamedStyle> styles = has_page ? pages[pass.current].doc.named_styles
                                                              : std::vector<richtext::NamedStyle>{};
    const std::uint64_t font = has_page ? pages[pass.current].doc.current_font : 0;
    const color::Hsva black = color::Hsva::from_srgb(0, 0, 0);
    if (*pass.requests.toc == TocRequest::Insert) {
        if (!has_page) return;
        document::ParagraphText f;
        f.frame.kind = document::FrameKind::Box{420};
        f.xform = geom::Affine::translate(72, 72);
        f.toc = document::default_toc_config();
        f.content = document::build_toc_content(headings, *f.toc, styles, f.frame.usable_width(), font, black);
        document::Document& page = pages[pass.current].doc;
        page.select_only(page.push_object(document::Object(std::move(f))));
        return;
    }
    // Every table of contents keeps its own levels and width. The pages it changes besides the
    // current one have no checkpoint of their own this frame: the project is marked unsaved.
    bool changed = false;
    for (Page& p : pages)
        for (document::Object& o : p.doc.objects) {
            auto* f = o.get_if<document::ParagraphText>();
            if (!f || !f->toc) continue;
            richtext::RichText content =
                document::build_toc_content(headings, *f->toc, styles, f->frame.usable_width(), font, black);
            if (content != f->content) {
                f->content = std::move(content);
                changed = true;
            }
            document::mark_changed(*f);
        }
    if (changed) pass.shell.unsaved = true;
}

}  // namespace ui
