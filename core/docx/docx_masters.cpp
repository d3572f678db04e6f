/*
 * Turns a section's header and footer references into a master whose frames hold plain text with
 * page-number tokens. SectionRefs::parse gathers (type, relationship id) pairs; section_master
 * then builds the default, even and first variants, resolving each id through the relationships to
 * a package part. Text is collected paragraph by paragraph, while a FieldState passed down the
 * recursion decides which text of a field shows and where a token takes its place. A variant
 * without text yields nothing, and a section without variants gets no master.
 */
#include "docx/docx_masters.h"

#include <algorithm>

#include "base/geom.h"

namespace docx_import {

SectionRefs SectionRefs::parse(XmlNode sect_pr) {
    SectionRefs refs;
    for (XmlNode c = sect_pr.first_child(); c; c = c.next_sibling()) {
        const bool header = is_named(c, "headerReference");
        if (!header && !is_named(c, "footerReference")) continue;
        const auto id = attr(c, "id");
        // A reference without an id cannot be resolved to a part, so it is dropped; one without a
        // type counts as "default".
        if (!id) continue;
        (header ? refs.headers : refs.footers).emplace_back(std::string(attr(c, "type").value_or("default")), std::string(*id));
    }
    return refs;
}

// ---- Text of a header or footer -------------------------------------------------------------

std::optional<std::string_view> page_field_token(std::string_view instr) noexcept {
    // Remembered rather than returned at once, because a later NUMPAGES in the same instruction
    // wins.
    bool page = false;
    std::size_t i = 0;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (i < instr.size()) {
        while (i < instr.size() && space(instr[i])) ++i;
        std::size_t j = i;
        while (j < instr.size() && !space(instr[j])) ++j;
        // Whole words are compared, so " PAGE \* MERGEFORMAT " gives "{#}" while PAGEREF does not
        // match.
        const std::string_view word = instr.substr(i, j - i);
        if (word == "NUMPAGES") return "{##}";
        if (word == "PAGE") page = true;
        i = j;
    }
    if (page) return "{#}";
    return std::nullopt;
}

void FieldState::begin() {
    open_.push_back({});
    // A new field hides its text until its separator shows whether it is a page field; hiding_
    // counts the open fields that hide theirs.
    ++hiding_;
}

void FieldState::instruction(std::string_view text) {
    // An instruction may arrive in several pieces, so they are joined. Only the innermost field
    // takes them, and only before its separator.
    if (!open_.empty() && !open_.back().in_result) open_.back().instr += text;
}

bool FieldState::hidden() const noexcept { return hiding_ > 0; }

bool FieldState::hidden_outside() const noexcept {
    // Leaves the innermost field's own share out of the count, which tells whether an enclosing
    // field hides this place. With PAGE inside another field's instruction, hiding_ is 2 against
    // 1, so no token is written.
    return hiding_ > (!open_.empty() && open_.back().hides() ? 1u : 0u);
}

std::optional<std::string_view> FieldState::separate() {
    if (open_.empty() || open_.back().in_result) return std::nullopt;
    Open& f = open_.back();
    const auto token = page_field_token(f.instr);
    f.in_result = true;
    f.page = token.has_value();
    // The cached result of an ordinary field is real text and becomes visible. A page field keeps
    // its count, so its old number stays hidden behind the token.
    if (!f.page) --hiding_;
    if (!token || hidden_outside()) return std::nullopt;
    return token;
}

std::optional<std::string_view> FieldState::end() {
    if (open_.empty()) return std::nullopt;
    std::optional<std::string_view> token;
    // A field without a separator has no cached result; its page number still belongs here.
    if (!open_.back().in_result && !hidden_outside()) token = page_field_token(open_.back().instr);
    // Must come before the pop, since the field itself knows whether it still holds a share of
    // hiding_.
    if (open_.back().hides()) --hiding_;
    open_.pop_back();
    return token;
}

void collect_hf_text(XmlNode el, std::string& out, int depth) {
    // Field state starts afresh with each call, so a field left open in one paragraph does not
    // hide the text of the next.
    FieldState fields;
    collect_hf_text(el, out, depth, fields);
}

void collect_hf_text(XmlNode el, std::string& out, int depth, FieldState& fields) {
    // Bounds the recursion on deeply nested input; content below the limit is left out.
    if (depth > kMaxTextDepth) return;
    for (XmlNode c = el.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = local_name(c);
        if (name == "fldChar") {
            const std::string_view kind = attr(c, "fldCharType").value_or("");
            std::optional<std::string_view> token;
            if (kind == "begin") fields.begin();
            else if (kind == "separate") token = fields.separate();
            else if (kind == "end") token = fields.end();
            if (token) out += *token;
            continue;
        }
        if (name == "instrText") {
            fields.instruction(text_of(c));
            continue;
        }
        // Read after the field marks are handled, and again for each sibling, because a nested
        // element may have opened or closed a field through the shared state.
        const bool hidden = fields.hidden();
        if (name == "t") {
            if (!hidden) out += text_of(c);
        } else if (name == "br" || name == "cr") {
            if (!hidden) out += "\u2028";
        } else if (name == "tab") {
            if (!hidden) out += '\t';
        } else if (name == "fldSimple") {
            const auto instr = attr(c, "instr");
            const auto token = instr ? page_field_token(*instr) : std::nullopt;
            // The token replaces the children, which hold the cached number; walking them too
            // would print both. Other simple fields show their children.
            if (token) {
                if (!hidden) out += *token;
            } else {
                collect_hf_text(c, out, depth + 1, fields);
            }
        } else {
            collect_hf_text(c, out, depth + 1, fields);
        }
    }
}

// ---- Parts and master pages -----------------------------------------------------------------

namespace {

// One run carries the whole paragraph in a fixed 12-point black style; the part's own formatting
// is not read.
richtext::Paragraph hf_paragraph(std::string text) {
    richtext::TextRun run;
    run.text = std::move(text);
    run.font = 0;
    run.size = 12;
    run.color = color::Hsva{0.0f, 0.0f, 0.0f, 1.0f};
    run.scale_x = 1;
    richtext::Paragraph p;
    p.runs.push_back(std::move(run));
    return p;
}

void add_frame(document::Document& page, std::vector<richtext::Paragraph> paras, double x, double y, double width) {
    document::ParagraphText f;
    f.frame.kind = document::FrameKind::Box{width};
    // The height is left unset; only the width is fixed.
    f.frame.height.reset();
    f.frame.inset = 0;
    f.frame.columns = 1;
    f.frame.column_gap = 12;
    f.frame.role = document::FrameRole::None;
    f.frame.valign = richtext::VAlign::Top;
    f.xform = geom::Affine::translate(x, y);
    f.content.paragraphs = std::move(paras);
    // Each object of a page needs a seq of its own.
    f.seq = page.next_seq++;
    page.objects.emplace_back(std::move(f));
}

}  // namespace

std::optional<std::vector<richtext::Paragraph>> read_variant_part(
    const std::vector<std::pair<std::string, std::string>>& refs, std::string_view variant, std::string_view root_name,
    const std::map<std::string, std::string>& rels, Package& pkg) {
    // The first reference of the wanted type wins. A missing reference, unknown id, unreadable
    // part, wrong root or lack of text all give nullopt, so callers need to test just one thing.
    const auto ref = std::find_if(refs.begin(), refs.end(), [&](const auto& r) { return r.first == variant; });
    if (ref == refs.end()) return std::nullopt;
    const auto path = rels.find(ref->second);
    if (path == rels.end()) return std::nullopt;
    const auto doc = parse_optional(read_part(pkg, path->second));
    if (!doc) return std::nullopt;
    const XmlNode root = find_first(doc->node(), root_name);
    if (!root) return std::nullopt;
    std::vector<richtext::Paragraph> paras;
    for (XmlNode p = root.first_child(); p; p = p.next_sibling()) {
        if (!is_named(p, "p")) continue;
        std::string text;
        collect_hf_text(p, text, 0);
        // Paragraphs without text are dropped, so a part made only of them counts as absent.
        if (!text.empty()) paras.push_back(hf_paragraph(std::move(text)));
    }
    if (paras.empty()) return std::nullopt;
    return paras;
}

std::optional<document::Document> build_master_from_refs(const MasterContext& ctx, std::string_view variant,
                                                         Package& pkg) {
    auto header = read_variant_part(ctx.refs.headers, variant, "hdr", ctx.rels, pkg);
    auto footer = read_variant_part(ctx.refs.footers, variant, "ftr", ctx.rels, pkg);
    if (!header && !footer) return std::nullopt;
    document::Document page{};
    if (header) add_frame(page, std::move(*header), ctx.left, 0.4 * ctx.top, ctx.frame_width);
    // With a 792-point page and a 72-point bottom margin the footer starts at 748.8; a 72-point
    // top margin puts the header at 28.8.
    if (footer) add_frame(page, std::move(*footer), ctx.left, ctx.page_height - 0.6 * ctx.bottom, ctx.frame_width);
    return page;
}

std::optional<document::Master> section_master(const SectionRefs& refs, const std::map<std::string, std::string>& rels,
                                               bool even_and_odd, const MasterPage& page, Package& pkg) {
    if (refs.empty()) return std::nullopt;
    const MasterContext ctx{refs,     rels,        page.top, page.bottom, page.left,
                            std::max(page.width - page.left - page.right, 36.0), page.height};
    auto def = build_master_from_refs(ctx, "default", pkg);
    // Even pages get a variant of their own only when the document's settings ask for it, even if
    // a reference exists.
    auto even = even_and_odd ? build_master_from_refs(ctx, "even", pkg) : std::nullopt;
    auto first = build_master_from_refs(ctx, "first", pkg);
    if (!def && !even && !first) return std::nullopt;
    document::Master m;
    // Without a default variant the master's page keeps its initial state, and the even or first
    // variant still applies.
    if (def) m.page = std::move(*def);
    m.even = std::move(even);
    m.first = std::move(first);
    return m;
}

// Numbered by masters already made, not by sections: 0 gives "Section 1", and a section without a
// master uses up no number.
std::string master_name(std::size_t made) { return "Section " + std::to_string(made + 1); }

}  // namespace docx_import
