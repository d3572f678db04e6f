// Paragraph and run XML of the Word export: run text, run and paragraph properties, note
// references, comment ranges and the page-number fields of headers and footers.

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <array>

#include "base/numeric.h"
#include "base/utf8.h"
#include "base/xml_escape.h"
#include "docx/docx_export.h"
#include "docx/docx_export_detail.h"
#include "text/text.h"

namespace docx_export {

// ---- Units ----------------------------------------------------------------------------------

std::int64_t nearest(double x) noexcept {
    return numeric::saturating_round<std::int64_t>(x);
}
std::int64_t tw(double points) noexcept {
    // A twip is a twentieth of a point: 12 points are 240.
    return nearest(points * 20.0);
}
std::int64_t emu(double points) noexcept {
    // One point is 12700 EMU, so 72 points, an inch, are 914400.
    return nearest(points * 12700.0);
}

std::string detail::rrggbb(const color::Hsva& c) {
    const auto px = c.to_srgba_unmultiplied();
    // Six upper-case hex digits without a leading sign, as Word expects: 255, 128, 0 becomes
    // FF8000. Only the first three channels are used, so transparency is lost.
    return fmt::format("{:02X}{:02X}{:02X}", px[0], px[1], px[2]);
}

// ---- Escaping and style ids -------------------------------------------------------------------

std::string esc(std::string_view text) {
    return xml_escape::text(text);
}
std::string esc_attr(std::string_view text) {
    return xml_escape::attribute(text);
}

std::string style_id(std::string_view name) {
    std::string out;
    // Letters and digits of any script stay, all else is dropped. "Body Text" and "Body-Text" both
    // become "BodyText", so the result is not unique; StyleIds::add settles such clashes.
    for (const char32_t c : utf8::chars(name))
        if (u_isalnum(UChar32(c))) utf8::append(out, c);
    return out;
}

namespace {

// The table that ref_id consults on this thread, set for the lifetime of a StyleIds::Use and null
// otherwise.
thread_local StyleIds* g_style_ids = nullptr;

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = utf8::ascii_lower(c);
    return out;
}

}  // namespace

// Assigns ids in the order given, paragraph styles first. If both lists hold "Quote", the
// paragraph style gets "Quote" and the character style "Quote2".
StyleIds StyleIds::of(std::span<const richtext::NamedStyle> named,
                      std::span<const richtext::CharStyle> chars) {
    StyleIds ids;
    for (const auto& s : named) ids.add(s.name, false);
    for (const auto& s : chars) ids.add(s.name, true);
    return ids;
}

void StyleIds::add(std::string_view name, bool character) {
    auto key = std::make_pair(std::string(name), character);
    // A name keeps the id it got first. Paragraph and character styles are separate keys, so the
    // same name may be there once for each.
    if (ids_.contains(key)) return;
    std::string base = style_id(name);
    // A name without any letter or digit leaves nothing to build on and is numbered from the
    // start: Style1, Style2 and so on.
    const bool none = base.empty();
    if (none) base = "Style";
    std::string id = base;
    // Ids are compared in lower case, so two that differ only in the case of ASCII letters count
    // as a clash, though the id itself keeps its case.
    if (none || taken_.contains(ascii_lower(id))) {
        // The counter per base keeps many clashing names linear.
        std::uint32_t& n = next_.try_emplace(ascii_lower(base), none ? 1u : 2u).first->second;
        // "Body Text", "Body-Text" and "BodyText" become BodyText, BodyText2 and BodyText3. The
        // loop goes on when a numbered id is already taken by a style whose name really ends in
        // that number.
        do {
            id = base + std::to_string(n++);
        } while (taken_.contains(ascii_lower(id)));
    }
    // Must come before the next line, which moves id away.
    taken_.insert(ascii_lower(id));
    ids_.emplace(std::move(key), std::move(id));
}

