// Text reconstruction, last stage: lines gathered into blocks, each block a text frame of
// paragraphs with their alignment, spacing and indents, placed so that its first baseline
// stays where the page had it.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "base/numeric.h"
#include "base/utf8.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_recon.h"

namespace pdf_import {

using namespace recon;

namespace {

using richtext::Align;

// The lower quartile of the positive steps between consecutive baselines, else 1.2 lines.
double pitch_of(std::span<const TLine> all, std::span<const std::size_t> lines) {
    std::vector<double> steps;
    double tallest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        tallest = nan_max(tallest, all[lines[i]].height);
        if (i == 0) continue;
        const double d = all[lines[i]].y - all[lines[i - 1]].y;
        if (d > 0) steps.push_back(d);
    }
    if (steps.empty()) return 1.2 * std::max(1.0, tallest);
    const auto at = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 4);
    std::nth_element(steps.begin(), at, steps.end());
    return *at;
}

struct Block {
    std::vector<std::size_t> lines;
    double minleft = std::numeric_limits<double>::infinity();
    double maxright = -std::numeric_limits<double>::infinity();

    void add(std::size_t i, const TLine& l) {
        lines.push_back(i);
        minleft = std::fmin(minleft, l.left);
        maxright = std::fmax(maxright, l.right);
    }
};

// Blocks take the lines in order; a line joins the newest block that fits it. Only blocks
// whose last baseline lies within reach above the line can fit, so those are found through
// an index of last baselines instead of trying every block.
std::vector<Block> gather_blocks(std::span<const TLine> lines) {
    std::vector<Block> blocks;
    std::set<std::pair<double, std::size_t>> last_y;  // (last line's y, block), finite ys only
    double largest = 0;
    for (const TLine& l : lines)
        if (l.size > largest) largest = l.size;  // NaN sizes fit nothing
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TLine& l = lines[i];
        std::optional<std::size_t> home;
        if (std::isfinite(l.y)) {
            const double reach = 2.86 * std::max(largest, l.size);
            candidates.clear();
            for (auto it = last_y.lower_bound({l.y - reach, 0}); it != last_y.end() && it->first < l.y; ++it)
                candidates.push_back(it->second);
            std::ranges::sort(candidates, std::greater<>{});
            for (std::size_t b : candidates) {
                const Block& blk = blocks[b];
                const TLine& w = lines[blk.lines.back()];
                const double big = std::max(w.size, l.size);
                const double dy = l.y - w.y;
                const bool colour = l.runs.empty() || w.runs.empty() ||
                                    color_distance(l.runs.front().color, w.runs.front().color) < 151;
                if (!(dy > 0 && colour && l.right > blk.minleft - big && l.left < blk.maxright + big &&
                      dy < 1.3 * 2.2 * big))
                    continue;
                const bool left_fit = l.left >= blk.minleft - 1 && l.left - blk.minleft < std::min(4 * big, 40.0);
                const double under = w.left - l.left;
                const bool hanging = 0 < under && under < std::min(5 * big, 60.0) &&
                                     std::abs(blk.maxright - l.right) < 2.5 * big;
                const double edge = std::min({std::abs(l.left - w.left), std::abs(l.right - w.right),
                                              std::abs((l.left + l.right) - (w.left + w.right)) / 2});
                if (left_fit || hanging || edge < 1.5 * big) {
                    home = b;
                    break;
                }
            }
        }
        if (!home) {
            home = blocks.size();
            blocks.emplace_back();
        } else {
            last_y.erase({lines[blocks[*home].lines.back()].y, *home});
        }
        blocks[*home].add(i, l);
        if (std::isfinite(l.y)) last_y.insert({l.y, *home});
    }
    return blocks;
}

// A line reaching past a column on both sides, set above it (a running head over the middle of
// three columns), fits the column's first line by their centres, and the column then follows on
// by its own left edge: the block would start at the head's left, not the column's. When a
// block's other lines (two or more) all start at one edge and the first line overhangs them on
// both sides by more than a line's size, that line is a block of its own, ahead of the rest.
void split_overhanging_first_lines(std::vector<Block>& blocks, std::span<const TLine> lines) {
    std::vector<Block> out;
    out.reserve(blocks.size());
    for (Block& b : blocks) {
        if (b.lines.size() >= 3) {
            const TLine& first = lines[b.lines.front()];
            double big = first.size, left = std::numeric_limits<double>::infinity(), right = -left;
            for (std::size_t k = 1; k < b.lines.size(); ++k) {
                const TLine& l = lines[b.lines[k]];
                big = nan_max(big, l.size);
                left = std::fmin(left, l.left);
                right = std::fmax(right, l.right);
            }
            bool one_edge = true;
            for (std::size_t k = 1; k < b.lines.size() && one_edge; ++k)
                one_edge = lines[b.lines[k]].left - left < std::min(4 * big, 40.0);
            if (one_edge && first.left < left - big && first.right > right + big) {
                Block head, rest;
                head.add(b.lines.front(), first);
                for (std::size_t k = 1; k < b.lines.size(); ++k) rest.add(b.lines[k], lines[b.lines[k]]);
                out.push_back(std::move(head));
                out.push_back(std::move(rest));
                continue;
            }
        }
        out.push_back(std::move(b));
    }
    blocks = std::move(out);
}

