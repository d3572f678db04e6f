// The XHTML of paragraphs, runs, headings, lists and footnotes, and the style sheet.
#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/utf8.h"
#include "base/xml_escape.h"
#include "exchange/epub_export_detail.h"
#include "text/text.h"

namespace epub_export {

namespace {

// "#RRGGBB", none when near black (never written).
std::optional<std::string> color_text(const color::Hsva& c) {
    // A colour counts as near black when all three channels are below 8: (7, 7, 7) gives none, (8,
    // 0, 0) gives "#080000". On none the callers write no colour declaration, so the text takes
    // its colour from around it.
    const auto rgba = c.to_srgba_unmultiplied();
    if (rgba[0] < 8 && rgba[1] < 8 && rgba[2] < 8) return std::nullopt;
    return fmt::format("#{:02X}{:02X}{:02X}", rgba[0], rgba[1], rgba[2]);
}

// Left gives an empty name, and the callers then write no text-align at all.
std::string_view align_name(richtext::Align a) {
    switch (a) {
        case richtext::Align::Center: return "center";
        case richtext::Align::Right: return "right";
        case richtext::Align::Justify: return "justify";
        case richtext::Align::Left: break;
    }
    return {};
}

bool is_list(const richtext::Paragraph& p) { return p.style.list != richtext::ListKind::None; }

// Empty text counts as blank too. Of the white space only ASCII does, so a no-break space makes a
// text count as filled.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); });
}

}  // namespace

// Joins the plain text of the runs and cuts ASCII white space from both ends; spaces between runs
// stay. In a text of nothing but spaces the forward search stops at the end and the backward one
// at the beginning, and the test a < b turns that reversed range into an empty string.
std::string detail::trimmed_text(std::span<const richtext::TextRun> runs) {
    std::string s;
    for (const auto& r : runs) s += r.text;
    const auto is_space = [](char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); };
    const auto a = std::find_if_not(s.begin(), s.end(), is_space);
    const auto b = std::find_if_not(s.rbegin(), s.rend(), is_space).base();
    return a < b ? std::string(a, b) : std::string();
}

namespace {

// A face name as a CSS string inside a style attribute.
std::string font_decl(const text::FontLibrary& fonts, std::uint64_t font) {
    // The cap matters where size_t is narrower than 64 bits: a huge font number stays huge instead
    // of wrapping round to a low index that names another face.
    const std::string name = fonts.family(std::size_t(std::min<std::uint64_t>(font, SIZE_MAX)));
    if (name.empty()) return {};
    return "font-family:'" + detail::css_string(name) + "';";
}

}  // namespace

// Notes are numbered from 1 in the order of their first add; adding 9, 4, 9 gives 9 the number 1
// and 4 the number 2. `order` and `number` must grow together: chapter_body walks the one to sort
// the footnotes and reads the printed numbers from the other.
void NoteIndex::add(std::uint32_t id) {
    if (number.contains(id)) return;
    const auto n = std::uint32_t(order.size() + 1);
    order.emplace_back(id, n);
    number.emplace(id, n);
}

std::string esc(std::string_view s) { return xml_escape::text(s); }

// Keeps letters and digits of any script and drops the rest, so "Heading 1" becomes "Heading1".
// The result is not empty even when nothing is kept, and css() relies on that when it looks at the
// first character. The style sheet and the class attributes both take their names from here, so
// they stay in step.
std::string class_id(std::string_view style_name) {
    std::string out;
    for (const char32_t c : utf8::chars(style_name))
        if (u_isalnum(UChar32(c))) utf8::append(out, c);
    return out.empty() ? std::string("style") : out;
}

// Escapes for the inside of a single-quoted CSS string. A line feed becomes "\a " with its closing
// space, and characters that XML does not allow are dropped. This covers the CSS level alone;
// run_html escapes the finished declaration once more for the attribute it stands in.
std::string detail::css_string(std::string_view s) {
    std::string out;
    for (const char32_t c : utf8::chars(s)) {
        if (c == U'\'' || c == U'\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            // A hexadecimal escape ends at the space after it.
            out += fmt::format("\\{:x} ", unsigned(c));
        } else if (xml_escape::allowed(c)) {
            utf8::append(out, c);
        }
    }
    return out;
}

