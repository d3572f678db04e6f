// The Word export's paragraph, header, table and styles writers fed hostile text and values:
// whatever the text holds (broken UTF-8, controls, noncharacters, markup, field codes) and
// whatever the numbers, every piece written must parse as XML, and the styles part must give
// every style an id of its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "base/xml_escape.h"
#include "docx/docx_export.h"
#include "model/document_table.h"
#include "text/text.h"

namespace {

using namespace docx_export;

// Reads fields off the input: texts end at a zero byte, numbers are raw bytes.
struct Reader {
    // The unread rest of the input. It is only a view, so the caller's buffer must outlive the
    // reader.
    std::string_view in;

    std::string text() {
        // Without a zero byte the text is all that remains, and the input is then used up.
        const std::size_t end = in.find('\0');
        std::string out(in.substr(0, end));
        in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
        return out;
    }
    std::uint8_t byte() {
        // Used-up input reads as zeros and empty texts, so the builders need no end check and
        // their counts fall to 0.
        if (in.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(in[0]);
        in.remove_prefix(1);
        return b;
    }
    double number() {
        double d = 0;
        // With fewer bytes left than a double needs, the result is 0 and nothing is consumed.
        // Otherwise any bit pattern passes through, NaN and infinities included.
        if (in.size() >= sizeof d) {
            std::memcpy(&d, in.data(), sizeof d);
            in.remove_prefix(sizeof d);
        }
        return d;
    }
};

// pugixml takes control characters and broken UTF-8 in its stride; a strict reader does not.
void must_parse(const std::string& xml, bool fragment) {
    // An abort is what libFuzzer reports as a finding, together with the input that caused it.
    for (auto it = utf8::chars(xml).begin(); it != utf8::chars(xml).end(); ++it)
        if (!it.valid() || !xml_escape::allowed(*it)) std::abort();
    // A fragment can hold several elements side by side, so it gets a single root that also
    // declares the w prefix.
    const std::string text =
        fragment ? "<root xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + xml + "</root>"
                 : xml;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size())) std::abort();
}

richtext::TextRun make_run(Reader& r) {
    richtext::TextRun run;
    run.text = r.text();
    const std::uint8_t flags = r.byte();
    run.bold = flags & 1;
    run.underline = flags & 2;
    run.hidden = flags & 4;
    if (flags & 8) run.char_style = r.text();
    // Comment and note ids run from 0 to 3 while the entry point registers only 1 and 2, so known
    // and unknown ids both come up.
    if (flags & 16) run.comment = r.byte() % 4;
    if (flags & 32) run.note = r.byte() % 4;
    // The braces fix the order of the three reads from left to right, which a call's parentheses
    // would not.
    if (flags & 64) run.underline_color = color::Hsva{float(r.number()), float(r.number()), float(r.number()), 1.0f};
    // These bytes are not reduced to a valid range, so values with no counterpart reach the
    // writers too.
    run.font = r.byte();
    run.underline_style = r.byte();
    run.effect = r.byte();
    run.size = r.number();
    run.scale_x = r.number();
    run.baseline_shift = r.number();
    return run;
}

