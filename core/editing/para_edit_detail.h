// Internals shared by the para_edit sources.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "text/richtext.h"

namespace para_edit::detail {

struct RunSplit {
    std::vector<richtext::TextRun> first, second;
};

// split_runs on runs the caller gives up: moves instead of copying texts.
RunSplit split_runs_owned(std::vector<richtext::TextRun>&& runs, std::size_t offset);

// A copy of the run ending at the offset with empty text; none without runs. The paragraph
// is only borrowed: the run's text is set aside while its fields are copied.
std::optional<richtext::TextRun> run_ending_copy(richtext::Paragraph& para, std::size_t offset);

// Whether typed text may join `run` when `tmpl` is the template.
bool joins_template(const richtext::TextRun& run, const richtext::TextRun& tmpl) noexcept;

// Inserts text without line feeds at an offset of one paragraph.
void insert_piece(richtext::Paragraph& para, std::size_t offset, std::string_view piece,
                  const richtext::TextRun* tmpl);

// remove_range between two located positions, the first before the second.
void remove_located(richtext::RichText& rt, richtext::ParaPos a, richtext::ParaPos b);

}  // namespace para_edit::detail

namespace para_edit::detail {

struct Inserted {
    std::size_t end;  // position after the inserted text
    bool inside;      // the insert position was within the text, so `end` is too
    richtext::ParaPos end_at;  // where `end` lies; meaningful when `inside`
};
// rt_insert, also telling whether the result needs clamping. `at`, when given, is where pos
// lies (found without walking the text); otherwise the text is walked to it.
Inserted insert_text(richtext::RichText& rt, std::size_t pos, std::string_view text,
                     const richtext::TextRun* tmpl, std::optional<richtext::ParaPos> at = std::nullopt);

}  // namespace para_edit::detail
