// The Word package: pages grouped into sections by size, body template and the master they
// show, the parts with their relationships and content types, zipped in memory.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_export.h"
#include "docx/docx_export_detail.h"
#include "file/zip_archive.h"
#include "flow/page_fields.h"
#include "model/document.h"
#include "text/text.h"
#include "text/text_layout.h"

namespace docx_export {

namespace {

using detail::kDecl;
using detail::kNs5;
using detail::kNsW;
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// The trailing slash matters: rel() appends the bare type name, such as "styles".
constexpr std::string_view kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kWml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

// One section under construction: `body` gathers the content of its pages, and `first` indexes the
// page whose size and body template stand for them all.
struct Sect {
    std::string body;
    std::optional<std::string> master;
    std::size_t first = 0;
};

// The target is relative to the folder of the part that owns the relationship, so "styles.xml"
// seen from word/document.xml means word/styles.xml. Nothing is escaped here, so callers must pass
// plain names.
std::string rel(std::uint32_t id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + std::string(kRelType) + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

// The part name is absolute and starts with a slash; the type is the ending put after kWml, such
// as "styles+xml".
std::string override_part(std::string_view part, std::string_view type) {
    return "<Override PartName=\"" + std::string(part) + "\" ContentType=\"" + std::string(kWml) + std::string(type) +
           "\"/>";
}

std::string_view image_type(std::string_view ext) {
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "bmp") return "image/bmp";
    if (ext == "tif" || ext == "tiff") return "image/tiff";
    return "application/octet-stream";
}

// An empty result means a single column, or a layout that Word's columns cannot express.
std::string columns_xml(const page::PageTemplate& tpl, double content_width) {
    // Margins wider than the page would make the width negative; at least one point is kept so
    // that gaps and columns do not turn negative with it.
    const double cw = std::max(content_width, 1.0);
    const auto equal = [&](std::uint32_t n) {
        // The gap is 5% of the width, rounded to whole points before it becomes twips: a width of
        // 468 gives 23.4, then 23 points, then 460 twips.
        return "<w:cols w:num=\"" + std::to_string(n) + "\" w:space=\"" +
               std::to_string(tw(static_cast<double>(nearest(cw * 0.05)))) + "\" w:equalWidth=\"1\"/>";
    };
    if (std::holds_alternative<page::PageTemplate::TwoColumn>(tpl.kind)) return equal(2);
    if (const auto* c = std::get_if<page::PageTemplate::Columns>(&tpl.kind)) return c->n > 1 ? equal(c->n) : "";
    const auto* b = std::get_if<page::PageTemplate::Blocks>(&tpl.kind);
    if (!b || b->n == 0 || b->n == 1) return {};
    // At most eight rectangles are read, however large n is.
    const std::size_t n = std::min<std::size_t>(b->n, 8);
    for (std::size_t i = 0; i < n; ++i) {
        const page::RelRect& r = b->rects[i];
        // Word columns run down the full text area, so each block must start at the top and be
        // about full height: a height of 0.96 passes, 0.9 does not. Written as negations, the
        // tests also turn down NaN.
        if (!(std::fabs(r.y) < 0.01f) || !(std::fabs(r.h - 1.0f) < 0.05f)) return {};
    }
    std::string out = "<w:cols w:num=\"" + std::to_string(n) + "\" w:equalWidth=\"0\">";
    for (std::size_t i = 0; i < n; ++i) {
        const page::RelRect& r = b->rects[i];
        std::int64_t space = 0;
        if (i + 1 < n) {
            // The space after a column reaches to the left edge of the next block. With a width of
            // 400, a block at 0 of width 0.45 and the next at 0.5, it is 20 points, or 400 twips.
            // Overlapping blocks give 0, and so does the last column.
            const float gap = b->rects[i + 1].x - r.x - r.w;
            space = tw(static_cast<double>(std::max<std::int64_t>(nearest(gap * cw), 0)));
        }
        out += "<w:col w:w=\"" + std::to_string(tw(static_cast<double>(nearest(r.w * cw)))) + "\" w:space=\"" +
               std::to_string(space) + "\"/>";
    }
    out += "</w:cols>";
    return out;
}

// The master each page shows, by index in the list, under the lookup the screen uses: only the
// page that names a master starts its range, so the lookup is asked at that page.
std::vector<std::optional<std::size_t>> shown_masters(std::span<const document::Document> pages,
                                                      std::span<const std::pair<std::string, document::Master>> masters,
                                                      bool two_sided) {
    std::vector<std::optional<std::size_t>> out(pages.size());
    if (masters.empty()) return out;
    const auto name_of = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    // The lookup may answer with a master's main, even or first page. Comparing addresses maps all
    // three to one index, which works only while the lookup points into `masters` itself; a null
    // answer matches nothing.
    const auto index_of = [&](const document::Document* d) -> std::optional<std::size_t> {
        for (std::size_t m = 0; m < masters.size(); ++m) {
            const document::Master& ms = masters[m].second;
            if (d == &ms.page || (ms.even && d == &*ms.even) || (ms.first && d == &*ms.first)) return m;
        }
        return std::nullopt;
    };
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Page 0 is asked even if it names no master. Later pages without a name keep the current
        // index, so a range runs until the next page that names one.
        if (i == 0 || pages[i].master)
            current = index_of(document::master_for_page(i, name_of, masters, two_sided, false));
        out[i] = current;
    }
    return out;
}

}  // namespace