richtext::Paragraph make_para(Reader& r) {
    richtext::Paragraph p;
    const std::uint8_t n = r.byte() % 4;
    for (std::uint8_t i = 0; i < n; ++i) p.runs.push_back(make_run(r));
    const std::uint8_t flags = r.byte();
    if (flags & 1) p.style_name = r.text();
    // The remainders bound the enum casts, while the list level and drop lines take any byte.
    p.style.list = richtext::ListKind(r.byte() % 3);
    p.style.list_level = r.byte();
    p.style.drop_lines = r.byte();
    p.style.align = richtext::Align(r.byte() % 4);
    p.style.first_indent = r.number();
    p.style.left_indent = r.number();
    p.style.leading = r.number();
    if (flags & 2) p.style.tab_stops.push_back({r.number(), richtext::TabAlign(r.byte() % 4), richtext::TabLeader(r.byte() % 4)});
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order and width of the reads are the input format: changing either gives saved inputs
    // another meaning.
    Reader r{std::string_view(reinterpret_cast<const char*>(data), size)};
    // Static, so the library is built once per process and not for every input.
    static const text::FontLibrary fonts({{"Face", "/nonexistent/a.ttf", 0}});

    std::vector<richtext::NamedStyle> named;
    std::vector<richtext::CharStyle> chars;
    for (std::uint8_t i = 0, n = r.byte() % 5; i < n; ++i) {
        richtext::NamedStyle s;
        // Names come straight from the input, so empty and repeated ones occur, which puts the id
        // check at the end to the test.
        s.name = r.text();
        if (r.byte() & 1) s.based_on = r.text();
        s.run = make_run(r);
        named.push_back(std::move(s));
    }
    for (std::uint8_t i = 0, n = r.byte() % 5; i < n; ++i) {
        richtext::CharStyle s;
        s.name = r.text();
        const std::uint8_t flags = r.byte();
        if (flags & 1) s.scale_x = r.number();
        if (flags & 2) s.size = r.number();
        if (flags & 4) s.tracking = r.number();
        // One bit says whether bold is set at all and the next gives its value: 8 sets it off, 24
        // sets it on. Underline does the same with 64 and 128.
        if (flags & 8) s.bold = bool(flags & 16);
        if (flags & 32) s.underline_style = r.byte();
        if (flags & 64) s.underline = bool(flags & 128);
        chars.push_back(std::move(s));
    }

    StyleIds ids = StyleIds::of(named, chars);
    // Named so that it lives until the function returns; the writers below are not passed the ids.
    const StyleIds::Use use(ids);
    NoteExport notes;
    notes.live_comments = {1, 2};
    notes.by_id[1] = {1, NoteKind::Footnote};
    notes.by_id[2] = {1, NoteKind::Endnote};

    std::string body;
    for (std::uint8_t i = 0, n = r.byte() % 4; i < n; ++i) {
        const richtext::Paragraph p = make_para(r);
        // The body paragraphs share one notes object and are checked together once cmt_close_block
        // has run; the header form takes no notes and is checked paragraph by paragraph.
        body += para_xml(p, fonts, notes);
        must_parse(hf_para_xml(p, fonts), true);
    }
    body = notes.cmt_close_block(std::move(body));
    must_parse(body, true);

    // A small table with merges from the input; the model's own merge keeps it well formed.
    const std::size_t rows = 1 + r.byte() % 4, cols = 1 + r.byte() % 4;
    document::TableObject t;
    t.col_widths.assign(cols, r.number());
    t.row_heights.assign(rows, 22.0);
    t.row_min.assign(r.byte() % (rows + 1), r.number());
    t.cells.assign(rows, std::vector<document::TableCell>(cols));
    t.external.width = r.number();
    for (std::uint8_t i = 0, n = r.byte() % 3; i < n; ++i) {
        const std::uint8_t a = r.byte(), b = r.byte();
        // Each byte gives one corner: with 3 rows and 3 columns, 37 means row 37 % 3 = 1 and
        // column (37 / 16) % 3 = 2. The corners may come in either order.
        t.merge(a % rows, (a / 16) % cols, b % rows, (b / 16) % cols);
    }
    if (r.byte() & 1) t.cells[0][0].content.paragraphs.push_back(make_para(r));
    must_parse(notes.cmt_close_block(table_xml(t, fonts, notes)), true);

    const std::string styles = styles_part_xml(named, chars, true, fonts);
    must_parse(styles, false);
    pugi::xml_document doc;
    // Parsed a second time because must_parse keeps no document; it has already aborted if this
    // text does not load.
    doc.load_buffer(styles.data(), styles.size());
    std::set<std::string> seen;
    for (const auto& s : doc.child("w:styles").children("w:style")) {
        const std::string id = s.attribute("w:styleId").value();
        // A missing attribute reads as an empty string in pugixml, so a style without an id fails
        // here as a repeated one does.
        if (id.empty() || !seen.insert(id).second) std::abort();
    }
    return 0;
}
