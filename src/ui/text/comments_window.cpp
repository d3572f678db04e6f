/*
 * Lists the comments attached to text and lets the user add, answer, resolve, delete and jump to
 * them. A comment lives in two places joined by its id: the mark on the text runs and the record
 * in `shell.comments`; the list shows ids that have both. On each frame `watch_comments` scans the
 * marks into scratch buffers and rebuilds anchors and excerpts when the scan differs from the
 * previous one, then filters by the resolved switch. The header is handled before that scan, while
 * deleting and jumping wait until the list has been drawn.
 */
#include "ui/text/comments_window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

#include "base/utf8.h"
#include "editing/para_edit.h"
#include "model/comments.h"
#include "ui/shell/input.h"
#include "ui/shell/memory.h"
#include "ui/shell/pass.h"
#include "ui/shell/slots.h"
#include "ui/shell/widgets.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace ui {

namespace {

constexpr std::size_t kExcerptChars = 40;
constexpr float kInnerMargin = 6;

// A missing lookup function and a value that is not valid UTF-8 both count as unset, so the caller
// moves on to its next choice.
std::optional<std::string> valid_env(const BylineSources& s, const char* name) {
    std::optional<std::string> v = s.env ? s.env(name) : std::nullopt;
    if (v && !utf8::is_valid(*v)) return std::nullopt;
    return v;
}

// Text of nothing but ASCII whitespace comes back empty, which the callers take as nothing to
// save. For "  ok \n" the first kept index is 2 and the last 3, so two characters are taken.
std::string trimmed(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const std::size_t a = s.find_first_not_of(kSpace);
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(kSpace) - a + 1));
}

}  // namespace

const BylineSources& system_byline_sources() {
    static const BylineSources sources{
        [](const char* name) -> std::optional<std::string> {
            const char* v = std::getenv(name);
            if (!v) return std::nullopt;
            return std::string(v);
        },
        [] {
            using namespace std::chrono;
            return std::int64_t(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
        }};
    return sources;
}

// Negative times are held to 0, so the division and remainder below stay non-negative. For 90061
// seconds, `days` is 1 and `in_day` 3661, which gives 1970-01-02T01:01:01Z.
std::string utc_stamp(std::int64_t seconds) {
    using namespace std::chrono;
    seconds = std::max<std::int64_t>(seconds, 0);
    const std::int64_t days = seconds / 86400, in_day = seconds % 86400;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()), unsigned(ymd.month()),
                       unsigned(ymd.day()), in_day / 3600, in_day / 60 % 60, in_day % 60);
}

// The second variable is read only when the first gives nothing. Without a clock the stamp is that
// of second 0.
std::pair<std::string, std::string> comment_byline(const BylineSources& sources) {
    std::string author = valid_env(sources, "USER").or_else([&] { return valid_env(sources, "USERNAME"); })
                             .value_or("User");
    return {std::move(author), utc_stamp(sources.now ? sources.now() : 0)};
}

std::string comment_short_date(std::string_view date) {
    std::string out(date);
    std::replace(out.begin(), out.end(), 'T', ' ');
    // Sixteen bytes keep the date, the space and hours and minutes: "1970-01-02T01:01:01Z" becomes
    // "1970-01-02 01:01". A shorter string is kept whole.
    if (out.size() > 16) out.resize(16);
    return out;
}

std::string comment_excerpt(std::span<const document::Document* const> docs, const CommentAnchor& anchor) {
    // An anchor may be older than the documents, so both indices are checked; a stale one, an
    // object without top-level text or an empty range gives an empty excerpt.
    if (anchor.page >= docs.size() || anchor.object >= docs[anchor.page]->objects.size()) return {};
    const richtext::RichText* rt = top_level_text(docs[anchor.page]->objects[anchor.object]);
    if (!rt || anchor.end <= anchor.start) return {};
    // Positions count characters, not bytes. A range from 100 to 160 is cut to 40 characters, 100
    // up to 140.
    const std::size_t n = std::min(anchor.end - anchor.start, kExcerptChars);
    return std::string(utf8::substr(rt->plain_text(), anchor.start, anchor.start + n));
}

