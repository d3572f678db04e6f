// A Word package made into a new document: the parts read in a fixed order, the body walked
// into items, each section paginated into body frames of its own flow, the other items placed
// on those pages, headers and footers made into masters, and the notes set in note areas.
#include "docx/docx_import.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "docx/docx_package.h"
#include "text/text_layout.h"
#include "tools/note_layout.h"

namespace docx_import {

namespace {

// Word's own looser wrapping beside pictures; the pages are marked with it so that every later
// layout keeps it.
constexpr double kLooseWrapMin = 7.0;
constexpr double kMinTextSide = 36.0;

struct Section {
    std::vector<richtext::Paragraph> paras;
    PageGeom geom;
    SectionRefs refs;
};

XmlNode node_of(const std::optional<XmlDoc>& doc) { return doc ? doc->node() : XmlNode{}; }

// The sections of the body: a Section item closes the paragraphs before it; the rest form the
// final section.
std::vector<Section> split_sections(const std::vector<Item>& items, const PageGeom& final_geom,
                                    const SectionRefs& final_refs) {
    std::vector<Section> out(1);
    for (const Item& item : items) {
        if (const auto* p = std::get_if<Item::Para>(&item.v)) {
            out.back().paras.push_back(p->para);
        } else if (const auto* s = std::get_if<Item::Section>(&item.v)) {
            out.back().geom = s->geom;
            out.back().refs = s->refs;
            out.emplace_back();
        }
    }
    out.back().geom = final_geom;
    out.back().refs = final_refs;
    return out;
}

// Puts the objects of the simulated flow on the paginated pages: pictures, tables and the frames
// of framed paragraphs, each a wrap object of its page.
void place_flowed(std::vector<document::Document>& pages, Flowed flowed) {
    if (pages.empty()) return;
    const std::set<std::pair<std::size_t, std::size_t>> keep(flowed.keep.begin(), flowed.keep.end());
    std::map<std::pair<std::size_t, std::size_t>, const WrapRecord*> wraps;
    for (const WrapRecord& w : flowed.wrap) wraps.emplace(std::pair{w.page, w.object}, &w);
    for (std::size_t i = 0; i < flowed.pages.size(); ++i) {
        document::Document& page = pages[std::min(i, pages.size() - 1)];
        for (std::size_t j = 0; j < flowed.pages[i].size(); ++j) {
            document::Object& obj = flowed.pages[i][j];
            if (obj.get_if<document::ParagraphText>() && !keep.contains({i, j})) continue;
            const std::uint32_t seq = page.next_seq++;
            std::visit([&](auto& o) { o.seq = seq; }, obj.kind);
            page.objects.push_back(std::move(obj));
            page.wrap_objects.push_back(seq);
            const auto w = wraps.find({i, j});
            if (w == wraps.end()) continue;
            if (w->second->kind == 1) page.body_no_wrap.push_back(seq);
            else if (w->second->kind == 2) page.body_wrap_box.push_back(seq);
            const auto& m = w->second->margins;
            if (std::any_of(m.begin(), m.end(), [](float v) { return v != 0; }))
                page.body_wrap_margin.emplace_back(seq, m);
        }
    }
}

}  // namespace

std::expected<Imported, std::string> import_project(std::span<const std::uint8_t> bytes,
                                                    const text::FontLibrary& fonts) {
    text_layout::WRAP_MIN_EM = kLooseWrapMin;

    auto opened = Package::open(bytes);
    if (!opened) return std::unexpected("not a .docx (zip): " + opened.error());
    Package& pkg = *opened;
    // The package relationships name the main part; Word always puts it in "word".
    const std::string main_path = main_part_path(pkg);
    const std::optional<std::string> document_text = read_part(pkg, main_path);
    if (!document_text) return std::unexpected(std::string("missing word/document.xml"));

    // The main part's relationships name its other parts; Word's own names stand in for a
    // relationship that is missing or names no entry.
    const auto rels_doc = parse_optional(read_part(pkg, part_rels_path(main_path)));
    const Relationships rels = read_relationships(node_of(rels_doc), part_folder(main_path));
    const auto read_related = [&](std::string_view type, std::string_view usual) {
        if (const auto it = rels.by_type.find(std::string(type)); it != rels.by_type.end())
            if (auto text = read_part(pkg, it->second)) return text;
        return read_part(pkg, usual);
    };

    const auto styles_doc = parse_optional(read_related("styles", "word/styles.xml"));
    const auto numbering_doc = parse_optional(read_related("numbering", "word/numbering.xml"));
    const auto theme_doc = parse_optional(read_related("theme", "word/theme/theme1.xml"));
    const auto settings_doc = parse_optional(read_related("settings", "word/settings.xml"));
    const bool even_and_odd = read_even_and_odd(node_of(settings_doc));
    const Styles styles = read_styles(node_of(styles_doc));
    const Numbering numbering = read_numbering(node_of(numbering_doc));
    const Theme theme = read_theme(node_of(theme_doc));
    const MediaMap media = read_media(rels, pkg);

    auto document = parse_xml(*document_text);
    if (!document) return std::unexpected("bad document.xml: " + document.error());
    const XmlNode body = find_first(document->node(), "body");
    if (!body) return std::unexpected(std::string("no <w:body>"));

    Builder builder(fonts, styles, numbering, theme, media);
    builder.walk_block(body, 0);

    NoteBodies footnotes, endnotes;
    if (const auto text = read_related("footnotes", "word/footnotes.xml"))
        footnotes = builder.parse_notes(*text, "footnotes", "footnote");
    if (const auto text = read_related("endnotes", "word/endnotes.xml"))
        endnotes = builder.parse_notes(*text, "endnotes", "endnote");

    const std::vector<richtext::NamedStyle> named = named_styles(styles, theme, fonts);
    const std::vector<richtext::CharStyle> chars = char_styles(styles, theme, fonts);

    Imported out;
    {
        const auto comments_doc = parse_optional(read_related("comments", "word/comments.xml"));
        const auto by_docx_id = read_comments(node_of(comments_doc));
        for (const auto& [docx_id, id] : builder.comment_ids)
            if (const auto c = by_docx_id.find(docx_id); c != by_docx_id.end()) out.comments[id] = c->second;
    }

    PageGeom final_geom;
    SectionRefs final_refs;
    if (const XmlNode sect_pr = child(body, "sectPr")) {
        final_geom = PageGeom::parse(sect_pr);
        final_refs = SectionRefs::parse(sect_pr);
    }
    out.layout.margins = {final_geom.top, final_geom.right, final_geom.bottom, final_geom.left};
    out.layout.custom = {std::min(final_geom.width, final_geom.height), std::max(final_geom.width, final_geom.height)};
    out.layout.size = page::PageSize::Custom;
    out.layout.two_sided = false;
    const page::Margins& m = out.layout.margins;

    // Sections: each its own page size and columns, all with the final section's margins.
    std::uint32_t next_frame_id = 1;
    std::uint32_t section_number = 0;
    for (Section& section : split_sections(builder.items, final_geom, final_refs)) {
        ++section_number;
        const PageGeom& g = section.geom;
        if (section.paras.empty()) section.paras.emplace_back();
        std::vector<document::Document> pages = paginate_body(
            std::move(section.paras), fonts, out.layout, g.body_template,
            std::max(g.width - m.left - m.right, kMinTextSide), std::max(g.height - m.top - m.bottom, kMinTextSide),
            m.left, m.top, g.width, g.height);
        for (document::Document& page : pages)
            for (document::Object& obj : page.objects)
                if (auto* pt = obj.get_if<document::ParagraphText>(); pt && pt->frame.kind.is_page()) {
                    pt->flow = section_number;
                    pt->id = next_frame_id++;
                }
        if (!section.refs.empty() && !pages.empty()) {
            const MasterPage mp{out.layout.custom.first, out.layout.custom.second, m.top, m.bottom, m.left, m.right};
            if (auto master = section_master(section.refs, rels.map, even_and_odd, mp, pkg)) {
                std::string name = master_name(out.masters.size());
                // Only the section's first page names it: a page naming a master starts its
                // range, and a range start shows the "first" variant.
                pages.front().master = name;
                out.masters.emplace_back(std::move(name), std::move(*master));
            }
        }
        for (document::Document& page : pages) out.pages.push_back(std::move(page));
    }

    for (document::Document& page : out.pages) {
        if (styles.kerning) page.kerning = true;
        if (!named.empty()) page.named_styles = named;
        if (!chars.empty()) page.char_styles = chars;
    }

    const double text_w = std::max(final_geom.width - final_geom.left - final_geom.right, kMinTextSide);
    const double text_h = std::max(final_geom.height - final_geom.top - final_geom.bottom, kMinTextSide);
    place_flowed(out.pages, flow(std::move(builder.items), fonts, text_w, text_h, final_geom.left, final_geom.top,
                                 final_geom.width, final_geom.height));
    for (document::Document& page : out.pages) page.wrap_loose = true;
    // The body was cut into pages before the tables and pictures stood on them: laid out again
    // around them, the text they push down flows on to the next frame or a new page instead of
    // running past its frame's end.
    if (std::any_of(out.pages.begin(), out.pages.end(),
                    [](const document::Document& p) { return !p.wrap_objects.empty(); }))
        note_layout::settle_body(out.pages, out.layout, fonts);

    for (const auto& [key, id] : builder.note_ids) {
        const auto& [endnote, docx_id] = key;
        const NoteBodies& bodies = endnote ? endnotes : footnotes;
        const auto found = bodies.find(docx_id);
        if (found == bodies.end()) continue;
        notes::Note note;
        note.content.paragraphs = found->second;
        note.outlet = endnote ? 2 : 1;
        out.notes.emplace(id, std::move(note));
    }

    const std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    note_layout::compose_notes(out.pages, outlets, out.notes, out.layout, fonts);

    out.next_note_id = builder.next_note_id;
    out.next_comment_id = builder.next_comment_id;
    return out;
}

}  // namespace docx_import
