// The DOCX part readers fed hostile bytes: as a package when the bytes open as one, every part
// read and handed to its reader; otherwise the same bytes given as one part to every reader.
// Nothing may crash, hang or read out of bounds, and the kept style folds must agree with
// folding each chain anew.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/utf8.h"
#include "docx/docx_geometry.h"
#include "docx/docx_masters.h"
#include "docx/docx_package.h"
#include "docx/docx_parts.h"
#include "docx/docx_props.h"
#include "docx/docx_styles.h"
#include "text/text.h"

namespace {

using namespace docx_import;

const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"DejaVu Sans", "/nonexistent/a.ttf", 0}, {"Liberation Serif", "/nonexistent/b.ttf", 0}});
    return lib;
}

// Every reader on one tree; `pkg` serves the parts that `rels` names when there is one.
void read_tree(XmlNode doc, Package* pkg, const Relationships& rels) {
    (void)read_even_and_odd(doc);
    (void)read_numbering(doc);
    (void)read_comments(doc);
    (void)read_relationships(doc);
    const Styles styles = read_styles(doc);
    const Theme theme = read_theme(doc);
    (void)named_styles(styles, theme, fonts());
    (void)char_styles(styles, theme, fonts());
    for (const auto& [id, style] : styles.styles) {
        PPr kept, direct;
        styles.fold_ppr(id, kept, 0);
        styles.fold_ppr_direct(id, direct, 0);
        RPr kept_r, direct_r;
        styles.fold_rpr(id, kept_r, 0);
        styles.fold_rpr_direct(id, direct_r, 0);
        if (!(kept == direct) || !(kept_r == direct_r)) std::abort();
    }
    walk_elements(doc, [&](XmlNode n) {
        const std::string_view name = local_name(n);
        if (name == "pPr") (void)para_style(parse_ppr(n));
        else if (name == "rPr") (void)make_run("x", parse_rpr(n), theme, fonts());
        else if (name == "sectPr") {
            (void)PageGeom::parse(n);
            if (pkg) (void)section_master(SectionRefs::parse(n), rels.map, true, MasterPage{}, *pkg);
        } else if (name == "p" || name == "hdr" || name == "ftr") {
            std::string out;
            collect_hf_text(n, out, 0);
        }
        return true;
    });
    if (pkg) (void)read_media(rels, *pkg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto pkg = Package::open(bytes)) {
        const auto rels_doc = parse_optional(read_part(*pkg, "word/_rels/document.xml.rels"));
        const Relationships rels = read_relationships(rels_doc ? rels_doc->node() : XmlNode{});
        for (const char* path : {"word/document.xml", "word/styles.xml", "word/numbering.xml", "word/theme/theme1.xml",
                                 "word/settings.xml", "word/_rels/document.xml.rels", "word/comments.xml"})
            if (const auto doc = parse_optional(read_part(*pkg, path))) read_tree(doc->node(), &*pkg, rels);
    } else {
        const std::string text = utf8::repair(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!nesting_within(text, kMaxXmlDepth)) return 0;
        if (const auto doc = parse_xml(text)) read_tree(doc->node(), nullptr, Relationships{});
    }
    (void)text::take_font_substitutions();
    return 0;
}
