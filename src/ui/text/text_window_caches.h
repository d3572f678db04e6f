// What the Comments and Notes windows keep from frame to frame, so that an idle frame works out
// nothing again and allocates nothing. Every kept result is the one computed afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/windows/window_results.h"

namespace ui {

// The comment marks of the pages as the Comments window last read them, and what followed from
// them. Each frame reads the marks again into `scratch`/`scratch_chars` (their capacity kept) and
// works out the anchors and excerpts only when they differ from `marks`/`chars`.
struct CommentMarks {
    // One marked run: where it lies and which thread it carries. `top` is false for the texts of
    // cells and groups, which make a thread live but give it no anchor.
    struct Mark {
        std::size_t page = 0;
        std::size_t object = 0;
        std::size_t para = 0;
        std::size_t start = 0;  // flat position of the run in its text
        std::size_t length = 0;
        std::uint32_t id = 0;
        bool top = false;
        friend bool operator==(const Mark&, const Mark&) = default;
    };
    // A live thread's first anchor in a top-level text, if any, its excerpt and the height its
    // entry took when last drawn (0: not drawn yet).
    struct Listed {
        std::optional<CommentAnchor> anchor;
        std::string excerpt;
        float height = 0;
    };
    bool valid = false;
    std::vector<Mark> marks;
    // The characters of every top-level text from its first marked run to its last, paragraphs
    // separated by '\n': the excerpts are read from them.
    std::string chars;
    std::vector<std::uint32_t> marked;  // the ids of `marks`, ascending, each once
    std::map<std::uint32_t, Listed> listed;
    std::size_t rebuilds = 0;  // times the anchors were worked out again

    // Kept for their capacity.
    std::vector<Mark> scratch;
    std::string scratch_chars;
    std::vector<const document::Document*> docs;
    std::vector<std::uint32_t> live;
    std::vector<std::uint32_t> shown;
};

// The plain text of each note as its field shows it, kept while the note's body reads the same.
struct NoteTexts {
    std::map<std::uint32_t, std::string> texts;
};

}  // namespace ui