// Also registers a name it has not seen, so the lookup after add() always finds an entry. The id
// of such a late name depends on which ids were given out before it.
std::string StyleIds::id(std::string_view name, bool character) {
    auto key = std::make_pair(std::string(name), character);
    if (auto it = ids_.find(key); it != ids_.end()) return it->second;
    add(name, character);
    return ids_.find(key)->second;
}

// Makes ids the current table until this object is destroyed. Only a pointer is kept, so the table
// must outlive it, and the object has to end on the thread that created it.
StyleIds::Use::Use(StyleIds& ids) noexcept : previous_(g_style_ids) {
    g_style_ids = &ids;
}
StyleIds::Use::~Use() {
    // Restoring the previous table, not null, lets uses be nested.
    g_style_ids = previous_;
}

bool detail::style_ids_in_use() noexcept {
    return g_style_ids != nullptr;
}

std::string detail::ref_id(std::string_view name, bool character) {
    // The definition of a style and all references to it must agree on the id, which is why a
    // shared table is preferred.
    if (g_style_ids) return g_style_ids->id(name, character);
    // An empty table knows no clashes, so the name gets its plain id, and two names with the same
    // letters and digits get the same one.
    StyleIds alone;
    return alone.id(name, character);
}

// ---- Runs -----------------------------------------------------------------------------------

std::string run_content(std::string_view text) {
    // U+2028 marks a line break inside a paragraph and takes three bytes in UTF-8, which is why
    // the scan skips by the size of this constant.
    static constexpr std::string_view kLineSep = "\u2028";
    std::string out;
    std::size_t start = 0;
    // Writes the text gathered since start, and nothing for an empty stretch, so two tabs in a row
    // leave no empty text element between them.
    const auto piece = [&](std::size_t end) {
        if (end > start) {
            // Without xml:space, Word would drop spaces at the edges of the text, such as the one
            // before a tab or the next run.
            out += "<w:t xml:space=\"preserve\">";
            xml_escape::append_text(out, text.substr(start, end - start));
            out += "</w:t>";
        }
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // "a\tb" becomes a text element, a tab element and another text element.
        if (text[i] == '\t') {
            piece(i);
            out += "<w:tab/>";
            start = ++i;
        } else if (text.substr(i, kLineSep.size()) == kLineSep) {
            piece(i);
            out += "<w:br/>";
            i += kLineSep.size();
            start = i;
        } else {
            // Going byte by byte is fine in UTF-8, since neither a tab nor the start of the
            // separator can occur inside another character.
            ++i;
        }
    }
    piece(text.size());
    return out;
}

std::string detail::font_attrs(std::uint64_t font, const text::FontLibrary& fonts) {
    // name() is empty for an index the library does not hold.
    const std::string face = fonts.family(static_cast<std::size_t>(font));
    // No font element is written then, and the run takes its font from the style or the document
    // defaults.
    if (face.empty()) return {};
    const std::string v = esc_attr(face);
    return fmt::format("<w:rFonts w:ascii=\"{}\" w:hAnsi=\"{}\"/>", v, v);
}

std::string_view detail::underline_word(std::uint8_t style) noexcept {
    switch (style) {
        case 1:
            return "double";
        case 2:
            return "dotted";
        case 3:
            return "dash";
        case 4:
            return "wave";
        // Covers style 0 and any number without a word of its own.
        default:
            return "single";
    }
}

