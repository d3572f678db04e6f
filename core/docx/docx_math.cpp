// The text of an Office Math equation, read in the linear order a reader speaks it: its
// characters as written, fractions as "a/b", scripts after "_" and "^", delimiters and the signs
// of sums and integrals kept, so that the formula's letters, digits and operators can be found
// and exported as text.
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "docx/docx_import.h"

namespace docx_import {

namespace {

// Equations nest no deeper than this; deeper structure is cut off.
constexpr int kMaxMathDepth = 64;

struct MathText {
    std::string out;

    // The character a property names ("chr", "begChr" …), the default when it names none. An
    // empty value means no character at all.
    static std::string_view prop_char(XmlNode props, std::string_view name, std::string_view fallback) {
        const XmlNode c = child(props, name);
        if (!c) return fallback;
        return attr(c, "val").value_or(fallback);
    }

    std::string text_of_part(XmlNode n, int depth) {
        MathText part;
        part.walk(n, depth);
        return std::move(part.out);
    }

    // A script, numerator or radicand longer than one character is put in parentheses, so that
    // "a+b" over "c" reads (a+b)/c.
    // Each part is read once: reading it again for every level it nests in would take time
    // exponential in the depth.
    void add_operand(const std::string& t) {
        if (utf8::len(t) > 1)
            out += "(" + t + ")";
        else
            out += t;
    }
    void operand(XmlNode n, int depth) { add_operand(text_of_part(n, depth)); }
    void script(std::string_view mark, XmlNode n, int depth) {
        const std::string t = text_of_part(n, depth);
        if (t.empty()) return;
        out += mark;
        add_operand(t);
    }

    void element(XmlNode n, int depth) {
        const std::string_view name = local_name(n);
        // Properties hold no text; the few characters they choose are read where they belong.
        if (name.ends_with("Pr")) return;
        if (name == "t") {
            out += text_of(n);
        } else if (name == "f") {
            operand(child(n, "num"), depth);
            out += '/';
            operand(child(n, "den"), depth);
        } else if (name == "sSup" || name == "sSub" || name == "sSubSup") {
            walk(child(n, "e"), depth);
            script("_", child(n, "sub"), depth);
            script("^", child(n, "sup"), depth);
        } else if (name == "sPre") {
            script("_", child(n, "sub"), depth);
            script("^", child(n, "sup"), depth);
            walk(child(n, "e"), depth);
        } else if (name == "limLow" || name == "limUpp") {
            walk(child(n, "e"), depth);
            script(name == "limLow" ? "_" : "^", child(n, "lim"), depth);
        } else if (name == "rad") {
            out += "\u221A";
            const std::string degree = text_of_part(child(n, "deg"), depth);
            if (!degree.empty()) out += "(" + degree + "&" + text_of_part(child(n, "e"), depth) + ")";
            else operand(child(n, "e"), depth);
        } else if (name == "nary") {
            out += prop_char(child(n, "naryPr"), "chr", "\u222B");
            script("_", child(n, "sub"), depth);
            script("^", child(n, "sup"), depth);
            out += ' ';
            walk(child(n, "e"), depth);
        } else if (name == "d") {
            const XmlNode props = child(n, "dPr");
            out += prop_char(props, "begChr", "(");
            bool first = true;
            for (XmlNode e = n.first_child(); e; e = e.next_sibling()) {
                if (!is_named(e, "e")) continue;
                if (!first) out += prop_char(props, "sepChr", "|");
                first = false;
                walk(e, depth);
            }
            out += prop_char(props, "endChr", ")");
        } else if (name == "func") {
            walk(child(n, "fName"), depth);
            out += ' ';
            walk(child(n, "e"), depth);
        } else if (name == "eqArr" || name == "mr") {
            // Rows of an equation array and cells of a matrix row stand apart.
            bool first = true;
            for (XmlNode e = n.first_child(); e; e = e.next_sibling()) {
                if (!is_named(e, "e")) continue;
                if (!first) out += name == "eqArr" ? "\u2028" : " ";
                first = false;
                walk(e, depth);
            }
        } else if (name == "m") {
            bool first = true;
            for (XmlNode r = n.first_child(); r; r = r.next_sibling()) {
                if (!is_named(r, "mr")) continue;
                if (!first) out += "\u2028";
                first = false;
                element(r, depth);
            }
        } else {
            // Runs, arguments, accents, bars, boxes, groups and phantoms: their content in order.
            walk(n, depth);
        }
    }

    void walk(XmlNode n, int depth) {
        if (!n || depth > kMaxMathDepth) return;
        for (XmlNode c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) element(c, depth + 1);
    }
};

}  // namespace

std::string math_text(XmlNode math) {
    MathText m;
    m.walk(math, 0);
    return std::move(m.out);
}

}  // namespace docx_import
