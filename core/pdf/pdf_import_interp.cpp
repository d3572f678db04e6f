// The content-stream interpreter: the meaning of each operator, shadings, XObjects, and the
// run over one content stream within the page's budgets.
#include <algorithm>
#include <cmath>
#include <optional>

#include "base/numeric.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

namespace {

// sRGB (200, 200, 200) and (40, 40, 60): the ends of a shading without usable colours.
color::Hsva shading_start() { return color::Hsva::from_srgb(200, 200, 200); }
color::Hsva shading_end() { return color::Hsva::from_srgb(40, 40, 60); }

// Scales the alpha the colour already has instead of replacing it, so 0.5 under a graphics-state
// alpha of 0.5 gives 0.25.
color::Hsva times_alpha(color::Hsva c, double alpha) {
    c.a = c.a * static_cast<float>(alpha);
    return c;
}

geom::Affine matrix_of(std::span<const Operand> o) {
    return {num(o, 0), num(o, 1), num(o, 2), num(o, 3), num(o, 4), num(o, 5)};
}

// Reads a dash array; nullopt means a solid line. Items that are no finite number are left out and
// the rest close up, so [3 /x 2] reads as 3, 2. The dash phase, the second operand of d, is not
// read.
std::optional<std::vector<double>> dash_of(const Operand& array) {
    if (!array.is_array()) return std::nullopt;
    std::vector<double> dash;
    for (const Operand& item : array.items()) {
        const auto v = f32_number(item);
        if (v && std::isfinite(*v)) dash.push_back(*v);
    }
    // PDF returns to a solid line with an empty array, and a pattern such as [0 0] would never
    // advance along the path, so both end as nullopt.
    if (std::ranges::none_of(dash, [](double v) { return v > 0; })) return std::nullopt;
    return dash;
}

std::span<const Operand> ops_of(const Operation& op) { return op.operands; }

// The operands as parsed-file objects, for the colour readers that take those.
std::vector<Obj> as_objs(std::span<const Operand> o) {
    std::vector<Obj> out;
    out.reserve(o.size());
    for (const Operand& v : o) out.push_back(v.to_obj());
    return out;
}

}  // namespace

