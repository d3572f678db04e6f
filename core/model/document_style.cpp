/*
 * Implements named looks: capturing a path's look as a graphic style and putting it back, and
 * keeping tagged objects in step when a style is renamed, deleted or redefined. Text goes through
 * each_text(), which walk_richtext() wraps to drop cached layouts, while paths go through
 * walk_paths_mut(). On these rest the retag, untag and reapply functions, which compare tags with
 * tag_matches() and change matching items in place.
 */
#include "model/document_style.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <variant>

#include "model/document_object.h"
#include "model/document_path.h"
#include "text/richtext.h"
#include "base/utf8.h"

namespace document {

namespace {

// A style carries a gradient's colours and stops but never its placement.
std::optional<FillStyle> without_geometry(std::optional<FillStyle> fill) {
    // The copy taken by value is what gets edited, so the caller's fill keeps its placement. A
    // fill that is neither linear nor radial passes through as it is.
    if (!fill) return fill;
    if (auto* l = std::get_if<FillStyle::Linear>(&fill->kind)) l->geom.reset();
    if (auto* r = std::get_if<FillStyle::Radial>(&fill->kind)) r->geom.reset();
    return fill;
}

// Unicode White_Space at both ends, as the names typed into dialogs may carry any of them.
std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const utf8::Decoded d = utf8::decode(s, begin);
        if (!u_isUWhiteSpace(static_cast<UChar32>(d.cp))) break;
        begin += d.len;
    }
    // The end moves to just past each character that is not a space, so inner spaces survive: " a
    // b " gives "a b". When the text is all white space, begin has already reached the end and the
    // result is empty.
    std::size_t end = begin;
    for (std::size_t i = begin; i < s.size();) {
        const utf8::Decoded d = utf8::decode(s, i);
        i += d.len;
        if (!u_isUWhiteSpace(static_cast<UChar32>(d.cp))) end = i;
    }
    return s.substr(begin, end - begin);
}

bool is_taken(std::string_view name, std::span<const std::string> taken) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
}

}  // namespace

GraphicStyle GraphicStyle::from_path(std::string name, const VectorPath& path) {
    GraphicStyle s;
    s.name = std::move(name);
    s.fill = without_geometry(path.fill);
    // The colour is taken only while the stroke is on. The width, cap, join and dash below are
    // copied either way.
    if (path.stroke_on) s.stroke = path.stroke;
    s.stroke_width = path.stroke_width;
    s.cap = path.cap;
    s.join = path.join;
    s.dash = path.dash;
    s.opacity = path.opacity;
    s.blend = path.blend;
    s.shadow = path.shadow;
    return s;
}

void GraphicStyle::apply_to(VectorPath& path) const {
    // The placement is stripped here as well as in from_path(), since a style's fill is a plain
    // field that may have been set some other way.
    path.fill = without_geometry(fill);
    if (stroke) {
        path.stroke = *stroke;
        path.stroke_on = true;
    } else {
        path.stroke_on = false;
    }
    path.stroke_width = stroke_width;
    path.cap = cap;
    path.join = join;
    path.opacity = opacity;
    path.blend = blend;
    path.shadow = shadow;
    path.dash = dash;
    // The tag is what lets the retag, untag and reapply functions for graphic styles find this
    // path later.
    path.gstyle = name;
}

std::string uniquify_name(std::string_view proposed, std::span<const std::string> taken) {
    std::string base(trim(proposed));
    if (base.empty()) base = "Untitled";
    if (!is_taken(base, taken)) return base;
    // At most taken.size() candidates can be taken, so this ends.
    for (std::size_t n = 2;; ++n) {
        // A number already in the name is not parsed: with "Box" and "Box 2" taken, "Box" gives
        // "Box 3", but "Box 2" gives "Box 2 2".
        std::string candidate = base + " " + std::to_string(n);
        if (!is_taken(candidate, taken)) return candidate;
    }
}