// Children in the order the WordprocessingML schema gives them: Word refuses run properties out
// of that order.
std::string rpr(const richtext::TextRun& run, const text::FontLibrary& fonts) {
    std::string out;
    // The style reference has to be the first child; the direct properties after it override what
    // the style says.
    if (run.char_style)
        out += fmt::format("<w:rStyle w:val=\"{}\"/>",
                           esc_attr(detail::ref_id(*run.char_style, true)));
    out += detail::font_attrs(run.font, fonts);
    if (run.bold) out += "<w:b/>";
    if (run.italic) out += "<w:i/>";
    if (run.all_caps) out += "<w:caps/>";
    if (run.small_caps) out += "<w:smallCaps/>";
    if (run.strikethrough) out += "<w:strike/>";
    if (run.dstrike) out += "<w:dstrike/>";
    // The effects exclude each other, so one number picks at most one element.
    switch (run.effect) {
        case 1:
            out += "<w:shadow/>";
            break;
        case 2:
            out += "<w:outline/>";
            break;
        case 3:
            out += "<w:emboss/>";
            break;
        case 4:
            out += "<w:imprint/>";
            break;
        default:
            break;
    }
    if (run.hidden) out += "<w:vanish/>";
    out += fmt::format("<w:color w:val=\"{}\"/>", detail::rrggbb(run.color));
    // Written in whole percent, so 1.25 becomes 125, and held between 1 and 600, the largest value
    // Word accepts. The tolerance keeps rounding noise from adding the element to unscaled text.
    if (std::abs(run.scale_x - 1.0) > 0.000001)
        out += fmt::format("<w:w w:val=\"{}\"/>",
                           std::clamp<std::int64_t>(nearest(run.scale_x * 100.0), 1, 600));
    // Word counts sizes in half points: 10.5 becomes 21. The lower limit of 2 keeps tiny or zero
    // sizes at one point.
    out += fmt::format("<w:sz w:val=\"{}\"/>", std::max<std::int64_t>(nearest(run.size * 2.0), 2));
    if (run.underline) {
        out += fmt::format("<w:u w:val=\"{}\"", detail::underline_word(run.underline_style));
        if (run.underline_color)
            out += fmt::format(" w:color=\"{}\"", detail::rrggbb(*run.underline_color));
        out += "/>";
    }
    // Only the sign of the shift matters; Word picks the height and size of the raised or lowered
    // text itself.
    if (run.baseline_shift > 0)
        out += "<w:vertAlign w:val=\"superscript\"/>";
    else if (run.baseline_shift < 0)
        out += "<w:vertAlign w:val=\"subscript\"/>";
    return out;
}

std::string run_xml(const richtext::TextRun& run, const text::FontLibrary& fonts,
                    NoteExport& notes) {
    std::string out = "<w:r><w:rPr>";
    out += rpr(run, fonts);
    out += "</w:rPr>";
    // A run with a known note becomes the reference mark and its own text is not written. If the
    // note is not in by_id, the run is written as ordinary text.
    const auto ref = run.note ? notes.by_id.find(*run.note) : notes.by_id.end();
    if (ref != notes.by_id.end()) {
        const auto [number, kind] = ref->second;
        out += fmt::format("<w:{} w:id=\"{}\"/>",
                           kind == NoteKind::Footnote ? "footnoteReference" : "endnoteReference",
                           number);
    } else {
        out += run_content(run.text);
    }
    out += "</w:r>";
    return out;
}

namespace {

// Word needs both parts: the end of the marked range and a run holding the reference that ties the
// comment to it.
std::string comment_end(std::uint32_t id) {
    return fmt::format(
        "<w:commentRangeEnd w:id=\"{0}\"/><w:r><w:commentReference w:id=\"{0}\"/></w:r>", id);
}

}  // namespace

// Writes runs in order and opens or closes comment ranges where the comment changes. The open
// range is kept in notes, so it can continue into the next paragraph, and whoever writes the block
// must finish with cmt_close_block.
std::string runs_xml(std::span<const richtext::TextRun> runs, const text::FontLibrary& fonts,
                     NoteExport& notes) {
    std::string out;
    for (const auto& run : runs) {
        // A comment that is not live counts as no comment, so no range refers to an id that has no
        // comment behind it.
        const std::optional<std::uint32_t> c =
            run.comment && notes.live_comments.contains(*run.comment) ? run.comment : std::nullopt;
        // Runs with the comments 4, 4 and none give one range around the first two. The old range
        // is ended before a new one starts, so at most one is open at a time.
        if (notes.open_comment != c) {
            if (notes.open_comment) out += comment_end(*notes.open_comment);
            notes.open_comment = c;
            if (c) out += fmt::format("<w:commentRangeStart w:id=\"{}\"/>", *c);
        }
        out += run_xml(run, fonts, notes);
    }
    return out;
}

