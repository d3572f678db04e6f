// The body of a Word document as import items: paragraphs with their runs, framed paragraphs,
// pictures, tables and section breaks, and the ids of note references and comment ranges met on
// the way.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_import.h"
#include "docx/docx_walk.h"

namespace docx_import {

namespace {

// Content controls and inline containers nest at most this deep; deeper ones are cut off.
constexpr int kMaxDepth = 32;

constexpr std::string_view kZeroWidthSpace = "\u200B";
constexpr std::string_view kLineSeparator = "\u2028";
constexpr std::string_view kFormFeed = "\f";

// Inline containers whose runs are imported as plain runs. Moved text counts at its new place
// only, as inserted text does; custom markup and direction containers hold ordinary text.
bool is_run_container(std::string_view name) noexcept {
    static constexpr std::string_view kNames[] = {"ins",       "moveTo",    "sdt",         "sdtContent", "smartTag",
                                                  "hyperlink", "fldSimple", "customXml", "dir",        "bdo"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

struct Frame {
    double x = 0, y = 0, w = 200;
};

std::optional<Frame> frame_of(XmlNode p) {
    const XmlNode fp = child(child(p, "pPr"), "framePr");
    if (!fp) return std::nullopt;
    const auto x = attr_decimal(fp, "x");
    const auto y = attr_decimal(fp, "y");
    if (!x || !y) return std::nullopt;
    Frame f{*x / 20.0, *y / 20.0, 200.0};
    if (const auto w = attr_decimal(fp, "w")) f.w = *w / 20.0;
    return f;
}

// An equation on a line of its own stands between these marks in the text of its paragraph's
// runs until the paragraph is cut there.
constexpr std::string_view kDisplayMath = "\u2029";

// The runs cut at every occurrence of `mark`, which is dropped: one list per piece, empty where
// two marks meet. Runs without the mark are moved whole.
std::vector<std::vector<richtext::TextRun>> cut_runs(std::vector<richtext::TextRun> runs, std::string_view mark) {
    std::vector<std::vector<richtext::TextRun>> pieces(1);
    for (richtext::TextRun& run : runs) {
        if (run.text.find(mark) == std::string::npos) {
            pieces.back().push_back(std::move(run));
            continue;
        }
        const std::string text = std::move(run.text);
        std::size_t start = 0;
        while (true) {
            const std::size_t at = text.find(mark, start);
            const std::size_t end = at == std::string::npos ? text.size() : at;
            if (end > start) {
                richtext::TextRun piece = run;
                piece.text = text.substr(start, end - start);
                pieces.back().push_back(std::move(piece));
            }
            if (at == std::string::npos) break;
            pieces.emplace_back();
            start = at + mark.size();
        }
    }
    return pieces;
}

bool has_mark(const std::vector<richtext::TextRun>& runs, std::string_view mark) {
    return std::any_of(runs.begin(), runs.end(),
                       [&](const richtext::TextRun& r) { return r.text.find(mark) != std::string::npos; });
}

bool has_text(const std::vector<richtext::TextRun>& runs) {
    return std::any_of(runs.begin(), runs.end(), [](const richtext::TextRun& r) { return !r.text.empty(); });
}

// The paragraph cut at its form feeds; the first piece keeps the paragraph's own settings.
std::vector<richtext::Paragraph> split_at_page_breaks(richtext::Paragraph para) {
    std::vector<richtext::Paragraph> pieces;
    if (!has_mark(para.runs, kFormFeed)) {
        pieces.push_back(std::move(para));
        return pieces;
    }
    std::vector<richtext::TextRun> runs = std::move(para.runs);
    // The template keeps one run so that an empty piece can copy its look.
    para.runs.assign(1, runs.front());
    auto cut = cut_runs(std::move(runs), kFormFeed);
    for (std::size_t i = 0; i < cut.size(); ++i) pieces.push_back(split_page_breaks(para, std::move(cut[i]), i > 0));
    return pieces;
}

// The paragraph cut around its equations that stand on lines of their own.
std::vector<richtext::Paragraph> split_display_math(richtext::Paragraph para) {
    std::vector<richtext::Paragraph> out;
    if (!has_mark(para.runs, kDisplayMath)) {
        out.push_back(std::move(para));
        return out;
    }
    // The text before an equation keeps the paragraph's settings; the equation and the text
    // after it continue the paragraph: no new list item, no page break or drop capital again.
    richtext::ParagraphStyle rest = para.style;
    rest.page_break_before = false;
    rest.list = richtext::ListKind::None;
    rest.drop_lines = 0;
    rest.first_indent = 0;
    const richtext::TextRun look = para.runs.front();
    for (auto& runs : cut_runs(std::move(para.runs), kDisplayMath)) {
        if (!has_text(runs)) continue;
        richtext::Paragraph piece;
        piece.style = out.empty() ? para.style : rest;
        piece.runs = std::move(runs);
        piece.style_name = para.style_name;
        out.push_back(std::move(piece));
    }
    if (out.empty()) {
        para.runs.assign(1, look);
        para.runs.front().text.clear();
        out.push_back(std::move(para));
    }
    return out;
}

}  // namespace

std::vector<XmlNode> outermost_elements(XmlNode top, std::initializer_list<std::string_view> names) {
    std::vector<XmlNode> found;
    std::vector<XmlNode> stack;
    const auto push_children = [&stack](XmlNode n) {
        const std::size_t mark = stack.size();
        // Of alternate content only its first choice is shown (Word's fallback repeats it in
        // the older markup); deleted text and text moved away are not shown at all.
        if (local_name(n) == "AlternateContent") {
            XmlNode shown = child(n, "Choice");
            if (!shown) shown = child(n, "Fallback");
            if (shown) stack.push_back(shown);
            return;
        }
        if (local_name(n) == "del" || local_name(n) == "moveFrom") return;
        for (XmlNode c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) stack.push_back(c);
        // Reversed, so that the first child comes off the stack first.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    };
    push_children(top);
    while (!stack.empty()) {
        const XmlNode n = stack.back();
        stack.pop_back();
        if (std::find(names.begin(), names.end(), local_name(n)) != names.end())
            found.push_back(n);
        else
            push_children(n);
    }
    return found;
}

Builder::Builder(const text::FontLibrary& fonts_, const Styles& styles_, const Numbering& numbering_,
                 const Theme& theme_, const MediaMap& media_)
    : fonts(fonts_), styles(styles_), numbering(numbering_), theme(theme_), media(media_) {}

void Builder::walk_block(XmlNode container, int depth) {
    if (depth > kMaxDepth) return;
    for (XmlNode c = container.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = local_name(c);
        if (name == "p") {
            emit_paragraph(c);
            if (const XmlNode sect = child(child(c, "pPr"), "sectPr"))
                items.push_back({Item::Section{SectionRefs::parse(sect), PageGeom::parse(sect)}});
        } else if (name == "tbl") {
            if (auto table = parse_table(c)) items.push_back({Item::Table{std::move(*table)}});
        } else if (name == "sdt") {
            if (const XmlNode content = child(c, "sdtContent")) walk_block(content, depth + 1);
        } else if (name == "oMathPara") {
            // An equation between paragraphs is a paragraph of its own.
            items.push_back({Item::Para{build_paragraph(c)}});
        } else if (name == "customXml") {
            // Custom markup around whole paragraphs and tables holds ordinary body content.
            walk_block(c, depth + 1);
        }
    }
}

void Builder::emit_paragraph(XmlNode p) {
    // Cut at page breaks first, so that an equation after a break starts the new page.
    std::vector<richtext::Paragraph> paras;
    for (richtext::Paragraph& piece : split_at_page_breaks(build_paragraph(p)))
        for (richtext::Paragraph& part : split_display_math(std::move(piece))) paras.push_back(std::move(part));
    const std::optional<Frame> frame = frame_of(p);

    // A picture in a text box of a drawing is among that drawing's own pictures: taking it again
    // would show it twice.
    std::vector<Drawing> drawings;
    for (XmlNode el : outermost_elements(p, {"drawing", "pict"}))
        if (auto d = read_drawing(el)) drawings.push_back(std::move(*d));

    // A paragraph that only anchors pictures leaves no empty line behind.
    const bool only_pictures =
        !drawings.empty() && std::none_of(paras.begin(), paras.end(), [](const richtext::Paragraph& para) {
            return para.style.page_break_before || has_text(para.runs);
        });
    if (!only_pictures) {
        for (richtext::Paragraph& para : paras) {
            if (frame)
                items.push_back({Item::Framed{std::move(para), frame->x, frame->y, frame->w}});
            else
                items.push_back({Item::Para{std::move(para)}});
        }
    }
    for (Drawing& d : drawings) items.push_back({Item::Drawing{std::move(d)}});
}

richtext::Paragraph Builder::build_paragraph(XmlNode p) {
    const XmlNode ppr_el = child(p, "pPr");
    const PPr direct = ppr_el ? parse_ppr(ppr_el) : PPr{};

    std::optional<std::string_view> style_id;
    if (direct.style)
        style_id = *direct.style;
    else if (styles.default_paragraph_style)
        style_id = *styles.default_paragraph_style;

    // The style tables keep each chain folded over the defaults.
    PPr props = style_id ? styles.paragraph_ppr(*style_id) : styles.ppr_default;
    props.merge(direct);

    RPr base = style_id ? styles.paragraph_rpr(*style_id) : styles.rpr_default;
    if (const XmlNode mark = child(ppr_el, "rPr")) base.merge(parse_rpr(mark));

    richtext::Paragraph para;
    para.style = para_style(props);

    if (props.num_id && *props.num_id != "0") {
        const std::uint8_t level = props.ilvl.value_or(0);
        richtext::ListKind kind = richtext::ListKind::Bullet;
        if (const auto inst = numbering.instances.find(*props.num_id); inst != numbering.instances.end())
            if (const auto def = numbering.definitions.find(inst->second); def != numbering.definitions.end())
                if (const auto fmt = def->second.find(level); fmt != def->second.end())
                    if (fmt->second != "bullet" && fmt->second != "none") kind = richtext::ListKind::Numbered;
        para.style.list = kind;
        para.style.list_level = level;
        para.style.first_indent = -24;
        para.style.left_indent = 24;
    }

    collect_runs(p, base, para.runs, 0);
    // The empty run keeps the paragraph mark's font and size for an empty line.
    if (para.runs.empty()) para.runs.push_back(make_run(std::string(), base, theme, fonts));

    if (style_id) para.style_name = styles.display_name(*style_id);
    return para;
}

std::vector<richtext::Paragraph> Builder::build_paragraphs(XmlNode p) {
    return split_display_math(build_paragraph(p));
}

void Builder::collect_runs(XmlNode el, const RPr& base, std::vector<richtext::TextRun>& out, int depth) {
    if (depth > kMaxDepth) return;
    for (XmlNode c = el.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = local_name(c);
        if (name == "r") {
            const std::size_t first = out.size();
            RPr props = base;
            std::optional<std::string> char_style;
            if (const XmlNode rpr = child(c, "rPr")) {
                if (const auto id = attr(child(rpr, "rStyle"), "val")) {
                    RPr cs;
                    styles.fold_rpr(*id, cs, 0);
                    props.merge(cs);
                    if (const auto s = styles.styles.find(*id); s != styles.styles.end() && s->second.is_character)
                        char_style = styles.display_name(*id);
                }
                props.merge(parse_rpr(rpr));
            }
            if (std::string text = run_text(c); !text.empty()) {
                richtext::TextRun run = make_run(std::move(text), props, theme, fonts);
                run.char_style = std::move(char_style);
                out.push_back(std::move(run));
            }
            for (XmlNode ref = c.first_child(); ref; ref = ref.next_sibling()) {
                const bool endnote = is_named(ref, "endnoteReference");
                if (!endnote && !is_named(ref, "footnoteReference")) continue;
                const auto id_text = attr(ref, "id");
                const auto id = id_text ? parse_u32(*id_text) : std::nullopt;
                if (!id || *id == 0) continue;
                const auto [it, fresh] = note_ids.try_emplace({endnote, *id}, next_note_id);
                if (fresh) ++next_note_id;
                richtext::TextRun mark = make_run(std::string(kZeroWidthSpace), props, theme, fonts);
                mark.note = it->second;
                out.push_back(std::move(mark));
            }
            if (const auto cid = open_comments.innermost())
                for (std::size_t i = first; i < out.size(); ++i) out[i].comment = *cid;
        } else if (name == "oMath" || name == "oMathPara") {
            // An equation reads as a run of its characters; one on a line of its own is cut out
            // into a paragraph of its own by build_paragraphs.
            std::string text;
            if (name == "oMath") {
                text = math_text(c);
            } else {
                for (XmlNode m = child(c, "oMath"); m; m = m.next_sibling())
                    if (is_named(m, "oMath")) text += (text.empty() ? "" : std::string(kLineSeparator)) + math_text(m);
                text = std::string(kDisplayMath) + text + std::string(kDisplayMath);
            }
            if (text.empty()) continue;
            out.push_back(make_run(std::move(text), base, theme, fonts));
            if (const auto cid = open_comments.innermost()) out.back().comment = *cid;
        } else if (is_run_container(name)) {
            collect_runs(c, base, out, depth + 1);
        } else if (name == "commentRangeStart" || name == "commentRangeEnd") {
            const auto id_text = attr(c, "id");
            const auto id = id_text ? parse_u32(*id_text) : std::nullopt;
            if (!id) continue;
            const std::uint32_t cid = alloc_cmt_id(*id);
            if (name == "commentRangeStart")
                open_comments.open(cid);
            else
                open_comments.close(cid);
        }
    }
}

void OpenComments::open(std::uint32_t id) {
    const std::uint64_t serial = ++serial_;
    starts_.emplace_back(id, serial);
    first_open_.try_emplace(id, serial);
}

std::optional<std::uint32_t> OpenComments::innermost() {
    // Closed starts are dropped only when they come to the top.
    while (!starts_.empty() && !live(starts_.back())) starts_.pop_back();
    if (starts_.empty()) return std::nullopt;
    return starts_.back().first;
}

std::vector<std::uint32_t> OpenComments::ids() const {
    std::vector<std::uint32_t> out;
    for (const auto& e : starts_)
        if (live(e)) out.push_back(e.first);
    return out;
}

std::uint32_t Builder::alloc_cmt_id(std::uint32_t docx_id) {
    const auto [it, fresh] = comment_ids.try_emplace(docx_id, next_comment_id);
    if (fresh) ++next_comment_id;
    return it->second;
}

std::string run_text(XmlNode r) {
    std::string out;
    for (XmlNode c = r.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = local_name(c);
        if (name == "t")
            out += text_of(c);
        else if (name == "tab")
            out += '\t';
        else if (name == "br")
            out += attr(c, "type") == std::optional<std::string_view>("page") ? std::string_view("\f") : kLineSeparator;
        else if (name == "cr")
            out += kLineSeparator;
        else if (name == "noBreakHyphen")
            out += '-';
    }
    return out;
}

richtext::Paragraph split_page_breaks(const richtext::Paragraph& tmpl, std::vector<richtext::TextRun> runs,
                                      bool after_break) {
    richtext::Paragraph para;
    para.style = tmpl.style;
    if (after_break) para.style.page_break_before = true;
    if (runs.empty()) {
        // An empty piece keeps the paragraph's look for its empty line.
        richtext::TextRun empty = tmpl.runs.empty() ? richtext::TextRun{} : tmpl.runs.front();
        empty.text.clear();
        empty.note.reset();  // a second mark of the note would number it twice
        runs.push_back(std::move(empty));
    }
    para.runs = std::move(runs);
    para.style_name = tmpl.style_name;
    return para;
}

}  // namespace docx_import
