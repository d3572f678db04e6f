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

// `whole` turns false on a malformed sequence: counts of runs read apart then differ from the
// count of their joined text.
std::size_t visible_chars(std::string_view s, bool& whole) {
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
        whole = whole && d.valid;
        i += std::max<std::size_t>(d.len, 1);
    }
    return n;
}

// Sums by key. A text has few sizes: a short list, searched in place, serves better than a map.
using Sums = std::vector<std::pair<std::int64_t, std::size_t>>;

void add_to(Sums& sums, std::int64_t key, std::size_t n) {
    const auto it = std::ranges::find(sums, key, &Sums::value_type::first);
    if (it == sums.end()) sums.emplace_back(key, n);
    else it->second += n;
}

// The key with the largest sum, the largest key on a tie; 0 when there is none.
std::int64_t heaviest(const Sums& sums) {
    if (sums.empty()) return 0;
    auto best = sums.front();
    for (const auto& e : sums)
        if (e.second > best.second || (e.second == best.second && e.first > best.first)) best = e;
    return best.first;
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

namespace {

// A paragraph's dominant size bucket and visible characters (bucket 0 when it has none).
struct ParaCount {
    std::int64_t bucket = 0;
    std::size_t visible = 0;
};

ParaCount count_para(std::span<const richtext::TextRun> runs, bool& whole) {
    if (runs.size() == 1) {  // most paragraphs: nothing to weigh
        const std::size_t n = visible_chars(runs[0].text, whole);
        return n == 0 ? ParaCount{} : ParaCount{bucket(runs[0].size), n};
    }
    Sums sums;
    std::size_t total = 0;
    for (const richtext::TextRun& r : runs) {
        const std::size_t n = visible_chars(r.text, whole);
        if (n == 0) continue;
        add_to(sums, bucket(r.size), n);
        total += n;
    }
    if (sums.empty()) return {};
    return {heaviest(sums), total};
}

}  // namespace

std::optional<std::pair<double, std::size_t>> dom_size(std::span<const richtext::TextRun> runs) {
    bool whole = true;
    const ParaCount c = count_para(runs, whole);
    if (c.visible == 0) return std::nullopt;
    return std::pair{static_cast<double>(c.bucket) / 2, c.visible};
}

}  // namespace headings

// ---- Reading the pages' text ------------------------------------------------------------------

namespace {

// Whether an object stands where furniture does: upright at its size, in one of the bands of its
// page (`h` high).
bool in_band(const geom::Affine& xform, double h) {
    if (!(std::abs(xform.a - 1) <= 0.01) || !(std::abs(xform.b) <= 0.01)) return false;
    const double band = 0.18 * h;
    return xform.f <= band || xform.f >= h - band;
}

// Where an object stands when it is of a kind that may be furniture: point text, or a frame that
// is no body frame; nothing for other objects.
const geom::Affine* furniture_xform(const document::Object& o) {
    if (const auto* t = o.get_if<document::TextObject>()) return &t->xform;
    const auto* f = o.get_if<document::ParagraphText>();
    return f && !f->frame.kind.is_page() ? &f->xform : nullptr;
}

// The text an object may repeat as furniture: one short line of the trimmed text.
std::optional<std::string> furniture_text(const richtext::RichText& content) {
    const std::string plain = content.plain_text();
    const std::string_view text = trim_white(plain);
    if (text.empty() || utf8::len(text) > 80 || text.find('\n') != std::string_view::npos) return std::nullopt;
    return std::string(text);
}

// Paragraphs of text frames for the headings; point text and frames that are no body frames for
// the furniture, their text read only when they stand in a band.
PageText read_page_text(const document::Document& page, double h) {
    PageText out;
    for (std::size_t o = 0; o < page.objects.size(); ++o) {
        const richtext::RichText* content = nullptr;
        bool heading = false;
        if (const auto* t = page.objects[o].get_if<document::TextObject>()) {
            content = &t->content;
        } else if (const auto* f = page.objects[o].get_if<document::ParagraphText>()) {
            heading = true;
            content = &f->content;
        } else {
            continue;
        }
        const geom::Affine* const xform = furniture_xform(page.objects[o]);
        const bool placed = xform && in_band(*xform, h);
        if (!heading && !placed) continue;
        // One reading of the paragraphs serves both passes.
        std::size_t visible = 0, with_text = 0;
        bool whole = true;
        for (std::size_t k = 0; k < content->paragraphs.size(); ++k) {
            const headings::ParaCount c = headings::count_para(content->paragraphs[k].runs, whole);
            if (c.visible == 0) continue;
            if (heading) out.paras.push_back({o, k, static_cast<double>(c.bucket) / 2, c.visible});
            visible += c.visible;
            ++with_text;
        }
        if (!placed) continue;
        // When every run holds whole characters the counts are those of the joined text: a text
        // of no, too many or several lines is known without building it.
        if (whole && (visible == 0 || visible > 80 || with_text > 1)) continue;
        if (auto text = furniture_text(*content)) out.candidates.push_back({std::move(*text), o, xform->e, xform->f});
    }
    return out;
}

}  // namespace