std::string NoteExport::cmt_close_block(std::string block) {
    // The state is cleared in any case, so a range never leaks into the next block, even if no
    // paragraph end is found below.
    const std::optional<std::uint32_t> open = std::exchange(open_comment, std::nullopt);
    if (!open) return block;
    // The end mark goes just inside the last closed paragraph. The short form of an empty
    // paragraph does not match this search.
    const std::size_t at = block.rfind("</w:p>");
    if (at != std::string::npos) block.insert(at, comment_end(*open));
    return block;
}

// ---- Paragraphs -----------------------------------------------------------------------------

std::string ppr_framed(const richtext::ParagraphStyle& style,
                       const std::optional<std::string>& style_name, std::string_view frame_pr) {
    // The children follow the order of the schema: style, page break, frame, numbering, tabs,
    // spacing, indents, alignment. A new property has to go in at its own place.
    std::string out = "<w:pPr>";
    if (style_name)
        out +=
            fmt::format("<w:pStyle w:val=\"{}\"/>", esc_attr(detail::ref_id(*style_name, false)));
    if (style.page_break_before) out += "<w:pageBreakBefore/>";
    // A drop cap needs at least two lines. Below that the caller's frame properties, possibly
    // empty, are used as they are.
    if (style.drop_lines <= 1) {
        out += frame_pr;
    } else if (frame_pr.empty()) {
        out += fmt::format(
            "<w:framePr w:dropCap=\"drop\" w:lines=\"{}\" w:wrap=\"around\" w:vAnchor=\"text\" "
            "w:hAnchor=\"text\"/>",
            style.drop_lines);
    } else {
        // A paragraph may have only one framePr, so the drop cap attributes are put into the
        // caller's element, directly after its name, and its position and size follow unchanged.
        static constexpr std::string_view kOpen = "<w:framePr";
        const std::size_t at = frame_pr.find(kOpen);
        if (at == std::string_view::npos) {
            out += frame_pr;
        } else {
            out += frame_pr.substr(0, at);
            out += fmt::format("<w:framePr w:dropCap=\"drop\" w:lines=\"{}\"", style.drop_lines);
            out += frame_pr.substr(at + kOpen.size());
        }
    }
    // Bullet lists refer to numbering 1 and every other kind of list to numbering 2, so the
    // numbering part has to define both under these numbers.
    if (style.list != richtext::ListKind::None)
        out += fmt::format("<w:numPr><w:ilvl w:val=\"{}\"/><w:numId w:val=\"{}\"/></w:numPr>",
                           style.list_level, style.list == richtext::ListKind::Bullet ? 1 : 2);
    if (!style.tab_stops.empty()) {
        out += "<w:tabs>";
        for (const auto& t : style.tab_stops) {
            static constexpr std::array<std::string_view, 4> kAlign{"left", "center", "right",
                                                                    "decimal"};
            static constexpr std::array<std::string_view, 4> kLeader{
                "", " w:leader=\"dot\"", " w:leader=\"hyphen\"", " w:leader=\"underscore\""};
            // The remainder keeps an unexpected value inside the table, so 4 would read as the
            // first entry.
            out += fmt::format("<w:tab w:val=\"{}\" w:pos=\"{}\"{}/>",
                               kAlign[std::size_t(t.align) % 4], tw(t.pos),
                               kLeader[std::size_t(t.leader) % 4]);
        }
        out += "</w:tabs>";
    }
    std::string spacing;
    if (style.space_before > 0.01)
        spacing += fmt::format(" w:before=\"{}\"", tw(style.space_before));
    if (style.space_after > 0.01) spacing += fmt::format(" w:after=\"{}\"", tw(style.space_after));
    // 240 stands for single spacing, so a leading of 1.5 gives 360. A leading within 0.01 of 1.2
    // writes nothing and leaves the line height to the style or the defaults.
    if (std::abs(style.leading - 1.2) > 0.01)
        spacing +=
            fmt::format(" w:line=\"{}\" w:lineRule=\"auto\"", nearest(style.leading * 240.0));
    if (!spacing.empty()) out += fmt::format("<w:spacing{}/>", spacing);
    std::string ind;
    // Each list level adds 24 points: level 2 with an indent of 10 gives 58 points, or 1160 twips.
    const double left =
        style.left_indent +
        (style.list != richtext::ListKind::None ? double(style.list_level) * 24.0 : 0.0);
    if (std::abs(left) > 0.01) ind += fmt::format(" w:left=\"{}\"", tw(left));
    if (std::abs(style.right_indent) > 0.01)
        ind += fmt::format(" w:right=\"{}\"", tw(style.right_indent));
    // Word has no negative first line, so a first indent of -18 points is written as hanging with
    // 360.
    if (style.first_indent > 0.01)
        ind += fmt::format(" w:firstLine=\"{}\"", tw(style.first_indent));
    else if (style.first_indent < -0.01)
        ind += fmt::format(" w:hanging=\"{}\"", tw(-style.first_indent));
    if (!ind.empty()) out += fmt::format("<w:ind{}/>", ind);
    // "both" is Word's word for justified text.
    static constexpr std::array<std::string_view, 4> kJc{"left", "center", "right", "both"};
    out += fmt::format("<w:jc w:val=\"{}\"/>", kJc[std::size_t(style.align) % 4]);
    out += "</w:pPr>";
    return out;
}

