// The two passes over all imported pages at once: heading styles on large short paragraphs, and
// running headers, footers and page numbers moved onto the master page "Imported".
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "editing/autocorrect.h"
#include "model/document_style.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_project.h"

namespace pdf_import {

namespace {

std::size_t visible_chars(std::string_view s) {
    // Most text is ASCII alone: found and counted in loops without branches, which the compiler
    // turns into vector code.
    unsigned char high = 0;
    for (const char c : s) high |= static_cast<unsigned char>(c);
    if (high < 0x80) {
        std::size_t white = 0;
        for (const char c : s) {
            const auto byte = static_cast<unsigned char>(c);
            white += static_cast<std::size_t>((byte == ' ') | (static_cast<unsigned char>(byte - 0x09) <= 0x0D - 0x09));
        }
        return s.size() - white;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {  // most text: no decoding
            n += byte != ' ' && (byte < 0x09 || byte > 0x0D);
            ++i;
            continue;
        }
        const utf8::Decoded d = utf8::decode(s, i);
        if (!autocorrect::is_white_space(d.cp)) ++n;
        i += std::max<std::size_t>(d.len, 1);
    }
    return n;
}

// The key with the largest sum, the largest key on a tie.
std::int64_t heaviest(const std::map<std::int64_t, std::size_t>& sums) {
    std::int64_t best = 0;
    std::size_t best_sum = 0;
    for (const auto& [k, sum] : sums)
        if (sum >= best_sum) {
            best = k;
            best_sum = sum;
        }
    return best;
}

// `read(p)` for every page index, pages side by side on the import's workers.
template <class Read>
void each_page(std::size_t count, const Read& read) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count), [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t p = r.begin(); p != r.end(); ++p) read(p);
    });
}

document::FontBlob embedded_blob(const document::Document& page, const std::optional<std::uint32_t>& slot) {
    if (!slot || *slot >= page.embedded_fonts.size()) return nullptr;
    return page.embedded_fonts[*slot];
}

}  // namespace

std::string_view trim_white(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        const utf8::Decoded d = utf8::decode(s, start);
        if (!autocorrect::is_white_space(d.cp)) break;
        start += std::max<std::size_t>(d.len, 1);
    }
    std::size_t end = start, keep = start;
    while (end < s.size()) {
        const utf8::Decoded d = utf8::decode(s, end);
        end += std::max<std::size_t>(d.len, 1);
        if (!autocorrect::is_white_space(d.cp)) keep = end;
    }
    return s.substr(start, keep - start);
}

// ---- Heading styles ---------------------------------------------------------------------------

namespace headings {

std::int64_t bucket(double size) { return numeric::saturating_round<std::int64_t>(2 * size); }

std::optional<std::pair<double, std::size_t>> dom_size(std::span<const richtext::TextRun> runs) {
    if (runs.size() == 1) {  // most paragraphs: nothing to weigh
        const std::size_t n = visible_chars(runs[0].text);
        if (n == 0) return std::nullopt;
        return std::pair{static_cast<double>(bucket(runs[0].size)) / 2, n};
    }
    // A paragraph has few sizes: a short list, searched in place, serves better than a map.
    std::vector<std::pair<std::int64_t, std::size_t>> sums;
    std::size_t total = 0;
    for (const richtext::TextRun& r : runs) {
        const std::size_t n = visible_chars(r.text);
        if (n == 0) continue;
        const std::int64_t b = bucket(r.size);
        const auto it = std::ranges::find(sums, b, &std::pair<std::int64_t, std::size_t>::first);
        if (it == sums.end()) sums.emplace_back(b, n);
        else it->second += n;
        total += n;
    }
    if (sums.empty()) return std::nullopt;
    auto best = sums.front();
    for (const auto& e : sums)
        if (e.second > best.second || (e.second == best.second && e.first > best.first)) best = e;
    return std::pair{static_cast<double>(best.first) / 2, total};
}

}  // namespace headings

