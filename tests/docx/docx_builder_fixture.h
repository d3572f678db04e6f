// A body builder over styles, numbering and pictures given as XML in the test, and the texts
// and kinds of the items it makes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "docx/docx_import.h"
#include "docx_fixture.h"

namespace docx_fixture {

inline docx_import::Bytes shared_bytes(std::string_view s) {
    return std::make_shared<const std::vector<std::uint8_t>>(s.begin(), s.end());
}

// The builder's references live here, beside it.
struct Env {
    docx_import::Styles styles;
    docx_import::Numbering numbering;
    docx_import::Theme theme;
    docx_import::MediaMap media;
    docx_import::Builder builder{fonts(), styles, numbering, theme, media};

    explicit Env(const std::string& styles_body = "", const std::string& numbering_body = "") {
        if (!styles_body.empty()) styles = docx_import::read_styles(xml(part("styles", styles_body)).node());
        if (!numbering_body.empty())
            numbering = docx_import::read_numbering(xml(part("numbering", numbering_body)).node());
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    // Walks `body` as the content of a "w:body" element; the items are the builder's.
    const std::vector<docx_import::Item>& walk(const std::string& body) {
        const docx_import::XmlDoc doc = xml(part("document", "<w:body>" + body + "</w:body>"));
        builder.walk_block(docx_import::find_first(doc.node(), "body"), 0);
        return builder.items;
    }
    // The paragraph a single "w:p" fragment converts to.
    richtext::Paragraph paragraph(const std::string& p) {
        const Element e = element(p, "p");
        return builder.build_paragraph(e.node);
    }
};

// One letter per item: P paragraph, F framed, D drawing, T table, S section.
inline std::string kinds(const std::vector<docx_import::Item>& items) {
    std::string out;
    for (const auto& it : items) out += "PFDTS"[it.v.index()];
    return out;
}

// The paragraphs among the items, plain or framed, in order.
inline std::vector<richtext::Paragraph> paragraphs(const std::vector<docx_import::Item>& items) {
    std::vector<richtext::Paragraph> out;
    for (const auto& it : items) {
        if (const auto* p = std::get_if<docx_import::Item::Para>(&it.v)) out.push_back(p->para);
        if (const auto* f = std::get_if<docx_import::Item::Framed>(&it.v)) out.push_back(f->para);
    }
    return out;
}

inline std::vector<std::string> texts(const std::vector<docx_import::Item>& items) {
    std::vector<std::string> out;
    for (const auto& p : paragraphs(items)) out.push_back(p.plain_text());
    return out;
}

}  // namespace docx_fixture

namespace docx_fixture {

// A DrawingML picture element of relationship `rid` with its "pic:pic" inside `placement`.
inline std::string pic(const std::string& rid, const std::string& xfrm = "") {
    return "<pic:pic><pic:blipFill><a:blip r:embed=\"" + rid + "\"/></pic:blipFill><pic:spPr>" + xfrm +
           "</pic:spPr></pic:pic>";
}
inline std::string inline_drawing(const std::string& rid, long cx = 914400, long cy = 457200) {
    return "<w:drawing><wp:inline distT=\"114300\" distB=\"114300\"><wp:extent cx=\"" + std::to_string(cx) +
           "\" cy=\"" + std::to_string(cy) + "\"/><a:graphic><a:graphicData>" + pic(rid) +
           "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}
// An anchored picture; `inner` holds the anchor's position and wrap children.
inline std::string anchor_drawing(const std::string& rid, const std::string& attrs, const std::string& inner) {
    return "<w:drawing><wp:anchor " + attrs + ">" + inner +
           "<wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>" + pic(rid) +
           "</a:graphicData></a:graphic></wp:anchor></w:drawing>";
}
inline constexpr const char* kPagePosition =
    "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"
    "<wp:positionV relativeFrom=\"paragraph\"><wp:align>center</wp:align></wp:positionV>";

}  // namespace docx_fixture

namespace docx_fixture {

// A DrawingML text box (a shape with "wps:txbx") holding `paragraphs`, placed inline or anchored:
// `placement` is "inline" or "anchor …attributes…", `inner` the placement's children before its
// extent (position, wrap).
inline std::string text_box(const std::string& placement, const std::string& inner, const std::string& paragraphs,
                            const std::string& body_pr = "<wps:bodyPr/>", long cx = 1828800, long cy = 914400) {
    const std::string tag = placement.substr(0, placement.find(' '));
    return "<w:drawing><wp:" + placement + ">" + inner + "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" +
           std::to_string(cy) +
           "\"/><wp:docPr id=\"5\" name=\"Text Box 5\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp><wps:cNvSpPr "
           "txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" +
           std::to_string(cy) + "\"/></a:xfrm></wps:spPr><wps:txbx><w:txbxContent>" + paragraphs +
           "</w:txbxContent></wps:txbx>" + body_pr + "</wps:wsp></a:graphicData></a:graphic></wp:" + tag +
           "></w:drawing>";
}

// A VML text box: a shape of this style holding `paragraphs`, with an optional wrap element.
inline std::string vml_text_box(const std::string& style, const std::string& paragraphs, const std::string& wrap = "",
                                const std::string& textbox_attrs = "") {
    return "<w:pict><v:shape id=\"t1\" type=\"#_x0000_t202\" style=\"" + style + "\"><v:textbox" + textbox_attrs +
           "><w:txbxContent>" + paragraphs + "</w:txbxContent></v:textbox>" + wrap + "</v:shape></w:pict>";
}

}  // namespace docx_fixture
