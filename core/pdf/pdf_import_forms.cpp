// Form XObjects: a form's content run one level deeper under its matrix and its own resources,
// read once per page and placed as a group; the decoded content of content streams.
#include <algorithm>

#include "pdf/pdf_import.h"

namespace pdf_import {

// A form as every placement on the page runs it.
struct PageContext::Form {
    bool usable = false;  // its content could be decoded
    geom::Affine matrix;
    FontTables fonts;
    ResourceMaps resources;
    std::optional<std::vector<Operation>> ops;  // kept parsed; none: decoded again at each placement
};

PageContext::PageContext(PageBudget budget) : left(budget) {}
PageContext::~PageContext() = default;

std::optional<pdf_reader::Bytes> content_of(const Doc& doc, const Obj& contents_obj, std::size_t cap) {
    const Obj contents = resolve_obj(doc, contents_obj);
    if (contents.is_stream()) return contents.stream_data(cap);
    if (!contents.is_array()) return std::nullopt;
    std::optional<pdf_reader::Bytes> out;
    for (const Obj& part : contents.items()) {
        const Obj stream = resolve_obj(doc, part);
        if (!stream.is_stream()) continue;
        const std::size_t used = out ? out->size() : 0;
        if (used >= cap) break;
        auto bytes = stream.stream_data(cap - used);
        if (!bytes) continue;
        if (!out) out.emplace();
        // Operators never run on from one stream into the next.
        if (!out->empty() && out->size() < cap) out->push_back('\n');
        const std::size_t room = cap - out->size();
        out->insert(out->end(), bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes->size())));
    }
    return out;
}

geom::Affine form_matrix(const Obj& matrix) {
    if (!matrix.is_array() || matrix.size() != 6) return geom::Affine::identity();
    double v[6];
    for (std::size_t i = 0; i < 6; ++i) v[i] = f32_number(matrix.at(i)).value_or(0.0);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

FontTables form_font_tables(const Doc& doc, const Obj& resources) {
    FontTables t;
    const Obj fonts = resolve_dictionary(doc, resources.get("Font"));
    for (auto& [name, value] : fonts.entries()) {
        const Obj font = resolve_dictionary(doc, value);
        if (!font) continue;
        t.names.insert(name);
        if (value.is_ref())
            if (auto enc = font_encoding_of(doc, font)) t.encodings.emplace(name, std::move(*enc));
        if (auto widths = font_widths_of(doc, font)) t.font_widths.emplace(name, std::move(*widths));
        if (const auto down = vertical_advance_of(doc, font)) t.vertical.emplace(name, *down);
    }
    return t;
}

namespace {

// Decodes a form's content within what is left of the page's content budget.
std::optional<pdf_reader::Bytes> form_content(const Obj& stream, PageContext& page) {
    const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(max_content_bytes, page.left.content_bytes));
    if (cap == 0) return std::nullopt;
    auto bytes = stream.stream_data(cap);
    if (bytes) page.left.content_bytes -= std::min<std::uint64_t>(page.left.content_bytes, bytes->size());
    return bytes;
}

// Reads a form for all its placements; `content` keeps the decoded content of a form too large
// to keep parsed, for the placement that read it.
std::unique_ptr<PageContext::Form> read_form(const Doc& doc, const Obj& stream, PageContext& page,
                                             std::optional<pdf_reader::Bytes>& content) {
    auto form = std::make_unique<PageContext::Form>();
    content = form_content(stream, page);
    if (!content) return form;
    form->usable = true;
    form->matrix = form_matrix(stream.get("Matrix"));
    // A form without resources of its own does not use the page's.
    Obj resources = resolve_dictionary(doc, stream.get("Resources"));
    if (auto set_up = page.form_fonts.find(stream.id()); set_up != page.form_fonts.end()) {
        form->fonts = std::move(set_up->second);
        page.form_fonts.erase(set_up);
    } else {
        form->fonts = form_font_tables(doc, resources);
    }
    form->resources = {xobjects_of(doc, resources), shadings_of(doc, resources), extgstates_of(doc, resources),
                       colorspaces_of(doc, resources)};
    if (content->size() <= max_kept_form_bytes_each && page.kept_bytes + content->size() <= max_kept_form_bytes) {
        page.kept_bytes += content->size();
        form->ops = parse_content(*content, &page.left.tokens);
        content.reset();
    }
    return form;
}

}  // namespace

void Interp::place_form(const Obj& stream) {
    if (in.depth >= max_form_depth || !stream.is_stream()) return;
    if (!in.page && !own_page_) own_page_ = std::make_unique<PageContext>();
    PageContext& page = in.page ? *in.page : *own_page_;
    const ObjId id = stream.id();
    // A form already being drawn would only draw itself again inside itself.
    if (std::ranges::find(page.active, id) != page.active.end()) return;
    if (page.left.form_placements == 0 || page.left.operations == 0) return;
    --page.left.form_placements;

    std::optional<pdf_reader::Bytes> content;
    auto it = page.forms.find(id);
    if (it == page.forms.end()) it = page.forms.emplace(id, read_form(in.doc, stream, page, content)).first;
    const PageContext::Form& form = *it->second;
    if (!form.usable) return;

    RunInputs sub{in.doc,       in.library, form.fonts, in.embedded,         form.resources,
                  in.base,      in.page_w,  in.page_h,  {},                  in.depth + 1,
                  in.images ? in.images : &page.images, in.faces, in.max_image_pixels, &page};
    sub.caller_font_set = font_set;
    const geom::Affine ctm = gs.ctm * form.matrix;
    page.active.push_back(id);
    std::vector<document::Object> children;
    if (form.ops) {
        children = run_ops(sub, ctm, *form.ops);
    } else {
        if (!content) content = form_content(stream, page);
        if (content) children = run_content(sub, ctm, *content);
    }
    page.active.pop_back();
    if (children.empty()) return;

    document::Group g;
    g.children = std::move(children);
    g.wrap_margins = {6, 6, 6, 6};
    objects.push_back({document::Object(std::move(g)), gs.clip});
}

}  // namespace pdf_import