void classify_headings(std::vector<document::Document>& pages) {
    static constexpr std::array<std::string_view, 4> kNames{"Title", "Heading 1", "Heading 2", "Heading 3"};
    struct Para {
        std::size_t page, object, index;
        double size;
        std::size_t visible;
    };
    // Reading every paragraph's text is most of the pass: pages are read side by side, then
    // taken in page order.
    std::vector<std::vector<Para>> per_page(pages.size());
    each_page(pages.size(), [&](std::size_t p) {
        for (std::size_t o = 0; o < pages[p].objects.size(); ++o) {
            const auto* frame = pages[p].objects[o].get_if<document::ParagraphText>();
            if (!frame) continue;
            for (std::size_t k = 0; k < frame->content.paragraphs.size(); ++k)
                if (const auto d = headings::dom_size(frame->content.paragraphs[k].runs))
                    per_page[p].push_back({p, o, k, d->first, d->second});
        }
    });
    std::vector<Para> paras;
    std::map<std::int64_t, std::size_t> body_sums;
    for (std::vector<Para>& page_paras : per_page)
        for (const Para& para : page_paras) {
            body_sums[headings::bucket(para.size)] += para.visible;
            paras.push_back(para);
        }
    if (body_sums.empty()) return;
    const double body = static_cast<double>(heaviest(body_sums)) / 2;

    // Clearly larger than the body, and short. At exactly 1.15 times the body (11.5 over 10) a
    // line reads as body text set a little large, not as a heading.
    std::vector<const Para*> candidates;
    std::map<std::int64_t, std::size_t, std::greater<>> per_bucket;
    for (const Para& para : paras)
        if (para.size > 1.15 * body && para.size > body + 1 && para.visible <= 120) {
            candidates.push_back(&para);
            ++per_bucket[headings::bucket(para.size)];
        }
    if (candidates.empty()) return;

    std::map<std::int64_t, std::string_view> names;
    std::size_t next = per_bucket.begin()->second == 1 ? 0 : 1;
    for (const auto& [b, count] : per_bucket) {
        if (next >= kNames.size()) break;
        names.emplace(b, kNames[next++]);
    }

    struct Sample {
        richtext::TextRun run;
        document::FontBlob blob;  // the program its `embedded` slot names on its page
    };
    std::map<std::string_view, Sample> samples;  // alphabetical
    for (const Para* c : candidates) {
        const auto it = names.find(headings::bucket(c->size));
        if (it == names.end()) continue;
        document::Document& page = pages[c->page];
        auto& frame = *page.objects[c->object].get_if<document::ParagraphText>();
        richtext::Paragraph& para = frame.content.paragraphs[c->index];
        para.style_name = std::string(it->second);
        if (samples.contains(it->second)) continue;
        for (const richtext::TextRun& r : para.runs)
            if (!trim_white(r.text).empty()) {
                samples.emplace(it->second, Sample{r, embedded_blob(page, r.embedded)});
                break;
            }
    }

    for (document::Document& page : pages)
        for (const auto& [name, sample] : samples) {
            const auto style = std::ranges::find(page.named_styles, name, &richtext::NamedStyle::name);
            if (style == page.named_styles.end()) continue;
            richtext::TextRun& run = style->run;
            run.font = sample.run.font;
            // A slot of the sample's page means nothing on another page: the style takes the slot
            // holding the same program there, else the library face alone.
            run.embedded = find_font(page, sample.blob);
            run.size = sample.run.size;
            run.color = sample.run.color;
            run.bold = sample.run.bold;
            run.italic = sample.run.italic;
        }
}

// ---- Running headers and footers ----------------------------------------------------------------