// Applies one operator to the interpreter's state. The name's length is switched on first, so the
// cases below can index its characters without a bounds check. A name with no case, such as ET,
// changes nothing. The operand span points into op and must not be kept after the call.
void Interp::exec(const Operation& op) {
    const std::string& name = op.op;
    const std::span<const Operand> o = ops_of(op);
    auto string_operand = [&](const Operand& v) {
        if (const auto s = v.string_bytes())
            show_text({reinterpret_cast<const std::uint8_t*>(s->data()), s->size()});
    };
    // With a colour space resolved by cs or CS the operands are read in that space; without one,
    // generic_color has to judge by the operands alone.
    auto color_of = [&](const std::optional<Sep>& space) {
        const std::vector<Obj> objs = as_objs(o);
        return space ? space->color(in.doc, objs, &functions) : generic_color(objs);
    };
    // Starts from tlm, the start of the current line, and not from tm, which TJ adjustments move
    // along the line. With a leading of 12 the new line begins 12 text units below the old one.
    auto next_line = [&] {
        tlm = tlm * geom::Affine::translate(0, -leading);
        tm = tlm;
    };
    // The string is taken from the end because the double-quote operator puts two numbers before
    // it. The line moves down even when there is no string to show.
    auto show_last = [&] {
        next_line();
        if (!o.empty() && o.back().is_string()) string_operand(o.back());
    };

    switch (name.size()) {
        case 1:
            switch (name[0]) {
                case 'q':
                    // Saves beyond the limit are counted but not stored, so that each later Q
                    // still finds its partner. At the limit, q q Q Q takes the counter from 0 to 2
                    // and back to 0 and leaves both stacks as they were.
                    if (stack.size() >= max_saved_states) {
                        ++ignored_saves;
                    } else {
                        stack.push_back(gs);
                        // The text state lives in the interpreter and not in gs, so it has a stack
                        // of its own, pushed in step with the other.
                        text_stack.push_back(text_state());
                    }
                    return;
                case 'Q':
                    // The ignored saves are the innermost ones, so they are undone before a stored
                    // state is touched.
                    if (ignored_saves > 0) {
                        --ignored_saves;
                    } else if (!stack.empty()) {
                        gs = std::move(stack.back());
                        stack.pop_back();
                        // Compared after the pop: with three entries in both stacks, stack now
                        // holds two and the third text state is restored. A text stack that is no
                        // longer than stack here has no entry for this save. An unmatched Q does
                        // not get this far.
                        if (text_stack.size() > stack.size()) {
                            set_text_state(std::move(text_stack.back()));
                            text_stack.pop_back();
                        }
                    }
                    return;
                case 'w': gs.line_width = num(o, 0); return;
                case 'd': gs.dash = o.empty() ? std::nullopt : dash_of(o[0]); return;
                case 'm':
                    // An unfinished subpath is kept as an open one when it has at least two
                    // points; a lone point from an earlier m draws nothing and is dropped. The
                    // clear that follows is needed because a moved-from vector has unspecified
                    // contents.
                    if (subpath.size() >= 2) subpaths.push_back({std::move(subpath), false});
                    subpath.clear();
                    subpath.push_back({{num(o, 0), num(o, 1)}, {}, {}});
                    return;
                case 'l': subpath.push_back({{num(o, 0), num(o, 1)}, {}, {}}); return;
                case 'c':
                    // Control points are stored on the anchors they belong to: the first leaves
                    // the previous anchor, the second enters the new one. For 10 0 20 5 30 5 c,
                    // (10, 0) becomes the last anchor's handle_out and (20, 5) the incoming handle
                    // of a new anchor at (30, 5). With no current point the first control is
                    // dropped.
                    if (!subpath.empty()) subpath.back().handle_out = geom::Point{num(o, 0), num(o, 1)};
                    subpath.push_back({{num(o, 4), num(o, 5)}, geom::Point{num(o, 2), num(o, 3)}, {}});
                    return;
                case 'v':
                    // The v operator has no first control point: the curve leaves from the current
                    // point itself, so that point serves as its own handle.
                    if (!subpath.empty()) subpath.back().handle_out = subpath.back().point;
                    subpath.push_back({{num(o, 2), num(o, 3)}, geom::Point{num(o, 0), num(o, 1)}, {}});
                    return;
                case 'y': {
                    if (!subpath.empty()) subpath.back().handle_out = geom::Point{num(o, 0), num(o, 1)};
                    const geom::Point p{num(o, 2), num(o, 3)};
                    // The y operator has no second control point: the end point is also the
                    // incoming handle.
                    subpath.push_back({p, p, {}});
                    return;
                }
                case 'h': flush_subpath(); return;
                case 'f': case 'F': paint(true, false); return;
                case 'S': paint(false, true); return;
                // In PDF, s is h followed by S, and b is h followed by B, so the subpath is
                // flushed before painting.
                case 's': flush_subpath(); paint(false, true); return;
                case 'B': paint(true, true); return;
                case 'b': flush_subpath(); paint(true, true); return;
                case 'n':
                    // A path marked by W is often ended by n with nothing painted, so the clip
                    // must be captured before the path is cleared.
                    capture_clip();
                    subpath.clear();
                    subpaths.clear();
                    return;
                case 'W':
                    // W marks the path and changes no clip yet: in PDF the clip takes effect with
                    // the painting operator or n that follows.
                    clip_pending = true;
                    clip_even_odd = false;
                    return;
                case 'g': gs.fill = rgb(num(o, 0), num(o, 0), num(o, 0)); return;
                case 'G': gs.stroke = rgb(num(o, 0), num(o, 0), num(o, 0)); return;
                case 'k': gs.fill = cmyk(num(o, 0), num(o, 1), num(o, 2), num(o, 3)); return;
                case 'K': gs.stroke = cmyk(num(o, 0), num(o, 1), num(o, 2), num(o, 3)); return;
                case '\'': show_last(); return;
                case '"':
                    // Both spacings must be in place before the string is shown, and they stay set
                    // for later text.
                    word_spacing = num(o, 0);
                    char_spacing = num(o, 1);
                    show_last();
                    return;
                default: return;
            }
        case 2: {
            const char a = name[0], b = name[1];
            auto is = [&](const char* two) { return a == two[0] && b == two[1]; };
            if (is("cm")) {
                // The new matrix goes on the right, so it acts on a point first and the earlier
                // matrix after it. Swapping the factors would scale earlier translations.
                gs.ctm = gs.ctm * matrix_of(o);
            } else if (is("gs")) {
                if (o.empty()) return;
                const auto key = o[0].name();
                if (!key) return;
                const Obj dict = resolve_dictionary(in.doc, in.resources.extgstates.get(*key));
                if (!dict) return;
                // Lower-case ca is the alpha for fills and upper-case CA the one for strokes. A
                // missing key leaves the current value, and one out of range is clamped, 1.5 to 1.
                if (const auto ca = f32_number(dict.get("ca"))) gs.fill_alpha = std::clamp(*ca, 0.0, 1.0);
                if (const auto ca = f32_number(dict.get("CA"))) gs.stroke_alpha = std::clamp(*ca, 0.0, 1.0);
            } else if (is("re")) {
                if (subpath.size() >= 2) subpaths.push_back({std::move(subpath), false});
                subpath.clear();
                const double x = num(o, 0), y = num(o, 1), w = num(o, 2), h = num(o, 3);
                // The corners run around the rectangle from its origin: 10 20 30 40 re gives (10,
                // 20), (40, 20), (40, 60), (10, 60). A negative width or height needs no special
                // case, it just reverses the direction.
                subpath = {{{x, y}, {}, {}}, {{x + w, y}, {}, {}}, {{x + w, y + h}, {}, {}}, {{x, y + h}, {}, {}}};
                flush_subpath();
            } else if (is("f*")) {
                // The third argument selects the even-odd rule, which the star stands for in PDF
                // operators.
                paint(true, false, true);
            } else if (is("B*")) {
                paint(true, true, true);
            } else if (is("b*")) {
                flush_subpath();
                paint(true, true, true);
            } else if (is("W*")) {
                clip_pending = true;
                clip_even_odd = true;
            } else if (is("rg")) {
                gs.fill = rgb(num(o, 0), num(o, 1), num(o, 2));
            } else if (is("RG")) {
                gs.stroke = rgb(num(o, 0), num(o, 1), num(o, 2));
            } else if (is("cs")) {
                fill_space = o.empty() ? std::nullopt : resolve_sep(o[0].to_obj());
            } else if (is("CS")) {
                stroke_space = o.empty() ? std::nullopt : resolve_sep(o[0].to_obj());
            } else if (is("sc")) {
                gs.fill = color_of(fill_space);
            } else if (is("SC")) {
                gs.stroke = color_of(stroke_space);
            } else if (is("BT")) {
                // Only the two matrices start afresh; font, spacing and leading carry over from
                // one text object to the next.
                tm = tlm = geom::Affine::identity();
            } else if (is("Tc")) {
                char_spacing = num(o, 0);
            } else if (is("Tw")) {
                word_spacing = num(o, 0);
            } else if (is("Tz")) {
                // The operand is a percentage, so 50 gives 0.5. The floor keeps zero and negative
                // scales from collapsing or mirroring the text.
                h_scale = std::max(num(o, 0) / 100.0, 0.01);
            } else if (is("TL")) {
                leading = num(o, 0);
            } else if (is("Ts")) {
                rise = num(o, 0);
            } else if (is("Tr")) {
                render_mode = numeric::saturating_cast<std::int64_t>(num(o, 0));
            } else if (is("Tf")) {
                if (!o.empty() && o[0].is_name())
                    select_font(*o[0].name(), num(o, 1));
                else
                    font_size = num(o, 1);
            } else if (is("Td") || is("TD")) {
                // TD also sets the leading, with the sign turned: 0 -14 TD gives 14, so a later T*
                // moves down by the same 14.
                if (b == 'D') leading = -num(o, 1);
                tlm = tlm * geom::Affine::translate(num(o, 0), num(o, 1));
                tm = tlm;
            } else if (is("Tm")) {
                // Tm replaces both matrices, unlike Td, which moves on from the line's start.
                tlm = matrix_of(o);
                tm = tlm;
            } else if (is("T*")) {
                next_line();
            } else if (is("Tj")) {
                if (!o.empty()) string_operand(o[0]);
            } else if (is("TJ")) {
                // Without a font the whole array is skipped, its position shifts included.
                if (o.empty() || !o[0].is_array() || !font_set) return;
                // A number shifts the text position by its thousandths of the text size: in x on a
                // line, in y down a column (where a negative one moves up, closing the column).
                const bool down = font_view().vertical != nullptr;
                // The fragment the string just before made, if one: a number moving back into it
                // ends its glyphs there. Widths too wide for the glyphs (a font with no widths
                // takes a whole em for each) are pulled back so, and a space drawn after them
                // would otherwise stand under their glyphs.
                std::optional<std::size_t> last;
                for (const Operand& item : o[0].items()) {
                    if (item.is_string()) {
                        const std::size_t before = frags.size();
                        string_operand(item);
                        // Remembered only if the string added a fragment; otherwise the number
                        // after it would trim one from earlier text.
                        last = frags.size() > before ? std::optional(frags.size() - 1) : std::nullopt;
                    } else if (const auto n = f32_number(item)) {
                        // Positive numbers move back: 250 at size 12 and full horizontal scale
                        // gives -3, while -500 opens a gap of 6.
                        const double shift = -*n / 1000.0 * font_size * (down ? 1.0 : h_scale);
                        if (last && !down && shift < 0) {
                            // The shift is in text space and the fragment's width is in page
                            // units, hence the factor sx: a shift of -3 at a scale of 2 takes 6
                            // off a width of 20, leaving 14.
                            const double back = -shift * text_shape(in.base * gs.ctm * tm).sx;
                            // A move back over the whole width or more leaves the width alone, so
                            // it stays above zero.
                            if (back < frags[*last].width) frags[*last].width -= back;
                        }
                        // A second number directly after the first moves the position but trims
                        // nothing more.
                        last.reset();
                        tm = tm * (down ? geom::Affine::translate(0, shift) : geom::Affine::translate(shift, 0));
                    }
                }
            } else if (is("sh")) {
                if (!o.empty()) shade(o[0]);
            } else if (is("Do")) {
                if (!o.empty()) draw_xobject(o[0]);
            }
            return;
        }
        case 3:
            if (name == "scn")
                gs.fill = color_of(fill_space);
            else if (name == "SCN")
                gs.stroke = color_of(stroke_space);
            return;
        default: return;
    }
}