std::vector<richtext::NamedStyle> default_named_styles(std::uint64_t font) {
    struct Row {
        const char* name;
        double size;
        bool bold;
        double space_before;
        double space_after;
    };
    static constexpr Row rows[] = {
        {"Normal", 16, false, 0, 0},    {"Title", 32, true, 0, 10},
        {"Heading 1", 24, true, 12, 6}, {"Heading 2", 20, true, 10, 4},
        {"Heading 3", 17, true, 8, 3},
    };
    std::vector<richtext::NamedStyle> out;
    out.reserve(std::size(rows));
    // Fields not set in this loop keep the defaults of NamedStyle. The order of the rows is the
    // order of the returned styles.
    for (const Row& r : rows) {
        richtext::NamedStyle s;
        s.name = r.name;
        s.paragraph.leading = 1.2;
        s.paragraph.space_before = r.space_before;
        s.paragraph.space_after = r.space_after;
        s.paragraph.drop_lines = 0;
        s.paragraph.drop_chars = 1;
        s.run.font = font;
        s.run.size = r.size;
        s.run.bold = r.bold;
        s.run.color = richtext::default_text_color();
        s.run.scale_x = 1.0;
        out.push_back(std::move(s));
    }
    return out;
}

// ---- Walkers ---------------------------------------------------------------------------------

namespace {

bool tag_matches(const std::optional<std::string>& tag, std::string_view name) {
    return tag && *tag == name;
}

// Visits the paragraph lists of every text-holding object with the text that holds them;
// `Objects` is const or not.
template <class Objects, class Visit>
void each_text(Objects& objects, const Visit& visit) {
    for (auto& o : objects) {
        if (auto* t = o.template get_if<TextObject>()) {
            visit(t->content.paragraphs, *t);
        } else if (auto* p = o.template get_if<ParagraphText>()) {
            visit(p->content.paragraphs, *p);
        } else if (auto* tb = o.template get_if<TableObject>()) {
            // The visitor gets the cell, not the table, as the holder of the text, so a walk that
            // marks its holders changed does so cell by cell.
            for (auto& row : tb->cells) {
                for (auto& cell : row) visit(cell.content.paragraphs, cell);
            }
        } else if (auto* g = o.template get_if<Group>()) {
            each_text(g->children, visit);
        }
    }
}

// The ten run attributes a named paragraph style sets.
void apply_style_run(const richtext::TextRun& from, richtext::TextRun& to) {
    // The run's text, its char_style tag and its scale_x are left as they are.
    to.font = from.font;
    to.size = from.size;
    to.color = from.color;
    to.bold = from.bold;
    to.italic = from.italic;
    to.underline = from.underline;
    to.strikethrough = from.strikethrough;
    to.tracking = from.tracking;
    to.baseline_shift = from.baseline_shift;
    to.embedded = from.embedded;
}

}  // namespace

void walk_richtext(std::vector<Object>& objects,
                   const std::function<void(std::vector<richtext::Paragraph>&)>& action) {
    each_text(objects, [&](std::vector<richtext::Paragraph>& paras, auto& text) {
        // The action runs first and the mark follows, so a layout cached from the old paragraphs
        // cannot outlive the change.
        action(paras);
        mark_changed(text);
    });
}

void walk_paths_mut(std::vector<Object>& objects, const std::function<void(VectorPath&)>& action) {
    for (Object& o : objects) {
        if (VectorPath* p = o.get_if<VectorPath>()) {
            action(*p);
        } else if (Group* g = o.get_if<Group>()) {
            walk_paths_mut(g->children, action);
        }
    }
}

// The names are views read again for each paragraph, so neither may point into a tag that this
// walk rewrites. The same holds for the other retag and untag functions.
void retag_style(std::vector<Object>& objects, std::string_view old_name,
                 std::string_view new_name) {
    walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paras) {
        for (richtext::Paragraph& p : paras) {
            if (tag_matches(p.style_name, old_name)) p.style_name = std::string(new_name);
        }
    });
}

