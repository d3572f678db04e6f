/*
 * Turns the comment ids on text runs into character ranges over the whole text, counting one
 * position for each paragraph break.
 */
#include "comments.h"

#include "richtext.h"

namespace comments {

std::vector<Range> ranges(const richtext::RichText& rt) {
    std::vector<Range> out;
    std::size_t p = 0;
    for (std::size_t i = 0; i < rt.paragraphs.size(); ++i) {
        if (i > 0) ++p;
        for (const richtext::TextRun& run : rt.paragraphs[i].runs) {
            const std::size_t n = run.char_len();
            if (run.comment) {
                // The + 1 bridges a paragraph break: a range ending at 5 continues at 6.
                if (!out.empty() && out.back().id == *run.comment && p <= out.back().end + 1)
                    out.back().end = p + n;
                else
                    out.push_back({p, *run.comment, p + n});
            }
            p += n;
        }
    }
    return out;
}

}  // namespace comments