namespace furniture {

std::optional<NumberSplit> number_of(std::string_view text) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t first = static_cast<std::size_t>(std::ranges::find_if(text, is_digit) - text.begin());
    if (first == text.size()) return std::nullopt;
    std::size_t end = first;
    while (end < text.size() && is_digit(text[end])) ++end;
    const std::string_view suffix = text.substr(end);
    if (std::ranges::any_of(suffix, is_digit)) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t i = first; i < end; ++i) {
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return NumberSplit{std::string(text.substr(0, first)), value, std::string(suffix)};
}

}  // namespace furniture

namespace {

struct Candidate {
    std::string text;
    std::size_t page = 0, object = 0;
    double x = 0, y = 0;
};

// The text an object may repeat as furniture: point text, or a frame that is no body frame, set
// upright at its size, placed in one of the bands of its page (`h` high), one short paragraph.
// The text is read last, for the few objects that pass the rest.
std::optional<Candidate> candidate_of(const document::Object& o, double h) {
    const geom::Affine* xform = nullptr;
    const richtext::RichText* content = nullptr;
    if (const auto* t = o.get_if<document::TextObject>()) {
        xform = &t->xform;
        content = &t->content;
    } else if (const auto* f = o.get_if<document::ParagraphText>(); f && !f->frame.kind.is_page()) {
        xform = &f->xform;
        content = &f->content;
    } else {
        return std::nullopt;
    }
    if (!(std::abs(xform->a - 1) <= 0.01) || !(std::abs(xform->b) <= 0.01)) return std::nullopt;
    const double band = 0.18 * h;
    if (!(xform->f <= band || xform->f >= h - band)) return std::nullopt;
    const std::string plain = content->plain_text();
    const std::string_view text = trim_white(plain);
    if (text.empty() || utf8::len(text) > 80 || text.find('\n') != std::string_view::npos) return std::nullopt;
    return Candidate{std::string(text), 0, 0, xform->e, xform->f};
}

// Groups of candidates at one place (within 4 points both ways of a group's first member), at
// most one member per page. Candidates come in page order, so a group's last member tells whether
// it has one on the candidate's page. A grid of 4-point cells keeps the search to the nine cells
// around the candidate.
class Grouper {
public:
    explicit Grouper(const std::vector<Candidate>& all) : all_(all) {}

    void add(std::size_t c) {
        const Candidate& cand = all_[c];
        const Cell cell{cell_of(cand.x), cell_of(cand.y)};
        std::optional<std::size_t> best;
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto it = cells_.find(Cell{cell.first + dx, cell.second + dy});
                if (it == cells_.end()) continue;
                for (std::size_t g : it->second) {
                    if (best && g > *best) break;  // each cell lists its groups in creation order
                    const Candidate& head = all_[groups[g].front()];
                    if (all_[groups[g].back()].page == cand.page) continue;
                    if (std::abs(head.x - cand.x) <= 4 && std::abs(head.y - cand.y) <= 4) best = g;
                }
            }
        if (best) {
            groups[*best].push_back(c);
            return;
        }
        groups.push_back({c});
        cells_[cell].push_back(groups.size() - 1);
    }

    std::vector<std::vector<std::size_t>> groups;

private:
    using Cell = std::pair<std::int64_t, std::int64_t>;
    // Far-off (even infinite) positions share the outermost cells, whose neighbours can still be
    // counted.
    static std::int64_t cell_of(double v) {
        constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 2;
        return std::clamp(numeric::saturating_floor<std::int64_t>(v / 4), -far, far);
    }
    struct CellHash {
        std::size_t operator()(const Cell& c) const noexcept {
            return std::hash<std::int64_t>{}(c.first * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(c.second));
        }
    };
    const std::vector<Candidate>& all_;
    std::unordered_map<Cell, std::vector<std::size_t>, CellHash> cells_;
};

}  // namespace