Align alignment(std::span<const TLine> all, const Block& b, double maxsize) {
    const double tol = std::max(0.2 * maxsize, 1.0);
    bool tabs = false;
    std::size_t flush = 0;
    double l0 = std::numeric_limits<double>::infinity(), l1 = -l0, c0 = l0, c1 = -l0, r0 = l0, r1 = -l0;
    for (std::size_t i : b.lines) {
        const TLine& l = all[i];
        if (std::abs(b.maxright - l.right) <= tol) ++flush;
        for (const auto& r : l.runs)
            if (r.text.find('\t') != std::string::npos) tabs = true;
        const double c = (l.left + l.right) / 2;
        l0 = std::fmin(l0, l.left), l1 = std::fmax(l1, l.left);
        c0 = std::fmin(c0, c), c1 = std::fmax(c1, c);
        r0 = std::fmin(r0, l.right), r1 = std::fmax(r1, l.right);
    }
    if (tabs) return Align::Justify;
    if (flush >= 3 && 3 * flush >= b.lines.size()) return Align::Justify;
    if (b.lines.size() == 1) return Align::Left;
    const double ls = l1 - l0, cs = c1 - c0, rs = r1 - r0;
    const double limit = 0.35 * maxsize;
    if (ls <= std::min(cs, rs) || (ls > limit && cs > limit && rs > limit)) return Align::Left;
    return cs <= rs ? Align::Center : Align::Right;
}

// The width a line's runs take laid out, tracking included; runs without a face add nothing.
// The faces of a page's runs, each found once: text set glyph by glyph has a run per glyph, and
// the library's lookup takes a lock shared by every worker.
class Faces {
public:
    Faces(const text::FontLibrary& library, std::span<const text::FontData> embedded)
        : library_(library), embedded_(embedded) {}

    const std::optional<text::FontData>& of(const richtext::TextRun& r) {
        const Key key{r.embedded, r.font};
        if (last_ != faces_.end() && last_->first == key) return last_->second;
        last_ = faces_.find(key);
        if (last_ == faces_.end()) last_ = faces_.emplace(key, face_of(library_, embedded_, r.embedded, r.font)).first;
        return last_->second;
    }

private:
    using Key = std::pair<std::optional<std::uint32_t>, std::uint64_t>;
    const text::FontLibrary& library_;
    std::span<const text::FontData> embedded_;
    std::map<Key, std::optional<text::FontData>> faces_;
    std::map<Key, std::optional<text::FontData>>::iterator last_ = faces_.end();
};

double measure(const TLine& line, Faces& faces, text::ShapedRun& shaped) {
    double w = 0;
    for (const auto& r : line.runs) {
        const auto& face = faces.of(r);
        if (!face) continue;
        text::layout_into(*face, r.text, numeric::to_f32(r.size), shaped);
        w += (static_cast<double>(shaped.advance) + static_cast<double>(r.char_len()) * r.tracking) * r.scale_x;
    }
    return w;
}

struct Para {
    std::vector<richtext::TextRun> runs;
    std::vector<std::size_t> lines;
    double minleft = std::numeric_limits<double>::infinity();
    bool has_runs = false;  // some line has runs
    bool text_ends(std::string_view s) const { return !runs.empty() && runs.back().text.ends_with(s); }
};

bool short_entry(std::string_view s) {
    const std::string_view t = trimmed(s);
    return !t.empty() && t.find(' ') == std::string_view::npos && chars(t) < 5;
}

std::optional<char32_t> first_visible(std::span<const richtext::TextRun> runs) {
    for (const auto& r : runs)
        for (char32_t c : utf8::chars(r.text))
            if (!is_white(c)) return c;
    return std::nullopt;
}

// What paragraph building reads of a line's text, found before its runs move into a paragraph.
struct LineText {
    double first_word = 0;
    bool short_entry = false;
    bool tab = false;
};