// Clears the tag alone: the paragraph keeps the formatting it had from the style.
void untag_style(std::vector<Object>& objects, std::string_view name) {
    walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paras) {
        for (richtext::Paragraph& p : paras) {
            if (tag_matches(p.style_name, name)) p.style_name.reset();
        }
    });
}

bool reapply_style(std::vector<Object>& objects, const richtext::NamedStyle& style) {
    bool any = false;
    walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paras) {
        for (richtext::Paragraph& p : paras) {
            if (!tag_matches(p.style_name, style.name)) continue;
            // The paragraph formatting is replaced whole, and the loop after it overwrites runs
            // that were formatted by hand. Runs with a character style keep that tag but take
            // these attributes too, so a caller that wants the character style on top has to
            // reapply it afterwards.
            p.style = style.paragraph;
            for (richtext::TextRun& r : p.runs) apply_style_run(style.run, r);
            any = true;
        }
    });
    return any;
}

std::size_t count_style_tags(const std::vector<Object>& objects, std::string_view name) {
    std::size_t n = 0;
    // Goes to each_text() directly because walk_richtext() needs mutable objects and would drop
    // every cached layout just for counting. A match adds 1, anything else 0.
    each_text(objects, [&](const std::vector<richtext::Paragraph>& paras, const auto&) {
        for (const richtext::Paragraph& p : paras) n += tag_matches(p.style_name, name);
    });
    return n;
}

void retag_char_style(std::vector<Object>& objects, std::string_view old_name,
                      std::string_view new_name) {
    walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paras) {
        for (richtext::Paragraph& p : paras) {
            for (richtext::TextRun& r : p.runs) {
                if (tag_matches(r.char_style, old_name)) r.char_style = std::string(new_name);
            }
        }
    });
}

// As with paragraphs, the runs lose just the tag and keep their look.
void untag_char_style(std::vector<Object>& objects, std::string_view name) {
    walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paras) {
        for (richtext::Paragraph& p : paras) {
            for (richtext::TextRun& r : p.runs) {
                if (tag_matches(r.char_style, name)) r.char_style.reset();
            }
        }
    });
}

bool reapply_char_style(std::vector<Object>& objects, const richtext::CharStyle& style) {
    bool any = false;
    walk_richtext(objects, [&](std::vector<richtext::Paragraph>& paras) {
        for (richtext::Paragraph& p : paras) {
            for (richtext::TextRun& r : p.runs) {
                // The tag is tested run by run, so one paragraph may have some runs restyled and
                // others left alone.
                if (!tag_matches(r.char_style, style.name)) continue;
                style.apply_to(r);
                any = true;
            }
        }
    });
    return any;
}

void retag_gstyle(std::vector<Object>& objects, std::string_view old_name,
                  std::string_view new_name) {
    // Paths inside groups are reached by the walk. A path that was never given a style has no tag
    // and is passed over.
    walk_paths_mut(objects, [&](VectorPath& p) {
        if (tag_matches(p.gstyle, old_name)) p.gstyle = std::string(new_name);
    });
}

void untag_gstyle(std::vector<Object>& objects, std::string_view name) {
    walk_paths_mut(objects, [&](VectorPath& p) {
        if (tag_matches(p.gstyle, name)) p.gstyle.reset();
    });
}

bool reapply_gstyle(std::vector<Object>& objects, const GraphicStyle& style) {
    bool any = false;
    walk_paths_mut(objects, [&](VectorPath& p) {
        if (!tag_matches(p.gstyle, style.name)) return;
        // This writes the gstyle tag again with the same name that just matched, so the path stays
        // tagged.
        style.apply_to(p);
        any = true;
    });
    // False tells the caller that no path carried the tag and nothing was altered.
    return any;
}

}  // namespace document