// Copies just the TextState base of the interpreter, so a field added to that struct is saved and
// restored by q and Q with no change here.
TextState Interp::text_state() const { return static_cast<const TextState&>(*this); }

void Interp::set_text_state(TextState t) { static_cast<TextState&>(*this) = std::move(t); }

// A shading has no outline of its own, so it is drawn as the current clip's path with a gradient
// fill. Without a clip, or for a type other than axial and radial, nothing is added.
void Interp::shade(const Operand& name_operand) {
    const auto name = name_operand.name();
    if (!name) return;
    // Comes before the test of gs.clip, so that a clip still pending from W can count.
    capture_clip();
    if (!gs.clip) return;
    const Obj dict = resolve_dictionary(in.doc, in.resources.shadings.get(*name));
    if (!dict) return;
    const Obj type_obj = dict.get("ShadingType");
    const std::int64_t type = type_obj.is_int() ? type_obj.int_value().value_or(0) : 0;
    const std::vector<double> coords = floats_of(in.doc, dict.get("Coords"));

    // These greys stand unless the shading's function yields both end colours.
    color::Hsva start = shading_start(), end = shading_end();
    if (const Obj fn = resolve_dictionary(in.doc, dict.get("Function")))
        if (const auto ends = fn_endpoints(in.doc, fn)) std::tie(start, end) = *ends;
    start = times_alpha(start, gs.fill_alpha);
    end = times_alpha(end, gs.fill_alpha);

    const geom::Affine m = in.base * gs.ctm;
    // A radius needs one scale even where the matrix stretches the axes differently, so the mean
    // length of the two transformed unit vectors is used: scales of 2 and 4 give 3.
    const double s = (std::hypot(m.a, m.b) + std::hypot(m.c, m.d)) / 2;
    document::FillStyle fill;
    if (type == 2 && coords.size() >= 4) {
        fill = document::FillStyle::Linear{start, end, {},
                                           document::LinearGeom{m.apply({coords[0], coords[1]}),
                                                                m.apply({coords[2], coords[3]})}};
    } else if (type == 3 && coords.size() == 6) {
        // Radial coordinates are x0 y0 r0 x1 y1 r1. The gradient takes its centre and radius from
        // the second circle; the first is not used.
        double r = coords[5] * s;
        // Written as a negated comparison so that a NaN radius also becomes 0.1.
        if (!(r > 0.1)) r = 0.1;
        fill = document::FillStyle::Radial{start, end, {}, document::RadialGeom{m.apply({coords[3], coords[4]}), r}};
    } else {
        return;
    }
    document::VectorPath path = clip_mask_path(*gs.clip);
    if (path.anchors.empty()) return;
    path.fill = std::move(fill);
    objects.push_back({document::Object(std::move(path)), nullptr});
}