std::map<std::uint32_t, CommentAnchor> comment_anchors(std::span<const document::Document* const> docs) {
    std::map<std::uint32_t, CommentAnchor> out;
    for (std::size_t p = 0; p < docs.size(); ++p)
        for (std::size_t i = 0; i < docs[p]->objects.size(); ++i)
            if (const richtext::RichText* rt = top_level_text(docs[p]->objects[i]))
                for (const comments::Range& r : comments::ranges(*rt))
                    out.try_emplace(r.id, CommentAnchor{p, i, r.start, r.end});
    return out;
}

// An id needs both a mark in some text and a record. The set folds repeated marks of one id, and
// the result follows the order of `shell.comments`.
std::vector<std::uint32_t> live_comments(std::span<const document::Document* const> docs, const Shell& shell) {
    std::set<std::uint32_t> ids;
    for (const document::Document* d : docs) comments::live_ids(d->objects, ids);
    std::vector<std::uint32_t> out;
    for (const auto& [id, c] : shell.comments)
        if (ids.contains(id)) out.push_back(id);
    return out;
}

namespace {

void shown_into(const std::vector<std::uint32_t>& live, const Shell& shell, std::vector<std::uint32_t>& out) {
    // Clearing instead of building a new vector lets the per-frame caller reuse its storage.
    out.clear();
    // `comments_switch` set means resolved threads are hidden.
    for (std::uint32_t id : live)
        if (const auto it = shell.comments.find(id);
            !shell.comments_switch || (it != shell.comments.end() && !it->second.resolved))
            out.push_back(id);
}

// The marks of one text into the watch's scratch; for a top-level text also its characters from
// the first marked run to the last, which is all an excerpt reads.
void read_marks(const richtext::RichText& rt, std::size_t page, std::size_t object, bool top, CommentMarks& w) {
    // The character buffer is shared by all the texts of a scan, so `from` marks where this one
    // begins. `kept` follows the end of the last marked run: with runs ab, [cd], ef, [gh], ij and
    // the bracketed ones marked, cdefghij is collected and then cut to cdefgh. With no mark it
    // shrinks back to `from`.
    const std::size_t from = w.scratch_chars.size();
    std::size_t kept = from, at = 0;
    bool marked = false;
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        if (i > 0) {
            // A paragraph break counts as one character in the positions.
            ++at;
            if (top && marked) w.scratch_chars.push_back('\n');
        }
        for (const richtext::TextRun& run : rt.paragraphs[i].runs) {
            const std::size_t n = run.char_len();
            if (run.comment) {
                w.scratch.push_back({page, object, i, at, n, *run.comment, top});
                marked = true;
            }
            if (top && marked) {
                w.scratch_chars += run.text;
                if (run.comment) kept = w.scratch_chars.size();
            }
            at += n;
        }
    }
    w.scratch_chars.resize(kept);
}

// Every text of the objects, cells and groups at any depth included, as comments::live_ids reads them.
void read_object_marks(std::span<const document::Object> objects, std::size_t page,
                       std::optional<std::size_t> top_object, CommentMarks& w) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const document::Object& obj = objects[i];
        // Inside a group the index stays that of the outermost object, because `top_object` is
        // passed down through the recursion. Its being set also makes `top` false for everything
        // nested.
        const std::size_t object = top_object.value_or(i);
        const bool top = !top_object;
        if (const auto* t = obj.get_if<document::TextObject>()) {
            read_marks(t->content, page, object, top, w);
        } else if (const auto* f = obj.get_if<document::ParagraphText>()) {
            read_marks(f->content, page, object, top, w);
        } else if (const auto* tb = obj.get_if<document::TableObject>()) {
            for (const auto& row : tb->cells)
                for (const document::TableCell& c : row) read_marks(c.content, page, object, false, w);
        } else if (const auto* g = obj.get_if<document::Group>()) {
            read_object_marks(g->children, page, object, w);
        }
    }
}

}  // namespace

