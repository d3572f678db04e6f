// The Comments window: threads attached to stretches of text, added to the selection, answered,
// resolved or reopened, deleted and gone to. The threads live in the shell; the text carries
// only their ids, and the window lists the threads whose marks are still in some page's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/document.h"
#include "ui/shell/shell.h"
#include "ui/text/text_window_caches.h"
#include "ui/windows/window_results.h"

namespace ui {

// Finding, deleting and going to a comment are the pass's (ui/windows/window_results.h).

// Where a new comment's author and time come from, so tests can give their own.
struct BylineSources {
    // The value of an environment variable, none when it is not set.
    std::function<std::optional<std::string>(const char*)> env;
    // Seconds since 1970-01-01 00:00:00 UTC.
    std::function<std::int64_t()> now;
};
const BylineSources& system_byline_sources();

// (author, date): USER, else USERNAME (set and valid UTF-8; empty counts), else "User"; the time
// as "YYYY-MM-DDTHH:MM:SSZ" in UTC, a clock before 1970 giving the epoch.
std::pair<std::string, std::string> comment_byline(const BylineSources& sources = system_byline_sources());
std::string utc_stamp(std::int64_t seconds);

// Every T a space, cut to 16 characters: "2024-02-29 13:05".
std::string comment_short_date(std::string_view date);

// The anchored text from its start, at most 40 characters and no longer than the anchor.
std::string comment_excerpt(std::span<const document::Document* const> docs, const CommentAnchor& anchor);

// Every comment's first anchor, as comment_anchor gives it, found in one walk over the pages'
// top-level texts: the window asks for each listed comment every frame.
std::map<std::uint32_t, CommentAnchor> comment_anchors(std::span<const document::Document* const> docs);

// The ids of the shell's comments that some page's text carries, in ascending order.
std::vector<std::uint32_t> live_comments(std::span<const document::Document* const> docs, const Shell& shell);

// The ids of the live list that are shown: resolved ones only while they are not hidden.
std::vector<std::uint32_t> shown_comments(const std::vector<std::uint32_t>& live, const Shell& shell);

// The ids the window lists this frame, as shown_comments(live_comments(…)) gives them over the
// pages as the user sees them (page_documents). The marks are read again each frame without
// allocating; anchors and excerpts are worked out again only when the marks or the characters
// they cover changed. `w.live` holds the live ids and `w.listed` each one's anchor and excerpt.
const std::vector<std::uint32_t>& watch_comments(std::span<const Page> pages, std::size_t current,
                                                 const Shell& shell, CommentMarks& w);

// Adds the draft as a comment on the current page's selected text, as one undo step of its own.
// A blank draft does nothing; without selected text the hint is raised and no id is used.
void add_comment(Page& page, Shell& shell, const BylineSources& sources = system_byline_sources());

// Appends the reply being typed to its comment (dropped when the comment is gone); a blank
// reply just closes the editor.
void finish_reply(Shell& shell, const BylineSources& sources = system_byline_sources());

}  // namespace ui
