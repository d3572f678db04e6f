// The body flow kept in step with the page list by the pass: body-text entry, the document-wide
// wrap and kerning switches, body templates, clicks into the body and the settlement after a
// body edit. Every step that may change the page list leaves master editing first, since the
// page parked for it goes back at the current index.
#include "ui/text/body_commands.h"

#include "editing/para_edit.h"
#include "flow/story.h"
#include "model/document.h"
#include "tools/body.h"
#include "ui/pages/master_edit.h"
#include "ui/pages/pages.h"
#include "ui/shell/shortcuts.h"
#include "ui/shell/slots.h"
#include "ui/canvas/text_input.h"

#include <optional>
#include <utility>

namespace ui {

// Here `page_count` is the count before the append, so it is also the zero-based index of the new
// page. With left 20 and right 30 in a two-sided layout, a fourth page (count 3) gets left 30 and
// right 20, while a fifth (count 4) keeps them as they are.
page::Margins added_page_margins(const page::PageLayout& layout, std::size_t page_count) {
    page::Margins m = layout.margins;
    if (layout.two_sided && page_count % 2 == 1) std::swap(m.left, m.right);
    return m;
}

body::BodyDefaults body_defaults(const document::Document& page) {
    return body::BodyDefaults{page.current_font, page.current_text_size, page.current_text_color, page.body_template};
}

void leave_master_for_pages(std::vector<Page>& pages, std::size_t current, Shell& shell) {
    if (shell.master_edit) exit_master_edit(pages, current, shell);
}

// `pages[current]` is read before anything is checked, so the list must not be empty and `current`
// must be valid on entry. The embedded fonts are copied out first, so that pagination can change
// the page list without touching them.
void repaginate_body(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                     const text::FontLibrary& fonts) {
    const std::vector<text::FontData> embedded = pages[current].doc.embedded_font_data();
    UiPages list(pages, current);
    body::paginate(list, layout, added_page_margins(layout, pages.size()), fonts, embedded);
    body::remove_empty_auto_pages(list);
    // Dropping pages can leave the index past the end: with `current` at 4 and three pages left it
    // becomes 2.
    if (current >= pages.size()) current = pages.size() - 1;
}

std::size_t frame_text_len(const document::Object& o) {
    const auto* f = o.get_if<document::ParagraphText>();
    return f ? story::flat_len(f->content) : 0;
}

namespace {

// A page or object index that no longer exists is ignored without a word, so callers can pass a
// location computed before the list changed. The caret is handed on unchecked.
void enter_frame_at(std::vector<Page>& pages, std::size_t page, std::size_t object, std::size_t caret) {
    if (page < pages.size() && object < pages[page].doc.objects.size()) enter_para_edit(pages[page].doc, object, caret);
}

}  // namespace

void body_text_entry(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout, Shell& shell) {
    leave_master_for_pages(pages, current, shell);
    // The starting page is remembered by value, because the list adapter is built on `current` and
    // the lookup below still needs the page the user was on.
    const std::size_t p = current;
    UiPages list(pages, current);
    body::ensure_body_through(
        list, p, layout, [&](std::size_t i) { return body::mirrored_margins(layout, i); }, body_defaults(pages[p].doc));
    // These are pointers into the page list, so they are collected once the frames exist, and the
    // list must keep its size while they are in use.
    std::vector<const document::Document*> views;
    for (const Page& pg : pages) views.push_back(&pg.doc);
    const std::optional<std::uint32_t> flow = body::find_body_flow(views);
    if (!flow) return;
    const std::vector<body::FramePos> frames = body::flow_frames(views, *flow);
    // The frame chosen may sit on another page than `p`, which is why `current` follows it before
    // the caret is placed. For a frame of 120 characters the caret goes to 120, behind the last
    // one.
    const std::optional<body::FramePos> at = body::frame_for_page(frames, p);
    if (!at) return;
    current = at->page;
    enter_frame_at(pages, at->page, at->object, frame_text_len(pages[at->page].doc.objects[at->object]));
}

void wrap_and_kerning(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                      const text::FontLibrary& fonts, Shell& shell) {
    // The comparison comes before leaving master editing, so a request without effect does not
    // throw the user out of it. One differing page is enough to write the value to all of them and
    // to reflow once.
    const auto apply = [&](std::optional<bool> request, bool document::Document::*field) {
        if (!request) return;
        bool differs = false;
        for (const Page& p : pages) differs = differs || p.doc.*field != *request;
        if (!differs) return;
        leave_master_for_pages(pages, current, shell);
        // Every page gets the flag before the reflow, since text flowing from page to page has to
        // be measured under one setting.
        for (Page& p : pages) p.doc.*field = *request;
        repaginate_body(pages, current, layout, fonts);
        shell.unsaved = true;
    };
    // `exchange` clears each request as it is read, so it is used up even when nothing differs.
    // When both are set and both change something, the body is paginated twice, wrapping first.
    apply(std::exchange(shell.wrap_loose_request, std::nullopt), &document::Document::wrap_loose);
    apply(std::exchange(shell.kerning_request, std::nullopt), &document::Document::kerning);
}

page::PageTemplate template_of_choice(std::uint8_t choice) {
    switch (choice) {
        case 1: return page::PageTemplate{page::PageTemplate::Blank{}};
        case 2: return page::PageTemplate{page::PageTemplate::TwoColumn{}};
        case 3: return page::PageTemplate{page::PageTemplate::Magazine{}};
        default: return page::PageTemplate{};
    }
}

void body_template(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                   const text::FontLibrary& fonts, Shell& shell, tools::Tool& tool, std::uint8_t choice) {
    leave_master_for_pages(pages, current, shell);
    const page::PageTemplate tmpl = template_of_choice(choice);
    // Fonts and defaults are copied from the page that is current now, because applying the
    // template may rework the pages and `current` is set to 0 afterwards.
    const std::vector<text::FontData> embedded = pages[current].doc.embedded_font_data();
    const body::BodyDefaults defaults = body_defaults(pages[current].doc);
    UiPages list(pages, current);
    body::apply_body_template(list, tmpl, layout, added_page_margins(layout, pages.size()), defaults, fonts,
                              embedded);
    current = 0;
    // This reference is taken after the template is applied; one taken earlier could dangle if the
    // page list had grown.
    document::Document& first = pages[0].doc;
    if (tmpl.has_body()) {
        tool = tools::Tool::BodyText;
        if (const std::optional<std::size_t> f = body::body_frame_index(first)) enter_para_edit(first, *f, 0);
    } else {
        // Without a body there is no frame to type into, so any paragraph edit on the first page
        // ends and the tool goes back to selecting.
        first.edit_para.reset();
        tool = tools::Tool::Select;
    }
}

// Tries two ways in turn. A page with two or more body frames is treated as columns and the click
// goes to one of them; if that yields no location, or the page has fewer frames, `click_type`
// handles it and the flow is paginated again.
void body_click(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                const text::FontLibrary& fonts, Shell& shell, geom::Point at) {
    leave_master_for_pages(pages, current, shell);
    const std::vector<text::FontData> embedded = pages[current].doc.embedded_font_data();
    std::size_t body_frames = 0;
    for (const document::Object& o : pages[current].doc.objects) body_frames += document::is_body_frame(o) ? 1 : 0;
    if (body_frames >= 2) {
        // The column attempt may alter documents before it turns out to have no place for the
        // caret, so each one is copied beforehand and put back on failure. Restoring by index
        // relies on the page count staying the same.
        std::vector<document::Document> before;
        before.reserve(pages.size());
        for (const Page& p : pages) before.push_back(p.doc);
        const std::size_t current_before = current;
        // The click reflows and pads the pages there are; it never adds or removes one.
        UiPages list(pages, current);
        const std::optional<body::CaretLoc> loc = body::click_into_column(list, fonts, embedded, at);
        if (loc && loc->page < pages.size()) {
            current = loc->page;
            enter_frame_at(pages, loc->page, loc->object, loc->pos);
            return;
        }
        for (std::size_t i = 0; i < pages.size(); ++i) pages[i].doc = std::move(before[i]);
        current = current_before;
    }
    UiPages list(pages, current);
    const std::optional<body::CaretLoc> loc =
        body::click_type(list, layout, body_defaults(pages[current].doc), fonts, at, embedded);
    if (!loc) return;
    // Pagination runs after the location was computed and may remove pages or move text, so page,
    // frame and caret are each checked again below. A location on page index 5 with four pages
    // left becomes index 3.
    repaginate_body(pages, current, layout, fonts);
    current = std::min(loc->page, pages.size() - 1);
    const std::optional<std::size_t> f = body::body_frame_index(pages[current].doc);
    if (!f) return;
    const document::Object& o = pages[current].doc.objects[*f];
    const auto* frame = o.get_if<document::ParagraphText>();
    // The caret is held to what the frame now contains: position 50 in a frame left with 30
    // characters becomes 30.
    enter_para_edit(pages[current].doc, *f, frame ? std::min(loc->pos, story::flat_len(frame->content)) : loc->pos);
}

void body_edit_settlement(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                          const text::FontLibrary& fonts, Shell& shell, std::size_t frame, std::size_t caret) {
    leave_master_for_pages(pages, current, shell);
    const std::vector<text::FontData> embedded = pages[current].doc.embedded_font_data();
    UiPages list(pages, current);
    // `current` is not assigned from `loc` here; it follows through the list built on it, and the
    // step below just holds it in range. The call also fills `shell.body_empty_pages` through the
    // pointer.
    const body::CaretLoc loc = body::settle_edit(list, frame, caret, layout, added_page_margins(layout, pages.size()),
                                                 fonts, embedded, &shell.body_empty_pages);
    if (current >= pages.size()) current = pages.size() - 1;
    enter_frame_at(pages, loc.page, loc.object, loc.pos);
}

void body_backspace_before_frame(std::vector<Page>& pages, std::size_t& current, const page::PageLayout& layout,
                                 const text::FontLibrary& fonts, Shell& shell, std::size_t frame, std::size_t count) {
    leave_master_for_pages(pages, current, shell);
    const std::vector<text::FontData> embedded = pages[current].doc.embedded_font_data();
    UiPages list(pages, current);
    const std::optional<body::CaretLoc> loc = body::backspace_before_frame(
        list, frame, count, layout, added_page_margins(layout, pages.size()), fonts, embedded);
    // No location means the caret stays as it is and the document is not marked unsaved.
    if (!loc) return;
    shell.unsaved = true;
    if (current >= pages.size()) current = pages.size() - 1;
    enter_frame_at(pages, loc->page, loc->object, loc->pos);
}

// ---- The pass's steps ----

void body_text_entry(Pass& pass) {
    if (pass.requests.body_entry) body_text_entry(pass.pages, pass.current, pass.layout, pass.shell);
}

void wrap_and_kerning(Pass& pass) { wrap_and_kerning(pass.pages, pass.current, pass.layout, pass.fonts, pass.shell); }

void body_template_request(Pass& pass) {
    // The test is for a request being present, not for its value, as choice 0 is a valid template.
    if (pass.requests.body_template)
        body_template(pass.pages, pass.current, pass.layout, pass.fonts, pass.shell, pass.tool,
                      *pass.requests.body_template);
}

void body_click(Pass& pass) {
    if (pass.requests.body_click)
        body_click(pass.pages, pass.current, pass.layout, pass.fonts, pass.shell, *pass.requests.body_click);
}

void body_edit_settlement(Pass& pass) {
    // Compared after the settlement: if typing on page index 2 carried the caret to 3, a backspace
    // request from the same pass is dropped, as its frame index belongs to page 2.
    const std::size_t edited_on = pass.current;
    if (pass.requests.body_edit)
        body_edit_settlement(pass.pages, pass.current, pass.layout, pass.fonts, pass.shell,
                             pass.requests.body_edit->first, pass.requests.body_edit->second);
    // The frame named is the edited page's: a settlement that moved to another page leaves it.
    if (pass.requests.body_back && pass.current == edited_on)
        body_backspace_before_frame(pass.pages, pass.current, pass.layout, pass.fonts, pass.shell,
                                    pass.requests.body_back->first, pass.requests.body_back->second);
}

}  // namespace ui