// The fixed rules name classes that the markup writers use: blank from para_html, noteref from
// run_html, notes from chapter_body, and fl, fr and tbox from the Placer. Renaming one means
// changing it in both places.
std::string css(std::span<const richtext::NamedStyle> styles, const text::FontLibrary& fonts) {
    std::string out =
        "html{font-family:serif;}\n"
        "body{margin:0 5%;line-height:1.5;}\n"
        "p{margin:0 0 0.4em;text-indent:0;}\n"
        "p.blank{margin:0.6em 0;}\n"
        "h1,h2,h3,h4{line-height:1.2;margin:1em 0 0.4em;}\n"
        "img{max-width:100%;height:auto;}\n"
        "figure{margin:0.6em auto;padding:0;}\n"
        "figure img{width:100%;height:auto;}\n"
        ".fl{float:left;margin:0.2em 1em 0.4em 0;}\n"
        ".fr{float:right;margin:0.2em 0 0.4em 1em;}\n"
        "aside.tbox{padding:0.2em 0.4em;}\n"
        "aside.tbox p{margin:0 0 0.3em;}\n"
        "h1,h2,h3,h4{clear:both;}\n"
        "table{border-collapse:collapse;margin:0.6em 0;}\n"
        "td{border:1px solid #999;padding:0.25em 0.5em;vertical-align:top;}\n"
        ".noteref{text-decoration:none;}\n"
        "hr.notes-rule{margin-top:2em;}\n"
        ".notes aside{font-size:0.9em;margin:0.3em 0;}\n";
    for (const auto& st : styles) {
        const std::string id = class_id(st.name);
        // For a class "1st" the selector comes out as ".\31 st"; the space ends the escape and is
        // not part of the name.
        out += '.';
        // A selector may not begin with a digit: that one is written as a code point escape.
        if (id[0] >= '0' && id[0] <= '9') out += fmt::format("\\{:x} {}", unsigned(id[0]), id.substr(1));
        else out += id;
        out += '{';
        out += font_decl(fonts, st.run.font);
        // A size of 16 is 100%, so 24 gives 150%. The floor of 10% keeps text of zero or tiny size
        // from vanishing.
        out += fmt::format("font-size:{:.0f}%;", std::max(st.run.size * 0.0625 * 100.0, 10.0));
        if (const auto c = color_text(st.run.color)) out += "color:" + *c + ";";
        if (st.run.bold) out += "font-weight:bold;";
        if (st.run.italic) out += "font-style:italic;";
        if (const auto a = align_name(st.paragraph.align); !a.empty()) out += fmt::format("text-align:{};", a);
        out += "}\n";
    }
    return out;
}

// A run whose note is in the index becomes a link that shows the note's number, and its own text
// and formatting are not written. A note the index lacks is treated as ordinary text. Nothing is
// numbered here, so the index has to be filled before the runs are written.
std::string run_html(const richtext::TextRun& run, const text::FontLibrary& fonts, NoteIndex& notes) {
    if (run.note) {
        if (const auto it = notes.number.find(*run.note); it != notes.number.end()) {
            // Gives every reference to a note its own id: the first to note 7 is "noteref-7", the
            // second "noteref-7-2". The count lives in the index and so goes on across all calls
            // that share it.
            const std::uint32_t k = ++notes.written[*run.note];
            const std::string ref =
                k == 1 ? fmt::format("noteref-{}", *run.note) : fmt::format("noteref-{}-{}", *run.note, k);
            // references_in looks for exactly this text, with href before id and digits alone
            // after "note-". Change the two together, or the chapters lose their footnotes.
            return fmt::format(
                R"(<a epub:type="noteref" href="#note-{}" id="{}" class="noteref"><sup>{}</sup></a>)", *run.note,
                ref, it->second);
        }
    }
    const std::string text = esc(run.text);
    if (text.empty()) return {};
    std::string open, close;
    // Each closing tag goes in front of the earlier ones, so the elements nest: for bold italic
    // text, strong and em open in that order and close as em, then strong.
    const auto tag = [&](bool on, std::string_view name) {
        if (!on) return;
        open += fmt::format("<{}>", name);
        close.insert(0, fmt::format("</{}>", name));
    };
    tag(run.bold, "strong");
    tag(run.italic, "em");
    tag(run.underline, "u");
    tag(run.strikethrough, "s");
    tag(run.baseline_shift > 0, "sup");
    tag(run.baseline_shift < 0, "sub");
    std::string style;
    if (const auto c = color_text(run.color)) style += "color:" + *c + ";";
    style += font_decl(fonts, run.font);
    if (style.empty()) return open + text + close;
    // The declarations are escaped as a whole, because a face name may hold characters that have a
    // meaning in XML.
    return open + "<span style=\"" + xml_escape::attribute(style) + "\">" + text + "</span>" + close;
}

