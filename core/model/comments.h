// Comment threads and where their marks lie in the text. The threads belong to the project; a
// text refers to a thread only through the `comment` id of its runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "base/saved.h"

namespace richtext {
struct RichText;
}
namespace document {
struct Object;
}

namespace comments {

struct Reply {
    std::string author;
    std::string date;
    std::string text;
    friend bool operator==(const Reply&, const Reply&) = default;
};

struct Comment {
    std::string author;
    std::string date;
    std::string text;
    std::vector<Reply> replies;
    bool resolved = false;
    friend bool operator==(const Comment&, const Comment&) = default;
};

// A stretch of flat positions [start, end) marked with one comment.
struct Range {
    std::size_t start = 0;
    std::uint32_t id = 0;
    std::size_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// The marked stretches of one text, in text order. Marks of the same comment join across a
// paragraph break or one unmarked character; only the last range is ever extended.
std::vector<Range> ranges(const richtext::RichText& rt);

// Adds the id of every comment that some run of the objects carries (point texts, frames, table
// cells, inside groups at any depth). The set is not emptied first, so the ids of several pages
// collect into one set.
void live_ids(std::span<const document::Object> objects, std::set<std::uint32_t>& ids);

}  // namespace comments

template <>
struct saved::Fields<comments::Reply> {
    using R = comments::Reply;
    static constexpr std::tuple list{
        key<&R::author>("author", kRequired),
        key<&R::date>("date", kRequired),
        key<&R::text>("text", kRequired),
    };
};

template <>
struct saved::Fields<comments::Comment> {
    using C = comments::Comment;
    static constexpr std::tuple list{
        key<&C::author>("author", kRequired),
        key<&C::date>("date", kRequired),
        key<&C::text>("text", kRequired),
        key<&C::replies>("replies"),
        key<&C::resolved>("resolved"),
    };
};

