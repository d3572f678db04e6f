// Text reconstruction of a page: fragments grouped by the direction of their baseline, each
// direction rebuilt level and turned back, and initials set apart folded into their paragraphs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_recon.h"

namespace pdf_import {

using namespace recon;

// Turns a page's text fragments into document objects. `group_text` is the way in: it sorts
// fragments into buckets by baseline angle and hands each to `group_text_flat`, which plans the
// fragments, builds lines and then blocks as if the text were level. Paragraphs from a turned
// bucket are rotated back to the page before `merge_drop_caps` runs, once and last, because it
// pairs frames by comparing their boxes. The fragments are consumed on the way, so the debug dump
// is taken first.
std::string frags_dump(std::span<const Frag> frags) {
    std::string out;
    for (const Frag& f : frags) {
        const auto c = f.color.to_srgba_unmultiplied();
        out += fmt::format("FRAG ({:6.1f},{:6.1f}) w={:5.1f} sz={:4.1f} chars={:2} rgba=({},{},{},{}) {}\u2026\n", f.x, f.y,
                           f.width, f.size, chars(f.text), c[0], c[1], c[2], c[3],
                           debug_quoted(utf8::substr(f.text, 0, 3)));
    }
    return out;
}

// Initials that the plan has already set apart come first in the result, followed by the frames
// built from the remaining fragments. When only initials are left, no lines are built.
std::vector<document::Object> group_text_flat(std::vector<Frag> frags, const text::FontLibrary& library,
                                              std::span<const text::FontData> embedded,
                                              std::span<const BgSampler::Sample> samples) {
    FragPlan plan = plan_frags(std::move(frags));
    std::vector<document::Object> out = std::move(plan.initials);
    if (plan.frags.empty()) return out;
    std::vector<TLine> lines = build_lines(plan.frags, plan.stats, library, embedded, samples);
    std::vector<document::Object> frames = build_blocks(std::move(lines), plan.bounds, library, embedded);
    out.insert(out.end(), std::make_move_iterator(frames.begin()), std::make_move_iterator(frames.end()));
    return out;
}

namespace {

// Letters, the hyphen, the dashes U+2010 to U+2015 and the minus sign pass; digits and full stops
// do not, so "A—" can be an initial but "A." cannot.
bool initial_char(char32_t c) {
    return is_alpha(c) || c == '-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212;
}

// A frame's trimmed text, if it could be an initial: 1 to 3 characters, a letter among them.
bool initial_text(std::string_view t) {
    const std::size_t n = chars(t);
    if (n < 1 || n > 3) return false;
    bool letter = false;
    for (char32_t c : utf8::chars(t)) {
        if (!initial_char(c)) return false;
        letter = letter || is_alpha(c);
    }
    // A dash alone passes every character test above and is turned down here.
    return letter;
}

}  // namespace

// Initials that stand as frames of their own join the paragraph frame they begin.
void merge_drop_caps(std::vector<document::Object>& objects) {
    const std::size_t n = objects.size();
    std::vector<bool> used(n, false);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Only frames whose text could be an initial are candidates; the texts of all frames are
    // read once.
    std::vector<std::string> texts(n);
    // Marks which objects are paragraphs: the unchecked `get_if` dereferences below rely on it,
    // since an empty text could also belong to a paragraph.
    std::vector<bool> frame(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (const auto* p = objects[i].get_if<document::ParagraphText>()) {
            frame[i] = true;
            texts[i] = std::string(trimmed(p->content.plain_text()));
        }
    for (std::size_t j = 0; j < n; ++j) {
        if (used[j] || !frame[j] || !initial_text(texts[j])) continue;
        const auto& jf = *objects[j].get_if<document::ParagraphText>();
        // The largest run size of the first paragraph; it stays 0 without runs, which fails the
        // ratio test against any positive body size.
        double js = 0;
        if (!jf.content.paragraphs.empty())
            for (const auto& r : jf.content.paragraphs.front().runs) js = nan_max(js, r.size);
        const geom::Rect jb = objects[j].bbox();
        for (std::size_t k = 0; k < n; ++k) {
            if (k == j || used[k] || !frame[k]) continue;
            const auto& kf = *objects[k].get_if<document::ParagraphText>();
            if (kf.content.paragraphs.empty() || kf.content.paragraphs.front().runs.empty()) continue;
            const double v = kf.content.paragraphs.front().runs.front().size;
            // Written as a negated comparison so that a NaN size is rejected too. With body text
            // of 10, the initial must be at least 18 and the paragraph at least 8 characters long.
            if (!(js >= 1.8 * v) || chars(texts[k]) < 8) continue;
            const geom::Rect kb = objects[k].bbox();
            if (!(std::abs(jb.y0 - kb.y0) < 1.5 * v) || !(std::abs(jb.x0 - kb.x0) < js)) continue;
            // The initial's height in body lines of 1.2 times the size: at size 10, a height of 36
            // gives 3 and is accepted, while 12 gives 1 and is not.
            const auto lines = numeric::saturating_round<std::int64_t>(jb.height() / (1.2 * v));
            if (lines < 2 || lines > 5) continue;
            // Only noted here: merging at once would change boxes and texts that later candidates
            // are still compared with. The first fitting paragraph wins, and `used` keeps each
            // frame in one pair.
            pairs.emplace_back(j, k);
            used[j] = used[k] = true;
            break;
        }
    }
    std::vector<std::size_t> removed;
    for (const auto& [j, k] : pairs) {
        const geom::Rect jb = objects[j].bbox(), kb = objects[k].bbox();
        const auto& jf = *objects[j].get_if<document::ParagraphText>();
        auto& kf = *objects[k].get_if<document::ParagraphText>();
        const double v = kf.content.paragraphs.front().runs.front().size;
        // How far the initial rises above the paragraph, and how far it hangs below the first
        // line. With the paragraph at 100 and size 10, an initial from 98 to 134 gives 2 and 24,
        // so `top_align` is set; one from 88 to 112 gives 12 and 2, so `no_line_height` is.
        const double over_top = std::max(kb.y0 - jb.y0, 0.0), over_bottom = std::max(jb.y1 - (kb.y0 + v), 0.0);
        std::vector<richtext::TextRun> runs;
        if (!jf.content.paragraphs.empty()) runs = jf.content.paragraphs.front().runs;
        for (auto& r : runs) (over_top >= over_bottom ? r.no_line_height : r.top_align) = true;
        richtext::Paragraph& first = kf.content.paragraphs.front();
        first.runs.insert(first.runs.begin(), runs.begin(), runs.end());
        first.style.first_indent = 0;
        first.style.left_indent = 0;
        // The paragraph now begins with the initial, so it starts at the initial's left edge, with
        // the indents cleared above.
        kf.xform.e = jb.x0;
        document::mark_changed(kf);
        removed.push_back(j);
    }
    // Erasing from the highest index down keeps the remaining indices valid.
    std::ranges::sort(removed);
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(*it));
}


std::vector<document::Object> group_text(std::vector<Frag> frags, const text::FontLibrary& library,
                                         std::span<const text::FontData> embedded,
                                         std::span<const BgSampler::Sample> samples) {
    if (frags.empty()) return {};
    if (std::getenv("GW_DEBUG_FRAGS")) {
        const std::string dump = frags_dump(frags);
        std::fputs(dump.c_str(), stderr);
    }
    // Buckets are 0.01 radian wide, centred on their key: 0.004 counts as level, 0.016 falls under
    // key 2.
    const auto angle_key = [](const Frag& f) { return numeric::saturating_round<std::int64_t>(f.angle / 0.01); };
    std::vector<document::Object> out;
    // A page of level text is the one bucket: its fragments are not copied into it.
    if (std::ranges::all_of(frags, [&](const Frag& f) { return angle_key(f) == 0; })) {
        out = group_text_flat(std::move(frags), library, embedded, samples);
        merge_drop_caps(out);
        return out;
    }
    // The ordered map makes the output run from the lowest angle to the highest, whatever order
    // the fragments came in.
    std::map<std::int64_t, std::vector<Frag>> buckets;
    for (Frag& f : frags) buckets[angle_key(f)].push_back(std::move(f));
    for (auto& [key, bucket] : buckets) {
        if (key == 0) {
            std::vector<document::Object> objs = group_text_flat(std::move(bucket), library, embedded, samples);
            out.insert(out.end(), std::make_move_iterator(objs.begin()), std::make_move_iterator(objs.end()));
            continue;
        }
        // The angle comes from the key, not from any fragment, so one rotation serves the whole
        // bucket and can be undone exactly below.
        const double theta = static_cast<double>(key) * 0.01, s = std::sin(theta), c = std::cos(theta);
        for (Frag& f : bucket) {
            const double x = f.x, y = f.y;
            // Rotates by minus theta: at key 157 (1.57 radians), the point (0, 10) lands near (10,
            // 0). Both old coordinates are saved first because each new one needs them.
            f.x = c * x + s * y;
            f.y = c * y - s * x;
        }
        std::vector<document::Object> objs = group_text_flat(std::move(bucket), library, embedded, {});
        for (document::Object& o : objs) {
            if (auto* p = o.get_if<document::ParagraphText>()) {
                geom::Affine& m = p->xform;
                // Rotates by plus theta, applied to both axis columns and the origin of the
                // transform: at 1.57 radians (10, 0) goes back to about (0, 10).
                auto turn = [&](double& u, double& w) {
                    const double pu = u, qw = w;
                    u = pu * c - qw * s;
                    w = pu * s + qw * c;
                };
                turn(m.a, m.b);
                turn(m.c, m.d);
                turn(m.e, m.f);
            }
            out.push_back(std::move(o));
        }
    }
    merge_drop_caps(out);
    return out;
}

}  // namespace pdf_import