LineText line_text(const TLine& l) {
    LineText t;
    const std::string text = l.text();
    t.short_entry = short_entry(text);
    t.tab = text.find('\t') != std::string::npos;
    std::size_t n = 0, before = 0;
    bool found = false;
    for (char32_t c : utf8::chars(text)) {
        if (!found && is_white(c)) {
            found = true;
            before = n;
        }
        ++n;
    }
    // A line of one word is that word.
    t.first_word = found ? (l.right - l.left) * static_cast<double>(before) / static_cast<double>(std::max<std::size_t>(n, 1))
                         : l.right - l.left;
    return t;
}

// The line's runs move into the paragraph; `tab_before`: the paragraph's line before has a tab.
void join_line(Para& p, TLine& line, bool tab_before) {
    if (!p.runs.empty()) {
        std::string& tail = p.runs.back().text;
        const auto c = first_visible(line.runs);
        if (tab_before)
            tail += "\u2028";
        else if (c && is_lower(*c) && (tail.ends_with("-") || tail.ends_with("\u2010")))
            tail += "\u200B";
        else if (!tail.ends_with(' '))
            tail += ' ';
    }
    for (auto& r : line.runs) {
        if (!p.runs.empty() && same_style(p.runs.back(), r)) {
            merge_run(p.runs.back(), r.text, r.tracking);
            continue;
        }
        p.runs.push_back(std::move(r));
    }
    line.runs.clear();
}

}  // namespace

