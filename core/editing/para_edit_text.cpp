// Primitives on one rich text: cutting runs and paragraphs, inserting and removing text,
// copying and pasting ranges, and applying changes over a range.
#include <algorithm>
#include <iterator>

#include "editing/para_edit.h"
#include "editing/para_edit_detail.h"
#include "base/utf8.h"

namespace para_edit {

using richtext::run_ending_at;
using richtext::run_holding;

// Changes a rich text by cutting its run lists at character offsets and joining the parts again.
// Callers give positions in the whole text, where each paragraph break counts as one; these are
// located as a paragraph and an offset before the cut. Runs are moved out of the paragraph, split,
// and put back, after which tidying drops empty runs but leaves at least one to carry the
// formatting. Where a paragraph may end up empty, the run at the cut is copied beforehand as that
// template.
const TextRun& default_run() noexcept {
    static const TextRun run{};
    return run;
}

ParaPos locate(const RichText& rt, std::size_t pos) noexcept { return richtext::locate(rt, pos); }

namespace detail {

RunSplit split_runs_owned(std::vector<TextRun>&& runs, std::size_t offset) {
    RunSplit out;
    // Counts the characters still to pass before the cut. Runs "abc" and "defg" cut at 5 give
    // "abc", "de" and "fg"; an offset past the end puts everything in the first part.
    std::size_t r = offset;
    for (TextRun& run : runs) {
        const std::size_t len = run.char_len();
        if (len <= r) {  // also every empty run, wherever it stands
            r -= len;
            out.first.push_back(std::move(run));
        } else if (r > 0) {
            // The run's text is taken out so that only the fields are copied, not the text.
            std::string text = std::move(run.text);
            // Offsets count characters while the text is UTF-8, so the cut must be turned into a
            // byte position: 2 in "aéb" is byte 3.
            const std::size_t cut = utf8::byte_offset(text, r);
            TextRun head = run;
            head.text = text.substr(0, cut);
            run.text = text.substr(cut);
            out.first.push_back(std::move(head));
            out.second.push_back(std::move(run));
            r = 0;
        } else {
            out.second.push_back(std::move(run));
        }
    }
    return out;
}

std::optional<TextRun> run_ending_copy(Paragraph& para, std::size_t offset) {
    const auto rp = run_ending_at(para, offset);
    if (!rp) return std::nullopt;
    TextRun& run = para.runs[rp->run];
    std::string text = std::move(run.text);  // a template never needs the text
    TextRun t = run;
    run.text = std::move(text);
    // A string that was moved from may hold anything, so the copy is cleared explicitly.
    t.text.clear();
    return t;
}

bool joins_template(const TextRun& a, const TextRun& t) noexcept {
    return a.font == t.font && a.size == t.size && a.color == t.color && a.bold == t.bold &&
           a.italic == t.italic && a.underline == t.underline && a.strikethrough == t.strikethrough &&
           a.tracking == t.tracking && a.baseline_shift == t.baseline_shift && a.embedded == t.embedded &&
           a.comment == t.comment;
}

void insert_piece(Paragraph& para, std::size_t offset, std::string_view piece, const TextRun* tmpl) {
    // Returning here keeps an empty piece from cutting the runs or adding an empty one.
    if (piece.empty()) return;
    const auto rp = run_ending_at(para, offset);
    // Text joins the run before it when no template is given or the two match, so typing on does
    // not add a run per keystroke.
    if (rp && (!tmpl || joins_template(para.runs[rp->run], *tmpl))) {
        TextRun& run = para.runs[rp->run];
        run.text.insert(richtext::run_byte_offset(run, rp->offset), piece);
        return;
    }
    if (!tmpl) {
        TextRun run = default_run();
        run.text = std::string(piece);
        para.runs.push_back(std::move(run));
        return;
    }
    // With another template the paragraph is cut: a piece "X" at 2 in "abcd" gives "ab", "X",
    // "cd". At either end a part may be empty, which tidy clears up.
    auto [before, after] = split_runs_owned(std::move(para.runs), offset);
    TextRun run = *tmpl;
    run.text = std::string(piece);
    before.push_back(std::move(run));
    std::move(after.begin(), after.end(), std::back_inserter(before));
    para.runs = std::move(before);
    tidy(para);
}

}  // namespace detail

using detail::insert_piece;
using detail::run_ending_copy;
using detail::split_runs_owned;

std::pair<std::vector<TextRun>, std::vector<TextRun>> split_runs(std::span<const TextRun> runs,
                                                                 std::size_t offset) {
    // Works on a copy of the runs, so the source paragraph stays whole; copy_range depends on
    // that.
    auto s = split_runs_owned(std::vector<TextRun>(runs.begin(), runs.end()), offset);
    return {std::move(s.first), std::move(s.second)};
}

void tidy_styled(Paragraph& para, const TextRun* tmpl) {
    // A single run stays even when empty, since it holds the formatting of an empty paragraph.
    if (para.runs.size() > 1)
        std::erase_if(para.runs, [](const TextRun& r) { return r.text.empty(); });
    // Reached when the paragraph had no runs or several that were all empty. The template then
    // decides how text typed there will look.
    if (para.runs.empty()) {
        TextRun run = tmpl ? *tmpl : default_run();
        run.text.clear();
        para.runs.push_back(std::move(run));
    }
}

void tidy(Paragraph& para) { tidy_styled(para, nullptr); }

namespace {

Paragraph default_paragraph() { return Paragraph{}; }

// Cuts `para` at the offset: it keeps the text before, the returned paragraph (same style
// and style name) takes the rest; both are tidied with the run at the cut.
Paragraph cut_paragraph(Paragraph& para, std::size_t offset) {
    // Taken before the runs are moved out. A cut at the end leaves an empty new paragraph, which
    // gets its formatting from here.
    const std::optional<TextRun> tmpl = run_ending_copy(para, offset);
    const TextRun* t = tmpl ? &*tmpl : nullptr;
    auto [first, second] = split_runs_owned(std::move(para.runs), offset);
    para.runs = std::move(first);
    tidy_styled(para, t);
    Paragraph next{para.style, std::move(second), para.style_name};
    tidy_styled(next, t);
    return next;
}

}  // namespace

void split_at(RichText& rt, std::size_t pos) {
    if (rt.paragraphs.empty()) {
        rt.paragraphs.push_back(default_paragraph());
        tidy(rt.paragraphs.back());
        return;
    }
    const ParaPos at = richtext::locate(rt, pos);
    // The new paragraph is complete before the insert, which may move the paragraphs in memory and
    // end references to them.
    Paragraph next = cut_paragraph(rt.paragraphs[at.para], at.offset);
    rt.paragraphs.insert(rt.paragraphs.begin() + static_cast<std::ptrdiff_t>(at.para) + 1, std::move(next));
}

void remove_range(RichText& rt, std::size_t a, std::size_t b) {
    if (a >= b || rt.paragraphs.empty()) return;
    // Both places are located before anything is removed, as they refer to the text as it stands.
    detail::remove_located(rt, richtext::locate(rt, a), richtext::locate(rt, b));
}

void detail::remove_located(RichText& rt, ParaPos la, ParaPos lb) {
    Paragraph& pa = rt.paragraphs[la.para];
    // Copied first, so a paragraph that loses all its text still keeps the formatting at the cut.
    const std::optional<TextRun> tmpl = run_ending_copy(pa, la.offset);
    const TextRun* t = tmpl ? &*tmpl : nullptr;
    if (la.para == lb.para) {
        auto [before, rest] = split_runs_owned(std::move(pa.runs), la.offset);
        // The second cut counts from the first: removing 2 to 5 cuts the rest at 3. The min keeps
        // the unsigned difference from wrapping below zero.
        auto tail = split_runs_owned(std::move(rest), lb.offset - std::min(lb.offset, la.offset));
        std::move(tail.second.begin(), tail.second.end(), std::back_inserter(before));
        pa.runs = std::move(before);
        tidy_styled(pa, t);
        return;
    }
    // Across paragraphs the first one keeps its style and takes over what is left of the last.
    auto before = split_runs_owned(std::move(pa.runs), la.offset).first;
    auto after = split_runs_owned(std::move(rt.paragraphs[lb.para].runs), lb.offset).second;
    std::move(after.begin(), after.end(), std::back_inserter(before));
    pa.runs = std::move(before);
    tidy_styled(pa, t);
    // Erases the paragraphs after the first up to and including the last: for 1 and 3 these are 2
    // and 3. It comes at the end because the last paragraph's runs are read above.
    rt.paragraphs.erase(rt.paragraphs.begin() + static_cast<std::ptrdiff_t>(la.para) + 1,
                        rt.paragraphs.begin() + static_cast<std::ptrdiff_t>(lb.para) + 1);
}

namespace {

TextRun body_template_in(const Paragraph& para) {
    // Searches from the end for a run that is no note marker; a paragraph with nothing but markers
    // gives the default run.
    for (auto it = para.runs.rbegin(); it != para.runs.rend(); ++it) {
        if (it->note) continue;
        TextRun run = *it;
        run.text.clear();
        run.note.reset();
        // Body text sits on the baseline and counts toward the line height, whatever the run that
        // was found had set.
        run.baseline_shift = 0.0;
        run.no_line_height = false;
        return run;
    }
    return default_run();
}

}  // namespace

std::optional<TextRun> body_template_at(const RichText& rt, std::size_t pos) {
    if (rt.paragraphs.empty()) return std::nullopt;
    return body_template_in(rt.paragraphs[richtext::locate(rt, pos).para]);
}

std::optional<TextRun> body_after_marker(const RichText& rt, std::size_t pos) {
    if (rt.paragraphs.empty()) return std::nullopt;
    const ParaPos at = richtext::locate(rt, pos);
    const Paragraph& para = rt.paragraphs[at.para];
    const auto rp = run_ending_at(para, at.offset);
    // No result means that no marker ends at this place and the usual template applies.
    if (rp && para.runs[rp->run].note) return body_template_in(para);
    return std::nullopt;
}

namespace {

// The template typed text takes when the caller gives none: body formatting after a note
// marker; outside a comment just after a commented passage.
std::optional<TextRun> derived_template(const RichText& rt, ParaPos at) {
    const Paragraph& para = rt.paragraphs[at.para];
    const auto ending = run_ending_at(para, at.offset);
    if (!ending) return std::nullopt;
    const TextRun& before = para.runs[ending->run];
    if (before.note) return body_template_in(para);
    // At the start of a paragraph, or where no comment precedes, nothing special is needed and the
    // text may join the run it meets.
    if (at.offset == 0 || !before.comment) return std::nullopt;
    const auto holding = run_holding(para, at.offset);
    const bool inside = holding && holding->offset < para.runs[holding->run].char_len();
    // The same comment on both sides means the caret is within the passage, so typed text belongs
    // to it.
    if (inside && para.runs[holding->run].comment == before.comment) return std::nullopt;
    TextRun t = before;
    t.text.clear();
    // Without the comment this template no longer matches the run before, so insert_piece gives
    // the typed text a run of its own.
    t.comment.reset();
    return t;
}

}  // namespace

namespace detail {

Inserted insert_text(RichText& rt, std::size_t pos, std::string_view text, const TextRun* tmpl,
                     std::optional<ParaPos> known) {
    // Typed and pasted text comes from outside: a stray byte must not join the bytes around
    // it into a different character and shift every position after it.
    std::string repaired;
    if (!utf8::is_valid(text)) {
        repaired = utf8::repair(text);
        // The view now points into the repaired string, which is why that lives for the whole
        // function.
        text = repaired;
    }
    if (rt.paragraphs.empty()) {
        rt.paragraphs.push_back(default_paragraph());
        tidy(rt.paragraphs.back());
    }
    // One walk to the position serves the template, the insert and the caller's clamp.
    const richtext::Located loc = known ? richtext::Located{*known, true} : richtext::locate_checked(rt, pos);
    const ParaPos at = loc.at;
    std::optional<TextRun> derived;
    if (!tmpl) {
        derived = derived_template(rt, at);
        if (derived) tmpl = &*derived;
    }

    std::size_t nl = text.find('\n');
    const std::string_view first = text.substr(0, nl);
    Paragraph& para = rt.paragraphs[at.para];
    insert_piece(para, at.offset, first, tmpl);
    // Positions count characters, so the piece's byte size would be wrong here.
    const std::size_t first_len = utf8::len(first);
    std::size_t q = pos + first_len;
    if (nl == std::string_view::npos) return {q, loc.inside, {at.para, at.offset + first_len}};

    // The remaining pieces become new paragraphs, built on the detached tail of the cut
    // paragraph and inserted with one range insert: k line breaks cost one pass, not k
    // cuts of the whole text. Each step is exactly a cut followed by an insert at the
    // start of the new paragraph.
    Paragraph tail = cut_paragraph(para, at.offset + first_len);
    std::vector<Paragraph> made;
    made.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    std::size_t len = 0;
    while (nl != std::string_view::npos) {
        text.remove_prefix(nl + 1);
        nl = text.find('\n');
        const std::string_view piece = text.substr(0, nl);
        q += 1;
        // Inserting "a", "b" and "c" on three lines at position 2 moves the end to 3, then 5, then
        // 7, each break adding one.
        insert_piece(tail, 0, piece, tmpl);
        len = utf8::len(piece);
        q += len;
        if (nl != std::string_view::npos) {
            // Cuts behind the piece just inserted, so the old tail text moves along until it
            // stands after the last piece.
            Paragraph rest = cut_paragraph(tail, len);
            made.push_back(std::move(tail));
            tail = std::move(rest);
        }
    }
    made.push_back(std::move(tail));
    // The end lies after the last piece, in the last new paragraph and ahead of the old tail.
    const ParaPos end_at{at.para + made.size(), len};
    rt.paragraphs.insert(rt.paragraphs.begin() + static_cast<std::ptrdiff_t>(at.para) + 1,
                         std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return {q, loc.inside, end_at};
}

}  // namespace detail

std::size_t rt_insert(RichText& rt, std::size_t pos, std::string_view text, const TextRun* tmpl) {
    // The end is counted from pos as given, so a pos past the text gives an end past it too.
    return detail::insert_text(rt, pos, text, tmpl).end;
}

std::size_t click_type_pad(RichText& rt, std::size_t n, Align align, const TextRun& tmpl) {
    // At least one paragraph is appended, even for 0.
    n = std::max<std::size_t>(n, 1);
    std::size_t start = richtext::para_start(rt, rt.paragraphs.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0) start += 1;  // the previous appended paragraph is empty
        Paragraph p;
        p.runs.push_back(tmpl);
        p.runs.back().text.clear();
        // Only the last paragraph takes the alignment, as the returned position is its start;
        // those before it are just empty space.
        if (k + 1 == n) p.style.align = align;
        rt.paragraphs.push_back(std::move(p));
    }
    return start;
}

void align_caret_paragraph_if_empty(RichText& rt, std::size_t pos, Align align) {
    for (Paragraph& p : rt.paragraphs) {
        const std::size_t len = p.char_len();
        // The first paragraph that reaches the position decides, and one with text keeps its
        // alignment.
        if (pos <= len) {
            if (len == 0) p.style.align = align;
            return;
        }
        // Steps over the paragraph and its break: after "ab", position 3 becomes 0 in the next
        // one. A position past the end changes nothing.
        pos -= len + 1;
    }
}

RichText copy_range(const RichText& rt, std::size_t start, std::size_t end) {
    RichText out;
    if (start >= end || rt.paragraphs.empty()) return out;
    const ParaPos k = richtext::locate(rt, start);
    const ParaPos l = richtext::locate(rt, end);
    const Paragraph& pk = rt.paragraphs[k.para];
    if (k.para == l.para) {
        auto rest = split_runs(pk.runs, k.offset).second;
        // The rest begins at the start offset, so the end is cut relative to it.
        auto mid = split_runs_owned(std::move(rest), l.offset - std::min(l.offset, k.offset)).first;
        out.paragraphs.push_back(Paragraph{pk.style, std::move(mid), pk.style_name});
    } else {
        out.paragraphs.reserve(l.para - k.para + 1);
        out.paragraphs.push_back(Paragraph{pk.style, split_runs(pk.runs, k.offset).second, pk.style_name});
        for (std::size_t i = k.para + 1; i < l.para; ++i) out.paragraphs.push_back(rt.paragraphs[i]);
        const Paragraph& pl = rt.paragraphs[l.para];
        out.paragraphs.push_back(Paragraph{pl.style, split_runs(pl.runs, l.offset).first, pl.style_name});
    }
    // Parts cut at a paragraph's edge may have no runs left; tidying gives each at least one.
    for (Paragraph& p : out.paragraphs) tidy(p);
    return out;
}

std::size_t paste_at(RichText& rt, std::size_t pos, const RichText& src) {
    const std::size_t n = src.paragraphs.size();
    if (n == 0) return pos;
    if (rt.paragraphs.empty()) rt.paragraphs.push_back(default_paragraph());
    std::size_t chars = 0;
    for (const Paragraph& p : src.paragraphs) chars += p.char_len();

    const ParaPos at = richtext::locate(rt, pos);
    Paragraph& para = rt.paragraphs[at.para];
    // The target's runs are moved out before those of src are read, so src must not be the same
    // text.
    auto [before, after] = split_runs_owned(std::move(para.runs), at.offset);
    const auto& first = src.paragraphs.front().runs;
    // The first pasted paragraph brings only its runs; the target paragraph keeps its own style.
    before.insert(before.end(), first.begin(), first.end());
    if (n == 1) {
        std::move(after.begin(), after.end(), std::back_inserter(before));
        para.runs = std::move(before);
        tidy(para);
        return pos + chars;
    }
    para.runs = std::move(before);
    tidy(para);
    // The other paragraphs come with their styles, and the last of them takes the text that stood
    // after the caret.
    std::vector<Paragraph> made(src.paragraphs.begin() + 1, src.paragraphs.end());
    std::move(after.begin(), after.end(), std::back_inserter(made.back().runs));
    for (Paragraph& p : made) tidy(p);
    rt.paragraphs.insert(rt.paragraphs.begin() + static_cast<std::ptrdiff_t>(at.para) + 1,
                         std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    // Breaks count as well: pasting "ab" and "c" as two paragraphs at 4 ends at 4 + 1 + 3 = 8.
    return pos + (n - 1) + chars;
}

void change_runs(RichText& rt, std::size_t start, std::size_t end, RunChange change) {
    std::size_t p = 0;
    for (Paragraph& para : rt.paragraphs) {
        if (p > end) break;  // no later paragraph can hold a selected character
        const std::size_t n = para.char_len();
        // Turns the range into offsets within this paragraph. For lengths 5 and 4, which start at
        // 0 and 6, the range 3 to 8 gives 3 to 5 and then 0 to 2.
        const std::size_t a = std::max(start, p) - p;
        const std::size_t hi = std::min(end, p + n);
        const std::size_t b = hi > p ? hi - p : 0;
        // Paragraphs before the range, and those in which no character is selected, keep their
        // runs untouched.
        if (b > a) {
            auto [before, rest] = split_runs_owned(std::move(para.runs), a);
            auto [inside, after] = split_runs_owned(std::move(rest), b - a);
            for (TextRun& r : inside) change(r);
            std::move(inside.begin(), inside.end(), std::back_inserter(before));
            std::move(after.begin(), after.end(), std::back_inserter(before));
            para.runs = std::move(before);
            tidy(para);
        }
        p += n + 1;
    }
}

void change_paragraphs(RichText& rt, std::size_t start, std::size_t end, ParaChange change) {
    std::size_t p = 0;
    for (Paragraph& para : rt.paragraphs) {
        if (p > end) break;
        const std::size_t n = para.char_len();
        // Touching is enough, unlike in change_runs: a bare caret, an empty paragraph or a range
        // that ends at a paragraph's start all count.
        if (start <= p + n) change(para.style);
        p += n + 1;
    }
}

void apply_named_style_range(RichText& rt, std::size_t a, std::size_t b, const NamedStyle& style) {
    if (rt.paragraphs.empty()) return;
    const std::size_t from = richtext::locate(rt, a).para;
    // The max keeps the last paragraph from lying before the first, so at least one gets the
    // style.
    const std::size_t to = richtext::locate(rt, std::max(a, b)).para;
    for (std::size_t i = from; i <= to; ++i) {
        Paragraph& p = rt.paragraphs[i];
        p.style = style.paragraph;
        p.style_name = style.name;
        for (TextRun& r : p.runs) {
            TextRun next = style.run;
            // The style replaces the run as a whole, so text, note and comment must be carried
            // over or they would be lost.
            next.text = std::move(r.text);
            next.note = r.note;
            next.comment = r.comment;
            r = std::move(next);
        }
    }
}

bool comment_range(RichText& rt, std::size_t start, std::size_t end, std::uint32_t id) {
    bool marked = false;
    change_runs(rt, start, end, [&](TextRun& r) {
        r.comment = id;
        // Stays false when the range covers no characters, such as only the break between two
        // paragraphs.
        marked = marked || !r.text.empty();
    });
    return marked;
}

}  // namespace para_edit