const std::vector<std::uint32_t>& watch_comments(std::span<const Page> pages, std::size_t current,
                                                 const Shell& shell, CommentMarks& w) {
    w.docs.clear();
    for (const Page& p : pages) w.docs.push_back(&p.doc);
    // During master editing the slot at `current` holds the page being edited as master, so the
    // parked page stands in for it; otherwise that page's comments would drop out of the list.
    if (shell.master_edit && shell.parked_page && current < w.docs.size()) w.docs[current] = &shell.parked_page->doc;
    w.scratch.clear();
    w.scratch_chars.clear();
    for (std::size_t p = 0; p < w.docs.size(); ++p) read_object_marks(w.docs[p]->objects, p, std::nullopt, w);
    // Both comparisons are needed. Replacing a marked "cat" by "dog" leaves every position and
    // length alike, and only the characters show that the excerpt is out of date.
    if (!w.valid || w.scratch != w.marks || w.scratch_chars != w.chars) {
        // Swapping keeps the storage of both buffers for the next scan.
        w.marks.swap(w.scratch);
        w.chars.swap(w.scratch_chars);
        w.marked.clear();
        for (const CommentMarks::Mark& m : w.marks) w.marked.push_back(m.id);
        // One comment can mark several runs, so ids repeat; `unique` removes neighbours only and
        // needs the sort first.
        std::sort(w.marked.begin(), w.marked.end());
        w.marked.erase(std::unique(w.marked.begin(), w.marked.end()), w.marked.end());
        const std::map<std::uint32_t, CommentAnchor> anchors = comment_anchors(w.docs);
        std::map<std::uint32_t, CommentMarks::Listed> listed;
        for (std::uint32_t id : w.marked) {
            CommentMarks::Listed& l = listed[id];
            if (const auto a = anchors.find(id); a != anchors.end()) {
                l.anchor = a->second;
                l.excerpt = comment_excerpt(w.docs, a->second);
            }
            // The height drawn last is only a guess at the entry's place until it is drawn again.
            if (const auto was = w.listed.find(id); was != w.listed.end()) l.height = was->second.height;
        }
        w.listed = std::move(listed);
        w.valid = true;
        ++w.rebuilds;
    }
    // Recomputed on every call, as records can be deleted or resolved while the marks stay the
    // same. The returned reference is to `w.shown`, which the next call overwrites.
    w.live.clear();
    for (std::uint32_t id : w.marked)
        if (shell.comments.contains(id)) w.live.push_back(id);
    shown_into(w.live, shell, w.shown);
    return w.shown;
}

std::vector<std::uint32_t> shown_comments(const std::vector<std::uint32_t>& live, const Shell& shell) {
    std::vector<std::uint32_t> out;
    shown_into(live, shell, out);
    return out;
}

// The same `next_comment_id` goes on the text and on the record, which is what joins them. It
// advances only after both are made. Without a usable selection the draft is kept, the id stays
// free and the hint is shown.
void add_comment(Page& page, Shell& shell, const BylineSources& sources) {
    std::string text = trimmed(shell.comment_draft);
    if (text.empty()) return;
    (void)page.history.checkpoint(page.doc, false);
    if (!para_edit::comment_selection(page.doc, shell.next_comment_id)) {
        shell.comments_hint = true;
        return;
    }
    auto [author, date] = comment_byline(sources);
    shell.comments[shell.next_comment_id] =
        comments::Comment{std::move(author), std::move(date), std::move(text), {}, false};
    ++shell.next_comment_id;
    shell.comment_draft.clear();
    shell.comments_hint = false;
    shell.unsaved = true;
}

void finish_reply(Shell& shell, const BylineSources& sources) {
    if (!shell.comment_edit) return;
    // The pending reply is taken out first, so the reply field closes whatever happens next,
    // including with an empty draft or a comment that is gone.
    const auto [id, draft] = *std::exchange(shell.comment_edit, std::nullopt);
    std::string text = trimmed(draft);
    if (text.empty()) return;
    // The id is held in 64 bits, so it is checked before narrowing; otherwise 4294967301 would
    // turn into 5 and the reply would land on another comment.
    if (id > UINT32_MAX) return;
    const auto it = shell.comments.find(std::uint32_t(id));
    if (it == shell.comments.end()) return;
    auto [author, date] = comment_byline(sources);
    it->second.replies.push_back({std::move(author), std::move(date), std::move(text)});
    shell.unsaved = true;
}

// ---- The window -----------------------------------------------------------------------------