std::string section_sect_pr(const document::Document& first, const page::PageLayout& layout, std::string_view refs,
                            bool title_page) {
    const auto [w, h] = first.page_dims(layout);
    const page::Margins& m = layout.margins;
    std::string out = "<w:sectPr>";
    // The order of the elements is fixed by the schema: references first, then type, size,
    // margins, columns and last the title-page flag. Anything new must go in at its place in that
    // sequence.
    out += refs;
    out += "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"" + std::to_string(tw(w)) + "\" w:h=\"" + std::to_string(tw(h)) +
           '"';
    // Width and height are written as they are; the attribute only marks the page as landscape,
    // and a square page does not get it.
    if (w > h) out += " w:orient=\"landscape\"";
    // The header and footer distances are fixed at 720 twips, which is 36 points, whatever the
    // margins are.
    out += "/><w:pgMar w:top=\"" + std::to_string(tw(m.top)) + "\" w:right=\"" + std::to_string(tw(m.right)) +
           "\" w:bottom=\"" + std::to_string(tw(m.bottom)) + "\" w:left=\"" + std::to_string(tw(m.left)) +
           "\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>";
    out += columns_xml(first.body_template, w - m.left - m.right);
    if (title_page) out += "<w:titlePg/>";
    out += "</w:sectPr>";
    return out;
}

std::string content_types_xml(std::span<const Img> media, std::span<const HfPart> parts, bool settings,
                              bool footnotes, bool endnotes, bool comments) {
    std::string out(kDecl);
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    out += "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
    out += "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    std::vector<std::string_view> seen;
    for (const Img& im : media) {
        // An extension may be declared just once in a package, so ten png images still give one
        // Default element.
        if (std::find(seen.begin(), seen.end(), im.ext) != seen.end()) continue;
        seen.push_back(im.ext);
        out += "<Default Extension=\"" + im.ext + "\" ContentType=\"" + std::string(image_type(im.ext)) + "\"/>";
    }
    // These parts end in .xml, for which the Default above says only application/xml, so each
    // needs an Override with its exact type. The flags must agree with the parts that export_docx
    // adds to the archive.
    out += override_part("/word/document.xml", "document.main+xml");
    out += override_part("/word/styles.xml", "styles+xml");
    out += override_part("/word/numbering.xml", "numbering+xml");
    for (const HfPart& p : parts) out += override_part("/word/" + p.name, p.header ? "header+xml" : "footer+xml");
    if (settings) out += override_part("/word/settings.xml", "settings+xml");
    if (footnotes) out += override_part("/word/footnotes.xml", "footnotes+xml");
    if (endnotes) out += override_part("/word/endnotes.xml", "endnotes+xml");
    if (comments) out += override_part("/word/comments.xml", "comments+xml");
    out += "</Types>";
    return out;
}