std::string runs_html(std::span<const richtext::TextRun> runs, const text::FontLibrary& fonts, NoteIndex& notes) {
    std::string out;
    constexpr std::string_view kLineSep = "\xE2\x80\xA8";
    for (const auto& run : runs) {
        if (run.text.find(kLineSep) == std::string::npos) {
            out += run_html(run, fonts, notes);
            continue;
        }
        // The copy carries the run's formatting to every piece, so its elements close before a
        // line break and open again after it.
        richtext::TextRun piece = run;
        std::string_view rest = run.text;
        for (;;) {
            const std::size_t cut = rest.find(kLineSep);
            // Once no separator is left, cut is npos and substr takes all the rest; the loop ends
            // after writing that piece.
            piece.text = std::string(rest.substr(0, cut));
            out += run_html(piece, fonts, notes);
            if (cut == std::string_view::npos) break;
            out += "<br/>";
            rest.remove_prefix(cut + kLineSep.size());
        }
    }
    return out;
}

// Resets `open`, so closing twice writes one end tag. It has to be called after the last item as
// well, or the list stays open and the XHTML is not well-formed.
void detail::ListWriter::close(std::string& out) {
    if (open == richtext::ListKind::Bullet) out += "</ul>\n";
    else if (open == richtext::ListKind::Numbered) out += "</ol>\n";
    open = richtext::ListKind::None;
}

// To be called before each paragraph, list item or not: the same kind goes on in the open list,
// another kind closes it and starts its own, and None just closes. Bullet, Bullet, Numbered gives
// one ul for two items, then an ol.
void detail::ListWriter::item(std::string& out, richtext::ListKind kind) {
    if (kind == open) return;
    close(out);
    if (kind == richtext::ListKind::Bullet) out += "<ul>\n";
    else if (kind == richtext::ListKind::Numbered) out += "<ol>\n";
    open = kind;
}

// 0 means no heading. Title takes level 1, so the others sit one lower than their name says:
// "Heading 1" is h2. Names must match exactly, case included.
int detail::heading_level(const std::optional<std::string>& name) {
    if (!name) return 0;
    if (*name == "Title") return 1;
    if (*name == "Heading 1") return 2;
    if (*name == "Heading 2") return 3;
    if (*name == "Heading 3") return 4;
    return 0;
}

namespace {

// Begins with a space so that it can directly follow a tag name or another attribute.
std::string align_attr(const richtext::Paragraph& p) {
    const auto a = align_name(p.style.align);
    return a.empty() ? std::string() : fmt::format(" style=\"text-align:{}\"", a);
}

}  // namespace

// The list test comes before the heading test, as in chapter_body, so a list item in a heading
// style stays a list item. An ordinary paragraph with no content loses its class and alignment and
// gets a no-break space, since an empty p element would take up no line.
std::string para_html(const richtext::Paragraph& para, const text::FontLibrary& fonts, NoteIndex& notes) {
    std::string inner = runs_html(para.runs, fonts, notes);
    if (blank(inner)) inner.clear();
    const std::string cls = para.style_name ? fmt::format(" class=\"{}\"", class_id(*para.style_name)) : "";
    const std::string align = align_attr(para);
    if (is_list(para)) return fmt::format("<li{}{}>{}</li>", cls, align, inner);
    if (const int level = detail::heading_level(para.style_name))
        return fmt::format("<h{}{}>{}</h{}>", level, align, inner, level);
    if (!inner.empty()) return fmt::format("<p{}{}>{}</p>", cls, align, inner);
    return "<p class=\"blank\">\u00A0</p>";
}

namespace {

// The first reference id written for each note in a text, by note id. The markup is our own,
// and text never holds a raw "<", so the pattern is only ever a reference.
std::map<std::uint32_t, std::string> references_in(std::string_view text) {
    std::map<std::uint32_t, std::string> out;
    static constexpr std::string_view kStart = R"(<a epub:type="noteref" href="#note-)";
    for (std::size_t at = text.find(kStart); at != std::string_view::npos; at = text.find(kStart, at + 1)) {
        std::size_t i = at + kStart.size();
        // 64 bits leave room for one digit beyond the 32-bit limit: the loop stops as soon as the
        // value passes it, and the match is then dropped instead of being cut down to some other
        // note's id.
        std::uint64_t id = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && id <= 0xFFFFFFFFu) id = id * 10 + unsigned(text[i++] - '0');
        static constexpr std::string_view kId = R"(" id=")";
        if (id > 0xFFFFFFFFu || text.substr(i, kId.size()) != kId) continue;
        i += kId.size();
        const std::size_t end = text.find('"', i);
        if (end == std::string_view::npos) continue;
        // emplace leaves an existing entry alone, which is what makes the first reference win.
        out.emplace(std::uint32_t(id), std::string(text.substr(i, end - i)));
    }
    return out;
}

}  // namespace