std::vector<PageText> read_page_texts(const std::vector<document::Document>& pages, const page::PageLayout& layout) {
    std::vector<PageText> texts(pages.size());
    // Reading every paragraph's text is most of both passes: pages are read side by side. Each
    // page's bands come from its own height: a small cover would otherwise reach the bottom band
    // of every larger page up into its body.
    each_page(pages.size(), [&](std::size_t p) { texts[p] = read_page_text(pages[p], pages[p].page_dims(layout).second); });
    return texts;
}

// ---- Heading styles ---------------------------------------------------------------------------

void classify_headings(std::vector<document::Document>& pages) {
    classify_headings(pages, read_page_texts(pages, page::PageLayout{}));
}

void classify_headings(std::vector<document::Document>& pages, const std::vector<PageText>& texts) {
    static constexpr std::array<std::string_view, 4> kNames{"Title", "Heading 1", "Heading 2", "Heading 3"};
    Sums sums;
    for (const PageText& text : texts)
        for (const PageText::Para& para : text.paras) add_to(sums, headings::bucket(para.size), para.visible);
    if (sums.empty()) return;
    const double body = static_cast<double>(heaviest(sums)) / 2;

    // Clearly larger than the body, and short. At exactly 1.15 times the body (11.5 over 10) a
    // line reads as body text set a little large, not as a heading.
    std::vector<std::pair<std::size_t, const PageText::Para*>> candidates;  // with their pages
    std::map<std::int64_t, std::size_t, std::greater<>> per_bucket;
    for (std::size_t p = 0; p < texts.size(); ++p)
        for (const PageText::Para& para : texts[p].paras)
            if (para.size > 1.15 * body && para.size > body + 1 && para.visible <= 120) {
                candidates.emplace_back(p, &para);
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
    for (const auto& [p, c] : candidates) {
        const auto it = names.find(headings::bucket(c->size));
        if (it == names.end()) continue;
        // Texts read of other pages than these name nothing here.
        if (p >= pages.size() || c->object >= pages[p].objects.size()) continue;
        document::Document& page = pages[p];
        auto* frame = page.objects[c->object].get_if<document::ParagraphText>();
        if (!frame || c->index >= frame->content.paragraphs.size()) continue;
        richtext::Paragraph& para = frame->content.paragraphs[c->index];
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
    return extract_furniture_masters(pages, read_page_texts(pages, layout));
}

std::vector<std::pair<std::string, document::Master>> extract_furniture_masters(std::vector<document::Document>& pages,
                                                                                std::vector<PageText> texts) {
    if (pages.empty()) return {};

    std::vector<Candidate> candidates;
    for (std::size_t p = 0; p < texts.size() && p < pages.size(); ++p)
        for (PageText::Candidate& c : texts[p].candidates)
            // Texts read of other pages than these name nothing here.
            if (c.object < pages[p].objects.size() && furniture_xform(pages[p].objects[c.object]))
                candidates.push_back({std::move(c.text), p, c.object, c.x, c.y});
    Grouper grouper(candidates);
    for (std::size_t c = 0; c < candidates.size(); ++c) grouper.add(c);

    const std::size_t needed = std::max<std::size_t>(2, (3 * pages.size() + 4) / 5);
    document::Master master;
    std::vector<std::pair<std::size_t, std::size_t>> removed;
    std::vector<bool> on_first_page;  // of each master object: its group has a member on page 1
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
        bool first = false;
        for (std::size_t c : group) {
            removed.emplace_back(candidates[c].page, candidates[c].object);
            first = first || candidates[c].page == 0;
        }
        on_first_page.push_back(first);
    }
    if (master.page.objects.empty()) return {};

    std::ranges::sort(removed, std::greater<>());
    for (const auto& [p, o] : removed) pages[p].objects.erase(pages[p].objects.begin() + static_cast<std::ptrdiff_t>(o));
    // Page 1 shows the groups that were on it, each decided for itself: a table's header repeated
    // from page 2 on is not drawn over the first page's title.
    if (std::ranges::find(on_first_page, false) != on_first_page.end()) {
        document::Document first = master.page;
        first.objects.clear();
        for (std::size_t k = 0; k < master.page.objects.size(); ++k)
            if (on_first_page[k]) first.objects.push_back(master.page.objects[k]);
        master.first = std::move(first);
    }
    // Only the first page names the master: a page that names one starts its range and shows
    // its first-page variant, so the pages after it follow the first instead.
    for (std::size_t p = 0; p < pages.size(); ++p)
        pages[p].master = p == 0 ? std::optional<std::string>(kImportedMaster) : std::nullopt;
    std::vector<std::pair<std::string, document::Master>> out;
    out.emplace_back(std::string(kImportedMaster), std::move(master));
    return out;
}

}  // namespace pdf_import
