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

std::optional<std::string> valid_env(const BylineSources& s, const char* name) {
    std::optional<std::string> v = s.env ? s.env(name) : std::nullopt;
    if (v && !utf8::is_valid(*v)) return std::nullopt;
    return v;
}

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

std::string utc_stamp(std::int64_t seconds) {
    using namespace std::chrono;
    seconds = std::max<std::int64_t>(seconds, 0);
    const std::int64_t days = seconds / 86400, in_day = seconds % 86400;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()), unsigned(ymd.month()),
                       unsigned(ymd.day()), in_day / 3600, in_day / 60 % 60, in_day % 60);
}

std::pair<std::string, std::string> comment_byline(const BylineSources& sources) {
    std::string author = valid_env(sources, "USER").or_else([&] { return valid_env(sources, "USERNAME"); })
                             .value_or("User");
    return {std::move(author), utc_stamp(sources.now ? sources.now() : 0)};
}

std::string comment_short_date(std::string_view date) {
    std::string out(date);
    std::replace(out.begin(), out.end(), 'T', ' ');
    if (out.size() > 16) out.resize(16);
    return out;
}

std::string comment_excerpt(std::span<const document::Document* const> docs, const CommentAnchor& anchor) {
    if (anchor.page >= docs.size() || anchor.object >= docs[anchor.page]->objects.size()) return {};
    const richtext::RichText* rt = top_level_text(docs[anchor.page]->objects[anchor.object]);
    if (!rt || anchor.end <= anchor.start) return {};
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

std::vector<std::uint32_t> live_comments(std::span<const document::Document* const> docs, const Shell& shell) {
    std::set<std::uint32_t> ids;
    for (const document::Document* d : docs) comments::live_ids(d->objects, ids);
    std::vector<std::uint32_t> out;
    for (const auto& [id, c] : shell.comments)
        if (ids.contains(id)) out.push_back(id);
    return out;
}

std::vector<std::uint32_t> shown_comments(const std::vector<std::uint32_t>& live, const Shell& shell) {
    // `comments_switch` set means resolved threads are hidden.
    if (!shell.comments_switch) return live;
    std::vector<std::uint32_t> out;
    for (std::uint32_t id : live)
        if (const auto it = shell.comments.find(id); it != shell.comments.end() && !it->second.resolved)
            out.push_back(id);
    return out;
}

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
    const auto [id, draft] = *std::exchange(shell.comment_edit, std::nullopt);
    std::string text = trimmed(draft);
    if (text.empty()) return;
    if (id > UINT32_MAX) return;
    const auto it = shell.comments.find(std::uint32_t(id));
    if (it == shell.comments.end()) return;
    auto [author, date] = comment_byline(sources);
    it->second.replies.push_back({std::move(author), std::move(date), std::move(text)});
    shell.unsaved = true;
}

// ---- The window -----------------------------------------------------------------------------

namespace {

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
    return ImGui::IsItemDeactivated();
}

void header(Pass& pass) {
    Shell& shell = pass.shell;
    ImGui::SetNextItemWidth(210);
    ImGui::InputTextWithHint("##comment_draft", "Comment on selection\u2026", &shell.comment_draft);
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

// The buttons at the row's right end, the first given rightmost.
bool right_button(const char* label, float& right) {
    const float w = button_width(label);
    right -= w;
    ImGui::SameLine(right);
    right -= ImGui::GetStyle().ItemSpacing.x;
    return ImGui::Button(label);
}

void entry(Pass& pass, std::span<const document::Document* const> docs,
           const std::map<std::uint32_t, CommentAnchor>& anchors, std::uint32_t id, CommentRequests& req) {
    Shell& shell = pass.shell;
    comments::Comment& c = shell.comments.at(id);
    const auto found = anchors.find(id);
    const std::optional<CommentAnchor> anchor =
        found == anchors.end() ? std::nullopt : std::optional<CommentAnchor>(found->second);
    const std::string excerpt = anchor ? comment_excerpt(docs, *anchor) : std::string();

    ImGui::PushID(int(id));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float frame_right = top.x + ImGui::GetContentRegionAvail().x;
    // Window-local, as SameLine takes it.
    const float right_edge = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - kInnerMargin;
    ImGui::Indent(kInnerMargin);
    ImGui::Dummy({0, kInnerMargin - ImGui::GetStyle().ItemSpacing.y});
    ImGui::BeginGroup();

    bold_text(c.author.c_str());
    ImGui::SameLine();
    ImGui::TextDisabled("%s", comment_short_date(c.date).c_str());
    if (anchor) {
        ImGui::SameLine();
        ImGui::TextDisabled("p. %zu", anchor->page + 1);
    }
    float right = right_edge;
    if (right_button("Del", right)) req.remove = id;
    hover_text("Delete comment");
    if (right_button(c.resolved ? "[x]" : "[ ]", right)) {
        c.resolved = !c.resolved;
        shell.unsaved = true;
    }
    hover_text(c.resolved ? "Reopen" : "Resolve");

    if (!excerpt.empty()) ImGui::TextDisabled("\u201C%s\u201D", excerpt.c_str());
    if (c.resolved) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    if (ImGui::Selectable(c.text.c_str(), false)) req.go = id;
    if (c.resolved) {
        ImGui::PopStyleColor();
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        const float y = (a.y + b.y) / 2, w = std::min(ImGui::CalcTextSize(c.text.c_str()).x, b.x - a.x);
        draw->AddLine({a.x, y}, {a.x + w, y}, ImGui::GetColorU32(ImGuiCol_TextDisabled));
    }

    ImGui::PushID("replies");
    ImGui::Indent();
    for (const comments::Reply& r : c.replies) {
        bold_text(r.author.c_str());
        ImGui::SameLine();
        ImGui::TextDisabled("%s", comment_short_date(r.date).c_str());
        ImGui::TextWrapped("%s", r.text.c_str());
    }
    ImGui::Unindent();
    ImGui::PopID();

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
    const std::vector<const document::Document*> docs = page_documents(pass.pages, pass.current, shell);
    const std::vector<std::uint32_t> live = live_comments(docs, shell);
    const std::vector<std::uint32_t> shown = shown_comments(live, shell);
    CommentRequests req;
    if (shown.empty()) ImGui::TextDisabled("%s", live.empty() ? "No comments yet" : "None unresolved");
    const float height = std::min(360.0f, ImGui::GetTextLineHeightWithSpacing() * 5 * float(shown.size()) + 4);
    if (!shown.empty()) {
        ImGui::BeginChild("##comment_list", ImVec2(0, height));
        const std::map<std::uint32_t, CommentAnchor> anchors = comment_anchors(docs);
        for (std::uint32_t id : shown) entry(pass, docs, anchors, id, req);
        ImGui::EndChild();
    }
    if (req.remove) delete_comment(pass.pages, pass.current, shell, *req.remove);
    if (req.go) (void)go_to_comment(pass.pages, pass.current, shell, *req.go);
}

}  // namespace ui