// Writes the paragraphs, with the fragments of `local` under key i standing before paragraph i,
// and then the footnotes. Keys count from the start of `paras`, not of the whole story. The
// headings are returned with the ids they carry in the markup, so that they can be linked to.
detail::ChapterBody detail::chapter_body(std::span<const richtext::Paragraph> paras, const Attachments& local,
                                         const text::FontLibrary& fonts, NoteIndex& notes,
                                         const std::map<std::uint32_t, notes::Note>& note_texts) {
    ChapterBody out;
    std::string& t = out.text;
    ListWriter list;
    int headings = 0;
    for (std::size_t i = 0; i < paras.size(); ++i) {
        const richtext::Paragraph& p = paras[i];
        if (const auto it = local.find(i); it != local.end()) {
            // A list element may hold nothing but items, so the open list ends before a fragment
            // and the next item starts a new one.
            list.close(t);
            for (const auto& f : it->second) t += f;
        }
        list.item(t, p.style.list);
        if (is_list(p)) {
            t += para_html(p, fonts, notes);
            t += '\n';
            continue;
        }
        if (const int level = heading_level(p.style_name)) {
            // Ids count up through the chapter whatever the level: h1, h2, h3. They are unique
            // within this chapter alone. The title is plain, unescaped text, unlike the markup
            // written next.
            Heading h{fmt::format("h{}", ++headings), level, trimmed_text(p.runs)};
            t += fmt::format("<h{} id=\"{}\"{}>{}</h{}>\n", level, h.id, align_attr(p), runs_html(p.runs, fonts, notes),
                             level);
            out.headings.push_back(std::move(h));
        } else {
            t += para_html(p, fonts, notes);
            t += '\n';
        }
    }
    list.close(t);
    // These keys have no paragraph to stand before, so their fragments follow the last one.
    for (auto it = local.lower_bound(paras.size()); it != local.end(); ++it)
        for (const auto& f : it->second) t += f;

    // Footnotes of every reference written into the chapter, those inside note texts included:
    // a footnote may refer to another note, whose text must be here too.
    std::map<std::uint32_t, std::string> refs = references_in(t);
    // Passes repeat until one finds nothing new. If the chapter refers to note 3 and the text of 3
    // to note 5, the first pass lists 3 and finds 5, the second lists 5, and the third ends the
    // loop. `listed` also stops notes that refer to each other from going round for ever, and a
    // text from being rendered twice.
    std::set<std::uint32_t> listed;
    std::map<std::uint32_t, std::string> asides;
    for (bool grew = true; grew;) {
        grew = false;
        // The loop walks a copy because its body adds to `refs`; additions wait for the next pass.
        for (const auto& [id, first] : std::map(refs)) {
            if (!listed.insert(id).second) continue;
            grew = true;
            std::string content;
            if (const auto n = note_texts.find(id); n != note_texts.end())
                for (std::size_t k = 0; k < n->second.content.paragraphs.size(); ++k) {
                    if (k > 0) content += "<br/>";
                    content += runs_html(n->second.content.paragraphs[k].runs, fonts, notes);
                }
            // try_emplace keeps the earlier reference, so a note's back link prefers a place in
            // the chapter to one inside another footnote.
            for (auto& [nid, nref] : references_in(content)) refs.try_emplace(nid, std::move(nref));
            // A note without a text still gets its aside, so that its link has a target. The
            // lookup of the number succeeds as long as the fragments were written with this same
            // index, because run_html links to indexed notes alone.
            asides[id] = fmt::format(
                R"(<aside epub:type="footnote" id="note-{}"><p><a href="#{}" class="noteback">{}.</a> {}</p></aside>)",
                id, first, notes.number.at(id), content);
        }
    }
    if (!asides.empty()) {
        t += "<hr class=\"notes-rule\"/>\n<section epub:type=\"footnotes\" class=\"notes\">\n";
        // `asides` is sorted by id; walking the index instead puts the printed numbers in rising
        // order.
        for (const auto& [id, n] : notes.order)
            if (const auto a = asides.find(id); a != asides.end()) {
                t += a->second;
                t += '\n';
            }
        t += "</section>\n";
    }
    return out;
}

}  // namespace epub_export