void Interp::draw_xobject(const Operand& name_operand) {
    const auto name = name_operand.name();
    if (!name) return;
    const Obj entry = in.resources.xobjects.get(*name);
    if (!entry.is_ref()) return;  // also a missing entry
    // Only pictures have records: one made ahead is placed without parsing its object here.
    if (place_made_image(entry.id())) return;
    const Obj stream = in.doc.fetch(entry);
    if (!stream.is_stream()) return;
    const Obj subtype = stream.get("Subtype");
    if (subtype.is_name("Form")) {
        place_form(stream);
        return;
    }
    // Forms have returned above, so a text clip holds back a picture here but not a form.
    if (gs.text_clip) return;
    if (subtype.is_name("Image")) place_image(stream);
}

// ---- runs -------------------------------------------------------------------------------------

namespace {

// Runs operations while the page's operation budget lasts; `next` gives each one, or null at
// the end.
template <class Next>
void drive(Interp& it, PageContext& page, Next&& next) {
    // The budget is tested before next is called, so once it is spent no further operation is
    // parsed. It belongs to the page, and runs given the same page context draw on one allowance.
    while (page.left.operations > 0) {
        const Operation* op = next();
        if (!op) return;
        // Counted before exec, so whatever exec sets off already sees the reduced budget.
        --page.left.operations;
        it.exec(*op);
    }
}

// The caller's finder comes first; otherwise one is made on first use and kept in the page, so the
// reference lasts as long as that page context.
FaceFinder& faces_for(const RunInputs& in, PageContext& page) {
    if (in.faces) return *in.faces;
    if (!page.faces) page.faces = std::make_unique<FaceFinder>(in.library);
    return *page.faces;
}

// Runs `body` with inputs that name a page context: the caller's, or one made for the run.
template <class Body>
std::vector<document::Object> with_page(const RunInputs& in, Body&& body) {
    if (in.page) return body(in, *in.page);
    // This context lives until body returns, so the objects handed back must not refer to it. The
    // inputs are copied because the caller's are const and have to be given the new page.
    PageContext page;
    RunInputs own = in;
    own.page = &page;
    if (!own.images) own.images = &page.images;
    return body(own, page);
}

}  // namespace