std::vector<std::pair<std::string, document::Master>> extract_furniture_masters(
    std::vector<document::Document>& pages, const page::PageLayout& layout) {
    if (pages.empty()) return {};

    // Each page's bands from its own height: a small cover would otherwise reach the bottom band
    // of every larger page up into its body.
    std::vector<std::vector<Candidate>> per_page(pages.size());
    each_page(pages.size(), [&](std::size_t p) {
        const double h = pages[p].page_dims(layout).second;
        for (std::size_t o = 0; o < pages[p].objects.size(); ++o) {
            auto c = candidate_of(pages[p].objects[o], h);
            if (!c) continue;
            c->page = p;
            c->object = o;
            per_page[p].push_back(std::move(*c));
        }
    });
    std::vector<Candidate> candidates;
    for (std::vector<Candidate>& page_candidates : per_page)
        for (Candidate& c : page_candidates) candidates.push_back(std::move(c));
    Grouper grouper(candidates);
    for (std::size_t c = 0; c < candidates.size(); ++c) grouper.add(c);

    const std::size_t needed = std::max<std::size_t>(2, (3 * pages.size() + 4) / 5);
    document::Master master;
    std::vector<std::pair<std::size_t, std::size_t>> removed;
    bool on_first_page = false;
    for (const std::vector<std::size_t>& group : grouper.groups) {
        if (group.size() < needed) continue;
        const Candidate& head = candidates[group.front()];
        std::optional<std::string> master_text;
        const bool all_equal =
            std::ranges::all_of(group, [&](std::size_t c) { return candidates[c].text == head.text; });
        if (!all_equal) {
            const auto first = furniture::number_of(head.text);
            if (!first) continue;
            // "{#}" draws the page's own number, index + 1, and a page number has no start of its
            // own: numbers that run at another offset stay on their pages rather than change.
            const bool numbered = std::ranges::all_of(group, [&](std::size_t c) {
                const auto s = furniture::number_of(candidates[c].text);
                return s && s->prefix == first->prefix && s->suffix == first->suffix &&
                       s->number - static_cast<std::int64_t>(candidates[c].page) == 1;
            });
            if (!numbered) continue;
            master_text = first->prefix + "{#}" + first->suffix;
        }

        // The member on the lowest page is the template. The master text stands for the whole
        // trimmed text: the first run with text takes it and the runs after it are emptied, so a
        // number in a run of its own is not drawn beside the field.
        const document::Document& source = pages[head.page];
        std::vector<document::Object> holder{source.objects[head.object]};
        bool replaced = !master_text;
        document::walk_richtext(holder, [&](std::vector<richtext::Paragraph>& paragraphs) {
            for (richtext::Paragraph& para : paragraphs)
                for (richtext::TextRun& run : para.runs) {
                    if (master_text && replaced) {
                        run.text.clear();
                    } else if (!replaced && !trim_white(run.text).empty()) {
                        run.text = *master_text;
                        replaced = true;
                    }
                    // The master draws its text in fonts of its own: each program a run uses is
                    // copied over once and the run pointed at it.
                    if (const document::FontBlob blob = embedded_blob(source, run.embedded))
                        run.embedded = register_font(master.page, blob);
                    else
                        run.embedded.reset();
                }
        });
        master.page.push_object(std::move(holder.front()));
        for (std::size_t c : group) {
            removed.emplace_back(candidates[c].page, candidates[c].object);
            on_first_page = on_first_page || candidates[c].page == 0;
        }
    }
    if (master.page.objects.empty()) return {};

    std::ranges::sort(removed, std::greater<>());
    for (const auto& [p, o] : removed) pages[p].objects.erase(pages[p].objects.begin() + static_cast<std::ptrdiff_t>(o));
    if (!on_first_page) master.first.emplace();
    // Only the first page names the master: a page that names one starts its range and shows
    // its first-page variant, so the pages after it follow the first instead.
    for (std::size_t p = 0; p < pages.size(); ++p)
        pages[p].master = p == 0 ? std::optional<std::string>(kImportedMaster) : std::nullopt;
    std::vector<std::pair<std::string, document::Master>> out;
    out.emplace_back(std::string(kImportedMaster), std::move(master));
    return out;
}

}  // namespace pdf_import