std::vector<document::Object> build_blocks(std::vector<TLine> lines, std::span<const InitialBounds> initials,
                                           const text::FontLibrary& library, std::span<const text::FontData> embedded) {
    // 1. Text wrapped around an initial starts where the other lines do.
    if (!initials.empty()) {
        std::vector<bool> beside(lines.size(), false);
        double r = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TLine& l = lines[i];
            for (const InitialBounds& b : initials)
                if (b.top <= l.y && l.y <= b.bottom && l.left >= b.right - l.size) beside[i] = true;
            if (!beside[i]) r = std::fmin(r, l.left);
        }
        if (std::isfinite(r))
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (beside[i] && lines[i].left > r + 1) lines[i].left = r;
    }
    std::vector<Block> blocks = gather_blocks(lines);
    split_overhanging_first_lines(blocks, lines);
    // Each line measured once.
    std::vector<double> measures(lines.size());
    text::ShapedRun shaped;
    Faces faces(library, embedded);
    for (std::size_t i = 0; i < lines.size(); ++i) measures[i] = measure(lines[i], faces, shaped);
    std::vector<LineText> texts(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) texts[i] = line_text(lines[i]);

    std::vector<document::Object> out;
    out.reserve(blocks.size());
    for (const Block& b : blocks) {
        double maxsize = 1, measured = 0;
        for (std::size_t i : b.lines) {
            maxsize = nan_max(maxsize, lines[i].size);
            measured = nan_max(measured, measures[i]);
        }
        maxsize = std::max(1.0, maxsize);
        const Align align = alignment(lines, b, maxsize);
        const bool left_kind = align == Align::Left || align == Align::Justify;
        const double width = std::max(b.maxright, 0.0) - b.minleft;
        const double pad = (align == Align::Justify ? 0.25 : 0.5) * maxsize;
        const double base = std::max(width, maxsize);
        const double frame_w = pad + std::max(std::max(measured, 0.0) + 1, base);
        const double offset = align == Align::Center ? (frame_w - base) / 2 : align == Align::Right ? frame_w - base : 0;
        const double frame_x = b.minleft - offset;
        const double pitch = pitch_of(lines, b.lines);

        // Paragraphs.
        std::vector<Para> paras(1);
        for (std::size_t k = 0; k < b.lines.size(); ++k) {
            const TLine& l = lines[b.lines[k]];
            Para* cur = &paras.back();
            const TLine* prev = k == 0 ? nullptr : &lines[b.lines[k - 1]];
            if (prev) {
                const bool indent = left_kind && l.left > b.minleft + 0.4 * maxsize;
                const bool outdent = left_kind && prev->left > l.left + 0.4 * maxsize && cur->lines.size() >= 2;
                // The line's first word would fit after the line before in the frame (its width
                // and slack), so the page broke there for a new paragraph: joined, the frame
                // would draw the word up on the line before. A space is taken as narrow as a
                // quarter of the size, since a paragraph parted too readily still draws its
                // lines where the page has them. A line set from the frame's left edge reaches
                // from there: an indented first line has the less room.
                const double reach = left_kind ? prev->right - b.minleft : prev->right - prev->left;
                const bool short_line =
                    reach + 0.25 * maxsize + texts[b.lines[k]].first_word <= std::max(width, 1.0) + pad;
                const bool entries = texts[b.lines[k - 1]].short_entry && texts[b.lines[k]].short_entry;
                const bool gap = l.y - prev->y > 1.6 * pitch;
                // A line half as large again as the line before, or smaller by as much, is a
                // heading or a caption of its own: a paragraph's lines share their size, and
                // joined they would be drawn at one line spacing.
                const bool resized = std::max(l.size, prev->size) > 1.5 * std::min(l.size, prev->size);
                // A paragraph whose lines have no runs yet takes the next line whatever it is.
                if ((indent || outdent || short_line || entries || gap || resized) && cur->has_runs) {
                    paras.emplace_back();
                    cur = &paras.back();
                    prev = nullptr;
                }
            }
            cur->lines.push_back(b.lines[k]);
            cur->minleft = std::fmin(cur->minleft, l.left);
            cur->has_runs = cur->has_runs || !l.runs.empty();
        }
        // The runs of each paragraph's lines, moved in with room taken once.
        for (Para& p : paras) {
            std::size_t runs = 0;
            for (std::size_t i : p.lines) runs += lines[i].runs.size();
            p.runs.reserve(runs);
            for (std::size_t j = 0; j < p.lines.size(); ++j)
                join_line(p, lines[p.lines[j]], j > 0 && texts[p.lines[j - 1]].tab);
        }

        // Styles.
        document::ParagraphText frame;
        frame.frame.kind = document::FrameKind::Box{frame_w};
        frame.frame.column_gap = 12;
        double first_leading = 1.2;
        const TLine* last_of_prev = nullptr;
        double prev_leading = 1.2;
        for (std::size_t pi = 0; pi < paras.size(); ++pi) {
            Para& p = paras[pi];
            if (p.lines.empty()) continue;
            richtext::Paragraph para;
            para.style.align = align;
            double tallest = 1;
            for (std::size_t i : p.lines) tallest = nan_max(tallest, lines[i].height);
            const double own_pitch = p.lines.size() >= 2 ? pitch_of(lines, p.lines) : pitch;
            double leading = std::clamp(own_pitch / std::max(1.0, tallest), 0.5, 4.0);
            if (std::isnan(leading)) leading = 1.2;
            const TLine& f = lines[p.lines.front()];
            if (last_of_prev) {
                const TLine& q = *last_of_prev;
                const double c = (f.y - q.y) - (q.height * prev_leading - (q.height * (prev_leading - 1) / 2 + q.ascent));
                double e = c - (f.ascent + f.height * (leading - 1) / 2);
                if (e < 0 && p.lines.size() == 1) {
                    const double derived = (std::max(c, f.ascent / 2) - f.ascent) * 2 / f.height + 1;
                    if (!std::isnan(derived)) leading = std::clamp(derived, 0.5, 4.0);
                    e = c - (f.ascent + f.height * (leading - 1) / 2);
                }
                para.style.space_before = e > 0 ? e : 0.0;
            }
            para.style.leading = leading;
            if (pi == 0) first_leading = leading;
            if (f.tab) {
                para.style.first_indent = std::min(f.left - *f.tab, 0.0);
                para.style.left_indent = std::max(*f.tab - b.minleft, 0.0);
            } else if (left_kind) {
                para.style.left_indent = std::max(p.minleft - b.minleft, 0.0);
                const double d = f.left - p.minleft;
                para.style.first_indent = d > 0.25 * maxsize ? std::min(d, 4 * maxsize) : 0.0;
            }
            if (align == Align::Center) {
                double sum = 0;
                for (std::size_t i : p.lines) sum += (lines[i].left + lines[i].right) / 2;
                const double d = sum / static_cast<double>(p.lines.size()) - (frame_x + frame_w / 2);
                if (d > 0)
                    para.style.left_indent = 2 * d;
                else
                    para.style.right_indent = -2 * d;
            } else if (align == Align::Right) {
                double right = -std::numeric_limits<double>::infinity();
                for (std::size_t i : p.lines) right = std::fmax(right, lines[i].right);
                para.style.right_indent = std::max(frame_x + frame_w - right, 0.0);
            }
            if (align == Align::Justify) {
                // Justified lines reach the right edge the page's lines reach, not the slack
                // that keeps the longest line from wrapping.
                para.style.right_indent = pad;
                for (auto& r : p.runs)
                    if (!r.text.empty() && r.text.find_first_not_of(' ') == std::string::npos) r.tracking = 0;
            }
            para.runs = std::move(p.runs);
            frame.content.paragraphs.push_back(std::move(para));
            last_of_prev = &lines[p.lines.back()];
            prev_leading = leading;
        }
        const TLine& first = lines[b.lines.front()];
        frame.xform = geom::Affine::translate(frame_x,
                                              first.y - ((first_leading - 1) * first.height / 2 + first.ascent));
        out.emplace_back(std::move(frame));
    }
    return out;
}

}  // namespace pdf_import