std::vector<document::Object> run_ops(const RunInputs& inputs, const geom::Affine& ctm,
                                      std::span<const Operation> ops) {
    return with_page(inputs, [&](const RunInputs& in, PageContext& page) {
        Interp it(in, ctm);
        std::size_t i = 0;
        // Points into the caller's span, so the operations are not copied.
        drive(it, page, [&]() -> const Operation* { return i < ops.size() ? &ops[i++] : nullptr; });
        return finish(in, std::move(it.objects), std::move(it.frags), faces_for(in, page));
    });
}

std::vector<document::Object> run_content(const RunInputs& inputs, const geom::Affine& ctm,
                                          std::span<const std::uint8_t> content) {
    return with_page(inputs, [&](const RunInputs& in, PageContext& page) {
        Interp it(in, ctm);
        // The parser draws on the page's token budget while drive counts operations, so either can
        // end the run. What was drawn up to then still goes through finish.
        ContentParser parser(content, &page.left.tokens);
        // One Operation is refilled by every parser.next call, which works because exec is done
        // with it before the next is asked for.
        Operation op;
        drive(it, page, [&]() -> const Operation* { return parser.next(op) ? &op : nullptr; });
        return finish(in, std::move(it.objects), std::move(it.frags), faces_for(in, page));
    });
}

}  // namespace pdf_import