std::expected<std::vector<std::uint8_t>, std::string> export_docx(
    const page::PageLayout& layout, std::span<const document::Document> pages,
    std::span<const std::pair<std::string, document::Master>> masters,
    const std::map<std::uint32_t, notes::Note>& notes, std::span<const notes::NoteOutlet> outlets,
    const std::map<std::uint32_t, comments::Comment>& comments, const text::FontLibrary& fonts) {
    // These settings live outside the export and affect layout, so they are set before any content
    // is written. Without pages, fixed values replace what an earlier document may have left.
    if (pages.empty()) {
        text_layout::WRAP_MIN_EM = 2.0;
        text::KERNING = false;
    } else {
        document::use_layout_settings(pages.front());
    }
    // Styles are taken from the first page alone. Both spans look into `pages`, which must stay
    // unchanged during the export.
    const std::span<const richtext::NamedStyle> named =
        pages.empty() ? std::span<const richtext::NamedStyle>{} : std::span(pages.front().named_styles);
    const std::span<const richtext::CharStyle> chars =
        pages.empty() ? std::span<const richtext::CharStyle>{} : std::span(pages.front().char_styles);

    // Every style reference the writers make, and the styles part, take their ids from here.
    StyleIds style_ids = StyleIds::of(named, chars);
    // Declared after style_ids, so it is destroyed before the registry it points to. It must last
    // until the styles part is written near the end, not just through the pages.
    const StyleIds::Use use_ids(style_ids);

    std::vector<Img> media;
    // Built before any page is written, because the run writers receive it for note numbers and
    // live comments; the same object then passes through all pages.
    NoteExport note_state = NoteExport::build(notes, outlets, comments, pages);

    // Sections: runs of pages alike in size, body template and the master they show.
    const std::vector<std::optional<std::size_t>> shown = shown_masters(pages, masters, layout.two_sided);
    const auto master_name = [&](std::size_t i) -> std::optional<std::string> {
        if (!shown[i]) return std::nullopt;
        return masters[*shown[i]].first;
    };
    // Sizes are compared in whole twips, as they are written, so a difference lost in rounding
    // does not start a new section.
    const auto size_tw = [&](std::size_t i) {
        const auto [w, h] = pages[i].page_dims(layout);
        return std::pair(tw(w), tw(h));
    };
    std::vector<Sect> sects;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The comparison is with the section's first page, whose properties the whole section will
        // get. Masters are compared by name, so two entries of one name do not split a section.
        const bool same = !sects.empty() && size_tw(i) == size_tw(sects.back().first) &&
                          pages[i].body_template == pages[sects.back().first].body_template &&
                          master_name(i) == sects.back().master;
        if (!same) sects.push_back({{}, master_name(i), i});
        // `same` tells the page writer that this page continues a section; the first page of a
        // section already starts on a new page through the section type. The call also appends the
        // page's images to `media`.
        sects.back().body += page_content_xml(pages[i], fonts, media, note_state, same);
    }

    // Must come after all pages are written, when the media count is final. Styles take rId1,
    // images start at rId2 and numbering follows them: with two images, numbering is rId4 and the
    // next free number is 5.
    std::uint32_t next_rel = static_cast<std::uint32_t>(media.size()) + 3;
    std::vector<bool> used(masters.size(), false);
    for (const auto& s : shown)
        if (s) used[*s] = true;
    // Only masters that some page shows count, so an unused master with an even page does not
    // switch the setting on.
    bool even_and_odd = false;
    for (std::size_t m = 0; m < masters.size(); ++m)
        if (used[m] && masters[m].second.even) even_and_odd = true;
    std::vector<HfPart> parts;
    // Header and footer parts draw their numbers from next_rel here, before the optional parts
    // below take theirs.
    const HfMap hf = hf_map(layout, fonts, masters, used, even_and_odd, parts, next_rel);
    const bool has_foot = !note_state.footnotes.empty();
    const bool has_end = !note_state.endnotes.empty();
    const bool has_comments = !note_state.live_comments.empty();
    // A 0 stands for a part that is not made; it does not reach the output, because the
    // relationships below are written under the same flags.
    const std::uint32_t settings_rel = even_and_odd ? next_rel++ : 0;
    const std::uint32_t foot_rel = has_foot ? next_rel++ : 0;
    const std::uint32_t end_rel = has_end ? next_rel++ : 0;
    const std::uint32_t comments_rel = has_comments ? next_rel++ : 0;

    const auto sect_pr = [&](const document::Document& first, const std::optional<std::string>& master) {
        bool title = false;
        if (master)
            if (const auto it = hf.find(*master); it != hf.end()) title = it->second.title_page;
        return section_sect_pr(first, layout, hf_references(hf, master), title);
    };
    std::string document(kDecl);
    document += "<w:document " + std::string(kNs5) + "><w:body>";
    // Without pages the body still gets section properties, with the size of a default-constructed
    // page.
    if (sects.empty()) {
        document += section_sect_pr(document::Document{}, layout, "", false);
    } else {
        for (std::size_t s = 0; s < sects.size(); ++s) {
            document += sects[s].body;
            const std::string pr = sect_pr(pages[sects[s].first], sects[s].master);
            // WordprocessingML keeps the properties of each section but the last in a paragraph
            // that ends it, hence the extra empty paragraph; those of the last section stand
            // directly at the end of the body.
            if (s + 1 < sects.size()) document += "<w:p><w:pPr>" + pr + "</w:pPr></w:p>";
            else document += pr;
        }
    }
    document += "</w:body></w:document>";

    const std::string types = content_types_xml(media, parts, even_and_odd, has_foot, has_end, has_comments);
    const std::string root_rels = std::string(kDecl) + "<Relationships xmlns=\"" + std::string(kRelNs) + "\">" +
                                  rel(1, "officeDocument", "word/document.xml") + "</Relationships>";
    // The numbers below must repeat the scheme behind next_rel, since the body and the section
    // references already contain them.
    std::string doc_rels = std::string(kDecl) + "<Relationships xmlns=\"" + std::string(kRelNs) + "\">";
    doc_rels += rel(1, "styles", "styles.xml");
    // Image i has relationship i + 2 and file number i + 1, so the first png is rId2 and
    // media/image1.png.
    for (std::size_t i = 0; i < media.size(); ++i)
        doc_rels += rel(static_cast<std::uint32_t>(i + 2), "image",
                        "media/image" + std::to_string(i + 1) + "." + media[i].ext);
    doc_rels += rel(static_cast<std::uint32_t>(media.size() + 2), "numbering", "numbering.xml");
    for (const HfPart& p : parts) doc_rels += rel(p.rel, p.header ? "header" : "footer", p.name);
    if (even_and_odd) doc_rels += rel(settings_rel, "settings", "settings.xml");
    if (has_foot) doc_rels += rel(foot_rel, "footnotes", "footnotes.xml");
    if (has_end) doc_rels += rel(end_rel, "endnotes", "endnotes.xml");
    if (has_comments) doc_rels += rel(comments_rel, "comments", "comments.xml");
    doc_rels += "</Relationships>";

    const std::string styles = styles_part_xml(named, chars, !pages.empty() && pages.front().kerning, fonts);
    const std::string numbering = numbering_part_xml();
    // The part holds nothing but the switch for even and odd headers, so it exists only when that
    // is needed.
    const std::string settings =
        even_and_odd ? std::string(kDecl) + "<w:settings " + std::string(kNsW) + "><w:evenAndOddHeaders/></w:settings>"
                     : std::string();
    const std::string footnotes =
        has_foot ? notes_part_xml(note_state.footnotes, notes, "footnotes", "footnote", "footnoteRef", fonts) : "";
    const std::string endnotes =
        has_end ? notes_part_xml(note_state.endnotes, notes, "endnotes", "endnote", "endnoteRef", fonts) : "";
    const std::string comments_xml = has_comments ? comments_part_xml(note_state.live_comments, comments) : "";

    std::vector<std::string> names;  // entry names that are not literals, kept alive for the writer
    // The entries hold views of these strings. A vector that grew would move them, and a short
    // string keeps its characters inside the object, so the full count is reserved first.
    names.reserve(parts.size() + media.size());
    std::vector<zip_archive::Entry> entries;
    // The text is passed as a view, so strings given here must live until the archive is written;
    // a temporary would not do.
    const auto add = [&](std::string_view name, std::string_view text) {
        entries.push_back({name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                           zip_archive::Method::Deflate});
    };
    // From here on the optional parts are added under the same flags that declared them in the
    // content types and relationships, so the three lists stay in step.
    add("[Content_Types].xml", types);
    add("_rels/.rels", root_rels);
    add("word/_rels/document.xml.rels", doc_rels);
    add("word/document.xml", document);
    add("word/styles.xml", styles);
    add("word/numbering.xml", numbering);
    if (even_and_odd) add("word/settings.xml", settings);
    if (has_foot) add("word/footnotes.xml", footnotes);
    if (has_end) add("word/endnotes.xml", endnotes);
    if (has_comments) add("word/comments.xml", comments_xml);
    for (const HfPart& p : parts) {
        names.push_back("word/" + p.name);
        add(names.back(), p.xml);
    }
    for (std::size_t i = 0; i < media.size(); ++i) {
        names.push_back("word/media/image" + std::to_string(i + 1) + "." + media[i].ext);
        // An image without data still gets an entry, of zero bytes, because its relationship
        // already names the file. The empty vector is static so that the view of it outlasts this
        // loop pass.
        static const std::vector<std::uint8_t> kNone;
        const std::vector<std::uint8_t>& bytes = media[i].data ? *media[i].data : kNone;
        entries.push_back({names.back(), bytes, zip_archive::Method::Deflate});
    }
    // Success or error text, the writer's result is handed on unchanged.
    return zip_archive::write(entries);
}

}  // namespace docx_export