std::string para_xml(const richtext::Paragraph& para, const text::FontLibrary& fonts,
                     NoteExport& notes) {
    // A comment range opened by these runs may still be open after the paragraph; closing it is
    // left to the caller.
    std::string out = "<w:p>";
    out += ppr_framed(para.style, para.style_name, {});
    out += runs_xml(para.runs, fonts, notes);
    out += "</w:p>";
    return out;
}

// ---- Headers and footers --------------------------------------------------------------------

std::string hf_run_xml(const richtext::TextRun& run, const text::FontLibrary& fonts) {
    // Made once, because one run may split into several runs and fields that all have to look the
    // same.
    const std::string props = rpr(run, fonts);
    const std::string_view text = run.text;
    std::string out;
    const auto piece = [&](std::string_view s) {
        if (!s.empty()) out += fmt::format("<w:r><w:rPr>{}</w:rPr>{}</w:r>", props, run_content(s));
    };
    const auto field = [&](std::string_view instr) {
        // The 1 is only a placeholder that stands until Word computes the field.
        out += fmt::format(
            "<w:fldSimple w:instr=\" {} \"><w:r><w:rPr>{}</w:rPr><w:t>1</w:t></w:r></w:fldSimple>",
            instr, props);
    };
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // "Page {#} of {##}" becomes a run "Page ", a PAGE field, a run " of " and a NUMPAGES
        // field. The two marks differ in their third character, so neither can be mistaken for the
        // other.
        if (text.substr(i, 4) == "{##}") {
            piece(text.substr(start, i - start));
            field("NUMPAGES");
            // Moves past the mark and starts the next stretch of plain text there, so the mark
            // itself is never written.
            start = i += 4;
        } else if (text.substr(i, 3) == "{#}") {
            piece(text.substr(start, i - start));
            field("PAGE");
            start = i += 3;
        } else {
            ++i;
        }
    }
    piece(text.substr(start));
    return out;
}

std::string hf_para_xml(const richtext::Paragraph& para, const text::FontLibrary& fonts) {
    std::string out = "<w:p>";
    // The paragraph's named style is not passed on, so only its direct properties appear.
    out += ppr_framed(para.style, std::nullopt, {});
    // These runs take no NoteExport, so notes and comments in a header or footer leave only their
    // text.
    for (const auto& run : para.runs) out += hf_run_xml(run, fonts);
    out += "</w:p>";
    return out;
}

}  // namespace docx_export