namespace {

// Clicks are noted here while the entries are drawn and carried out afterwards, because deleting
// inside the loop would change the data it is drawing from.
struct CommentRequests {
    std::optional<std::uint32_t> remove;
    std::optional<std::uint32_t> go;
};

bool enter_pressed(const FrameKeys& keys) { return keys.pressed(kKeyEnter) || keys.pressed(kKeyPadEnter); }

// Enter ends the text field drawn last. The toolkit lets go of the field itself only when it saw
// the key down in one of its frames, and a press and release quicker than a frame never is: the
// pass's own key list says it, and the field is let go here, so that its next showing reads the
// cleared text and not the toolkit's copy of what was typed.
bool entered(const FrameKeys& keys) {
    if (!enter_pressed(keys)) return false;
    if (ImGui::IsItemActive()) {
        ImGui::ClearActiveID();
        return true;
    }
    // Covers the case where the toolkit saw the key itself and has already let go of the field.
    return ImGui::IsItemDeactivated();
}

void header(Pass& pass) {
    Shell& shell = pass.shell;
    ImGui::SetNextItemWidth(210);
    ImGui::InputTextWithHint("##comment_draft", "Comment on selection\u2026", &shell.comment_draft);
    // Has to follow the field directly, since it asks the toolkit about the last item drawn.
    bool add = entered(pass.memory.keys);
    ImGui::SameLine();
    if (ImGui::Button("+")) add = true;
    hover_text("Comment the selected text");
    ImGui::SameLine();
    bool show_resolved = !shell.comments_switch;
    if (ImGui::Checkbox("Resolved", &show_resolved)) shell.comments_switch = !show_resolved;
    hover_text("Show resolved comments");
    if (add) add_comment(pass.pages[pass.current], shell);
    if (shell.comments_hint) ImGui::TextColored(ImVec4(200 / 255.f, 60 / 255.f, 60 / 255.f, 1), "Select some text first");
}

// comment_short_date drawn faint, through a buffer on the stack: a frame allocates nothing.
void short_date(std::string_view date) {
    // Room for 16 characters and a terminator; the zero fill ends the string at whatever length
    // was copied.
    char shown[17] = {};
    const std::size_t n = std::min<std::size_t>(date.size(), 16);
    std::replace_copy(date.begin(), date.begin() + std::ptrdiff_t(n), shown, 'T', ' ');
    ImGui::TextDisabled("%s", shown);
}

// The buttons at the row's right end, the first given rightmost.
bool right_button(const char* label, float& right) {
    // `right` is carried from one call to the next. With 300 on entry, a width of 30 and spacing
    // of 8, the button starts at 270 and the next one ends at 262.
    const float w = button_width(label);
    right -= w;
    ImGui::SameLine(right);
    right -= ImGui::GetStyle().ItemSpacing.x;
    return ImGui::Button(label);
}

// `id` must have a record, since `at` throws otherwise; the ids in the shown list do. A null
// `listed` just means no page number and no excerpt.
void entry(Pass& pass, const CommentMarks::Listed* listed, std::uint32_t id, CommentRequests& req) {
    Shell& shell = pass.shell;
    comments::Comment& c = shell.comments.at(id);
    const std::optional<CommentAnchor> anchor = listed ? listed->anchor : std::nullopt;
    const std::string_view excerpt = listed ? std::string_view(listed->excerpt) : std::string_view();

    ImGui::PushID(int(id));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The border needs the entry's height, known only after its contents are drawn. Contents
    // therefore go to channel 1 and the border later to channel 0, which the merge puts
    // underneath.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float frame_right = top.x + ImGui::GetContentRegionAvail().x;
    // Window-local, as SameLine takes it.
    const float right_edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - kInnerMargin;
    ImGui::Indent(kInnerMargin);
    // The toolkit adds its item spacing after the spacer, so that is subtracted: with spacing 4, a
    // height of 2 gives the margin of 6.
    ImGui::Dummy({0, kInnerMargin - ImGui::GetStyle().ItemSpacing.y});
    ImGui::BeginGroup();

    bold_text(c.author.c_str());
    ImGui::SameLine();
    short_date(c.date);
    if (anchor) {
        ImGui::SameLine();
        ImGui::TextDisabled("p. %zu", anchor->page + 1);
    }
    float right = right_edge;
    if (right_button("Del", right)) req.remove = id;
    hover_text("Delete comment");
    if (right_button(c.resolved ? "[x]" : "[ ]", right)) {
        // The change takes effect at once for the tooltip and style below, but the list was
        // already filtered, so a newly hidden entry stays until the next frame.
        c.resolved = !c.resolved;
        shell.unsaved = true;
    }
    hover_text(c.resolved ? "Reopen" : "Resolve");

    if (!excerpt.empty()) ImGui::TextDisabled("\u201C%.*s\u201D", int(excerpt.size()), excerpt.data());
    // The matching pop tests the same flag, so `resolved` must not change between the two or the
    // style stack goes out of balance.
    if (c.resolved) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (ImGui::Selectable(c.text.c_str(), false)) req.go = id;
    if (c.resolved) {
        ImGui::PopStyleColor();
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        // The strike-through spans the text's width, but no further than the item it crosses.
        const float y = (a.y + b.y) / 2, w = std::min(ImGui::CalcTextSize(c.text.c_str()).x, b.x - a.x);
        draw->AddLine({a.x, y}, {a.x + w, y}, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    }

    ImGui::PushID("replies");
    ImGui::Indent();
    for (const comments::Reply& r : c.replies) {
        bold_text(r.author.c_str());
        ImGui::SameLine();
        short_date(r.date);
        ImGui::TextWrapped("%s", r.text.c_str());
    }
    ImGui::Unindent();
    ImGui::PopID();

    // There is one draft for the whole window, held with its comment's id; pressing Reply on
    // another entry replaces it. Finishing a reply appends to `c.replies`, so it must stay outside
    // the loop over them above.
    if (shell.comment_edit && shell.comment_edit->first == id) {
        ImGui::SetNextItemWidth(220);
        ImGui::InputTextWithHint("##reply", "Reply\u2026", &shell.comment_edit->second);
        if (entered(pass.memory.keys)) finish_reply(shell);
    } else if (ImGui::SmallButton("Reply")) {
        shell.comment_edit = std::pair{std::uint64_t(id), std::string()};
    }

    ImGui::EndGroup();
    ImGui::Dummy({0, kInnerMargin - ImGui::GetStyle().ItemSpacing.y});
    ImGui::Unindent(kInnerMargin);
    // The last item is still the spacer, as unindenting draws none, so this is the entry's lower
    // edge with its margin.
    const ImVec2 bottom = ImGui::GetItemRectMax();
    draw->ChannelsSetCurrent(0);
    draw->AddRect(top, {frame_right, bottom.y}, ImGui::GetColorU32(ImGuiCol_Border), ImGui::GetStyle().FrameRounding);
    draw->ChannelsMerge();
    ImGui::PopID();
}

}  // namespace

void comments_window(Pass& pass) {
    Shell& shell = pass.shell;
    header(pass);
    ImGui::Separator();
    CommentMarks& w = pass.caches.comments;
    const std::vector<std::uint32_t>& shown = watch_comments(pass.pages, pass.current, shell, w);
    CommentRequests req;
    // An empty list has two causes: no live comment at all, or live ones that are all resolved and
    // hidden.
    if (shown.empty()) ImGui::TextDisabled("%s", w.live.empty() ? "No comments yet" : "None unresolved");
    if (!shown.empty()) {
        // The list takes what the window has left, so a taller window shows more of it.
        ImGui::BeginChild("##comment_list", ImVec2(0, 0));
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        // Entries out of sight take the height they had when last drawn, and only their place.
        float skipped = 0;
        for (std::uint32_t id : shown) {
            const auto found = w.listed.find(id);
            CommentMarks::Listed* listed = found == w.listed.end() ? nullptr : &found->second;
            // A height of 0 means the entry was not drawn yet, so it is drawn once to be measured.
            if (listed && listed->height > 0) {
                const ImVec2 at = ImGui::GetCursorScreenPos();
                // The cursor stands still while entries are skipped, so the height gathered so far
                // is added to find this one's place.
                if (!ImGui::IsRectVisible({at.x, at.y + skipped}, {at.x + 1, at.y + skipped + listed->height})) {
                    skipped += listed->height;
                    continue;
                }
            }
            // One spacer replaces the whole skipped run. The stored heights include the spacing
            // after each entry, and the toolkit adds one after the spacer: for heights 80 and 100
            // with spacing 4 it is 176 high and moves the cursor by 180.
            if (skipped > 0) ImGui::Dummy({0, std::exchange(skipped, 0.0f) - spacing});
            const float top = ImGui::GetCursorPosY();
            entry(pass, listed, id, req);
            if (listed) listed->height = ImGui::GetCursorPosY() - top;
        }
        // Entries skipped at the end still need their height, or the scroll range would shrink as
        // they went out of sight.
        if (skipped > 0) ImGui::Dummy({0, skipped - spacing});
        ImGui::EndChild();
    }
    if (req.remove) delete_comment(pass.pages, pass.current, shell, *req.remove);
    if (req.go) (void)go_to_comment(pass.pages, pass.current, shell, *req.go);
}

}  // namespace ui
