// Notes, comments, headers and footers of the Word package: note numbering by outlet scope, the
// note and comment parts, and the header and footer parts made from the masters' text.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_export.h"
#include "docx/docx_export_detail.h"
#include "model/document.h"

namespace docx_export {

namespace {

using detail::kDecl;
using detail::kNs5;
using detail::kNsW;

// The first `n` characters of a text.
std::string first_chars(std::string_view s, std::size_t n) {
    // A character here is one UTF-8 code point: a lead byte is taken, then the inner loop takes
    // its continuation bytes, so no code point is cut. "Éva" with n = 2 gives "Év", three bytes. A
    // text shorter than n comes back whole.
    std::size_t at = 0;
    for (std::size_t k = 0; k < n && at < s.size(); ++k) {
        ++at;
        while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(s.substr(0, at));
}

// Text without paragraphs gives an empty string, which hf_parts takes as a sign to skip the
// object.
std::string paras_hf_xml(const richtext::RichText& rt, const text::FontLibrary& fonts) {
    std::string out;
    for (const richtext::Paragraph& p : rt.paragraphs) out += hf_para_xml(p, fonts);
    return out;
}

}  // namespace

// The map is walked in ascending note id, and footnotes and endnotes are counted apart, each from
// 1. With notes 4, 7 and 9, where 7 sits in a Section outlet, the footnotes become (1,4) and (2,9)
// and the endnotes (1,7).
NoteExport NoteExport::build(const std::map<std::uint32_t, notes::Note>& notes,
                             std::span<const notes::NoteOutlet> outlets,
                             const std::map<std::uint32_t, comments::Comment>& comments,
                             std::span<const document::Document> pages) {
    NoteExport out;
    std::map<std::uint32_t, notes::NoteScope> scope;
    // When two outlets share an id, try_emplace keeps the scope of the first.
    for (const notes::NoteOutlet& o : outlets) scope.try_emplace(o.id, o.scope);
    std::uint32_t foot = 0, end = 0;
    for (const auto& [id, note] : notes) {
        // A note whose outlet is not in the list has no scope and is treated as a footnote.
        const auto s = scope.find(note.outlet);
        const bool endnote =
            s != scope.end() && (s->second == notes::NoteScope::Section || s->second == notes::NoteScope::Document);
        if (endnote) {
            // The counter grows before use, so numbers start at 1 and leave 0 and -1 to the
            // separators of notes_part_xml. The list and by_id must receive the same number.
            out.endnotes.emplace_back(++end, id);
            out.by_id[id] = {end, NoteKind::Endnote};
        } else {
            out.footnotes.emplace_back(++foot, id);
            out.by_id[id] = {foot, NoteKind::Footnote};
        }
    }
    // A comment is live when the objects of some page carry its id and the comment itself exists;
    // an id without a comment is dropped here, so that no empty entry is planned for it.
    std::set<std::uint32_t> carried;
    for (const document::Document& page : pages) comments::live_ids(page.objects, carried);
    for (std::uint32_t id : carried)
        if (comments.contains(id)) out.live_comments.insert(id);
    return out;
}

// The caller picks between footnotes and endnotes through root, element and ref_mark; the list
// gives both the order and the w:id values.
std::string notes_part_xml(std::span<const std::pair<std::uint32_t, std::uint32_t>> list,
                           const std::map<std::uint32_t, notes::Note>& notes, std::string_view root,
                           std::string_view element, std::string_view ref_mark, const text::FontLibrary& fonts) {
    std::string body;
    // The two separator entries take the ids -1 and 0, which cannot clash with the note numbers
    // because those start at 1.
    body += "<w:";
    body += element;
    body += " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:";
    body += element;
    body += "><w:";
    body += element;
    body += " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:";
    body += element;
    body += '>';
    for (const auto& [number, id] : list) {
        const auto it = notes.find(id);
        if (it == notes.end()) continue;
        // Inside a note no reference resolves and no comment range is written.
        NoteExport fresh;
        const auto& paras = it->second.content.paragraphs;
        std::string content;
        // A note without text still gets one paragraph holding its mark, so that its element is
        // not left without block content.
        if (paras.empty()) {
            content = "<w:p><w:r><w:" + std::string(ref_mark) + "/></w:r></w:p>";
        } else {
            for (std::size_t i = 0; i < paras.size(); ++i) {
                const richtext::Paragraph& p = paras[i];
                content += "<w:p>";
                content += ppr_framed(p.style, p.style_name, "");
                // The mark stands before the text of the first paragraph alone, so a note of
                // several paragraphs shows its number once.
                if (i == 0) {
                    content += "<w:r><w:";
                    content += ref_mark;
                    content += "/></w:r>";
                    for (const richtext::TextRun& r : p.runs) content += run_xml(r, fonts, fresh);
                } else {
                    content += runs_xml(p.runs, fonts, fresh);
                }
                content += "</w:p>";
            }
        }
        // The w:id is the number given by NoteExport::build, the same one by_id holds, and not the
        // note's own id in the model.
        body += "<w:" + std::string(element) + " w:id=\"" + std::to_string(number) + "\">";
        body += content;
        body += "</w:" + std::string(element) + '>';
    }
    // This root declares just the w prefix, so whatever the note content writes must stay within
    // that namespace.
    std::string out(kDecl);
    out += "<w:" + std::string(root) + ' ' + std::string(kNsW) + '>';
    out += body;
    out += "</w:" + std::string(root) + '>';
    return out;
}

// Comments keep their model ids as w:id, unlike notes, which are renumbered. The set makes them
// come out in ascending order.
std::string comments_part_xml(const std::set<std::uint32_t>& live,
                              const std::map<std::uint32_t, comments::Comment>& comments) {
    std::string body;
    for (std::uint32_t id : live) {
        const auto it = comments.find(id);
        if (it == comments.end()) continue;
        const comments::Comment& c = it->second;
        body += "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"" + esc_attr(c.author) + '"';
        // An empty date is no date: the attribute must hold a valid date and time or be absent.
        if (!c.date.empty()) body += " w:date=\"" + esc_attr(c.date) + '"';
        // The author is cut to two characters before escaping; the other way round, an entity such
        // as "&amp;" could be cut in half.
        body += " w:initials=\"" + esc_attr(first_chars(c.author, 2)) + "\">";
        body += "<w:p><w:r><w:t xml:space=\"preserve\">";
        // The resolved state is carried as plain text in front of the comment.
        if (c.resolved) body += "[resolved] ";
        body += esc(c.text);
        body += "</w:t></w:r></w:p>";
        // Replies become further paragraphs of the same comment, in their stored order, as "author
        // (date): text".
        for (const comments::Reply& r : c.replies)
            body += "<w:p><w:r><w:t xml:space=\"preserve\">" + esc(r.author) + " (" + esc(r.date) + "): " + esc(r.text) +
                    "</w:t></w:r></w:p>";
        body += "</w:comment>";
    }
    std::string out(kDecl);
    out += "<w:comments " + std::string(kNsW) + '>';
    out += body;
    out += "</w:comments>";
    return out;
}

std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> hf_parts(
    const page::PageLayout& layout, const text::FontLibrary& fonts, const document::Document& page,
    std::vector<HfPart>& parts, std::uint32_t& next_rel, std::uint32_t& part_no) {
    // The page's own height is used, so an even or first page of another size gets its own bottom
    // line and middle.
    const double h = page.page_dims(layout).second;
    const double top = layout.margins.top;
    const double bottom = h - layout.margins.bottom;
    // Only this list is sorted. The boxes stay in the order of page.objects, so an object's box is
    // found again from its position in that vector.
    std::vector<std::pair<double, const document::Object*>> order;
    order.reserve(page.objects.size());
    std::vector<geom::Rect> boxes;
    boxes.reserve(page.objects.size());
    for (const document::Object& o : page.objects) {
        boxes.push_back(o.bbox());
        order.emplace_back((boxes.back().y0 + boxes.back().y1) / 2, &o);
    }
    // Parts read from top to bottom by the middle of each box; the stable sort keeps objects at
    // equal height in page order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string header, footer;
    for (const auto& [mid, obj] : order) {
        std::string xml;
        if (const auto* t = obj->get_if<document::TextObject>()) xml = paras_hf_xml(t->content, fonts);
        else if (const auto* f = obj->get_if<document::ParagraphText>()) xml = paras_hf_xml(f->content, fonts);
        else continue;
        if (xml.empty()) continue;
        const geom::Rect& b = boxes[static_cast<std::size_t>(obj - page.objects.data())];
        // A box must reach into the margin and have its middle in that half of the page. With h =
        // 800 and margins of 50, a box from 20 to 60 is header, one from 100 to 700 is neither,
        // and one from 20 to 780 has its middle at 400 and goes to the footer.
        if (b.y0 < top && mid < h / 2) header += xml;
        else if (b.y1 > bottom && mid >= h / 2) footer += xml;
    }
    std::optional<std::uint32_t> hr, fr;
    if (!header.empty()) {
        hr = next_rel++;
        parts.push_back({"header" + std::to_string(part_no) + ".xml",
                         std::string(kDecl) + "<w:hdr " + std::string(kNs5) + '>' + header + "</w:hdr>", *hr, true});
    }
    if (!footer.empty()) {
        fr = next_rel++;
        parts.push_back({"footer" + std::to_string(part_no) + ".xml",
                         std::string(kDecl) + "<w:ftr " + std::string(kNs5) + '>' + footer + "</w:ftr>", *fr, false});
    }
    // A header and footer made together share a number, as in header2.xml and footer2.xml; raising
    // it afterwards keeps the next file names unique.
    if (hr || fr) ++part_no;
    return {hr, fr};
}

HfMap hf_map(const page::PageLayout& layout, const text::FontLibrary& fonts,
             std::span<const std::pair<std::string, document::Master>> masters, const std::vector<bool>& used,
             bool even_and_odd, std::vector<HfPart>& parts, std::uint32_t& next_rel) {
    HfMap map;
    std::uint32_t part_no = 1;
    for (std::size_t i = 0; i < masters.size(); ++i) {
        const auto& [name, master] = masters[i];
        // Once a name has an entry, later masters of that name are passed over. An index beyond
        // the end of `used` counts as not shown.
        if (map.contains(name) || i >= used.size() || !used[i]) continue;
        HfEntry entry;
        const auto [dh, df] = hf_parts(layout, fonts, master.page, parts, next_rel, part_no);
        entry.refs.push_back({dh, "default", df});
        if (even_and_odd) {
            // The even and odd setting holds for the whole document, so a master without an even
            // page repeats its default parts under "even"; otherwise its even pages would lose
            // them.
            std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>> even{dh, df};
            if (master.even) {
                const auto made = hf_parts(layout, fonts, *master.even, parts, next_rel, part_no);
                // The even page replaces the pair as a whole: if it gives a header but no footer,
                // the default footer is not filled in.
                if (made.first || made.second) even = made;
            }
            entry.refs.push_back({even.first, "even", even.second});
        }
        if (master.first) {
            const auto [h, f] = hf_parts(layout, fonts, *master.first, parts, next_rel, part_no);
            // The title-page flag is set only when the first page gave a part; without one, the
            // section's first page shows the default header and footer.
            if (h || f) {
                entry.refs.push_back({h, "first", f});
                entry.title_page = true;
            }
        }
        const bool any = std::any_of(entry.refs.begin(), entry.refs.end(),
                                     [](const HfRef& r) { return r.header || r.footer; });
        // A master that gave no part gets no entry, and hf_references then returns an empty string
        // for it.
        if (any) map.emplace(name, std::move(entry));
    }
    return map;
}

std::string hf_references(const HfMap& map, const std::optional<std::string>& master) {
    if (!master) return {};
    const auto it = map.find(*master);
    if (it == map.end()) return {};
    std::string out;
    // Header references of every type come before the footer references. With default (5, 6) and
    // even (7, none) the order is rId5, rId7, rId6.
    for (const HfRef& r : it->second.refs)
        if (r.header)
            out += "<w:headerReference w:type=\"" + r.type + "\" r:id=\"rId" + std::to_string(*r.header) + "\"/>";
    for (const HfRef& r : it->second.refs)
        if (r.footer)
            out += "<w:footerReference w:type=\"" + r.type + "\" r:id=\"rId" + std::to_string(*r.footer) + "\"/>";
    return out;
}

}  // namespace docx_export
