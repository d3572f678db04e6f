// The PDF object reader: parsed PDF files as values that never throw. Only this module
// sees the parsing library (qpdf); everything else reads PDFs through `Doc` and `Obj`.
//
// One `Doc` belongs to one thread: the parser loads objects lazily from a shared input, so
// workers that read one file each open their own `Doc` over the same immutable bytes. An
// `Obj` is a cheap handle into its `Doc` and must not outlive it nor cross to another thread.
// Every operation that meets damaged data gives "nothing" (an empty `Obj`, an empty
// optional, zero) instead of failing, and nothing is ever written to standard error.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pdf_reader {

// Decoded (or raw) stream contents larger than this are not read.
inline constexpr std::size_t max_stream_bytes = std::size_t{512} << 20;
// A chain of references is followed through at most this many fetches.
inline constexpr int max_fetches = 16;

using Bytes = std::vector<std::uint8_t>;

struct ObjId {
    int num = 0;
    int gen = 0;
    friend auto operator<=>(const ObjId&, const ObjId&) = default;
};

struct ObjIdHash {
    std::size_t operator()(const ObjId& id) const noexcept {
        return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(id.num)) << 32) | std::uint32_t(id.gen));
    }
};

enum class Type : std::uint8_t { None, Null, Bool, Int, Real, String, Name, Array, Dict, Stream, Operator, Other };

class Doc;

class Obj {
public:
    Obj() noexcept;
    ~Obj();
    Obj(const Obj&) noexcept;
    Obj(Obj&&) noexcept;
    Obj& operator=(const Obj&) noexcept;
    Obj& operator=(Obj&&) noexcept;

    // False for nothing (a missing entry, an index past the end, a failed lookup).
    explicit operator bool() const noexcept;

    // Written as "n g R" where it was read, and not fetched yet. The handle still reads
    // through to the object it names, as the parser loads objects on use; rules that must
    // tell a reference from a direct object ask this.
    bool is_ref() const noexcept;
    // The object number of an indirect object (also after it was fetched); {0, 0} otherwise.
    ObjId id() const noexcept;

    // The type of the value, a reference read through; None for nothing. A reference to a
    // missing object reads as Null.
    Type type() const noexcept;
    bool is_null() const noexcept { return type() == Type::Null; }
    bool is_int() const noexcept { return type() == Type::Int; }
    bool is_number() const noexcept { return type() == Type::Int || type() == Type::Real; }
    bool is_name() const noexcept { return type() == Type::Name; }
    bool is_string() const noexcept { return type() == Type::String; }
    bool is_array() const noexcept { return type() == Type::Array; }
    bool is_dict() const noexcept { return type() == Type::Dict; }
    bool is_stream() const noexcept { return type() == Type::Stream; }
    // A name equal to `n` (given without the slash).
    bool is_name(std::string_view n) const noexcept;

    std::optional<bool> bool_value() const noexcept;
    std::optional<std::int64_t> int_value() const noexcept;
    // An integer or a real, as a double.
    std::optional<double> number() const noexcept;
    // An integer or a real in one look: which of the two, and its value.
    struct Number {
        bool is_int = false;
        std::int64_t int_value = 0;  // when is_int
        double value = 0;            // either kind, as a double
    };
    std::optional<Number> numeric() const noexcept;
    // A name without its slash, "#xx" escapes decoded.
    std::optional<std::string> name() const;
    // The bytes of a string.
    std::optional<std::string> string_bytes() const;
    // The text of an operator (content streams).
    std::optional<std::string> operator_name() const;

    // An entry of a dictionary or of a stream's dictionary, as written (possibly a
    // reference); nothing when absent or when this is neither.
    Obj get(std::string_view key) const;
    // The entries of a dictionary or of a stream's dictionary, in key order.
    std::vector<std::pair<std::string, Obj>> entries() const;
    // The same, read without looking at the objects the values name: listing the entries above
    // parses every one of them (to leave out those that are null), this parses none, and keeps
    // an entry whose value is null or names a null or missing object.
    std::vector<std::pair<std::string, Obj>> entries_unread() const;
    // A stream's dictionary; nothing for other objects.
    Obj stream_dict() const;

    // Array length (0 for other objects) and elements, as written.
    std::size_t size() const noexcept;
    Obj at(std::size_t i) const;
    // All elements of an array, as written; empty for other objects.
    std::vector<Obj> items() const;

    // A stream's contents decoded through its general filters (Flate, LZW, ASCII85,
    // ASCIIHex, RunLength; not image codecs); nothing when a filter is unknown or fails,
    // or when the contents grow past `cap` bytes.
    std::optional<Bytes> stream_data(std::size_t cap = max_stream_bytes) const;
    // The first `limit` bytes of what `stream_data` gives (all of it when shorter): decoding
    // stops there, so nothing beyond what the caller reads is ever made.
    std::optional<Bytes> stream_data_prefix(std::size_t limit) const;
    // A stream's contents as stored; nothing past `cap` bytes.
    std::optional<Bytes> raw_stream_data(std::size_t cap = max_stream_bytes) const;
    // What `stream_data` gives, with its two failures told apart. The decoder's output is
    // counted, and only the first `bounded_keep` bytes are kept while it runs: contents that
    // pass `cap` are found without ever being held, and contents between the two are decoded
    // once more into a buffer of their exact size.
    enum class StreamError : std::uint8_t { Failed, TooLarge };
    std::expected<Bytes, StreamError> stream_data_bounded(std::size_t cap) const;
    static constexpr std::size_t bounded_keep = std::size_t{16} << 20;

    // The PDF syntax of the value (for tests and diagnostics).
    std::string unparse() const;

    // Direct values made outside any file, as a content-stream parser reads its operands;
    // they belong to no Doc. Nothing when the parser refuses the value.
    static Obj make_null();
    static Obj make_bool(bool v);
    static Obj make_int(std::int64_t v);
    // A real from its written digits: an optional sign, digits and one point.
    static Obj make_real(std::string_view text);
    // A name without its slash, escapes already decoded.
    static Obj make_name(std::string_view name);
    static Obj make_string(std::string_view bytes);
    static Obj make_array(std::vector<Obj> items);
    // A later entry of a key replaces an earlier one.
    static Obj make_dict(std::vector<std::pair<std::string, Obj>> entries);

private:
    friend class Doc;
    friend struct ObjAccess;
    // The parser's object handle, kept in place: it is one shared pointer.
    alignas(void*) unsigned char handle_[16];
    bool fetched_ = false;
};

class Doc {
public:
    // Parses a file. A damaged one goes through the parser's recovery; what cannot be
    // opened at all gives the parser's message. `bytes` stay shared with the Doc.
    static std::expected<Doc, std::string> open(std::shared_ptr<const Bytes> bytes);

    Doc(Doc&&) noexcept;
    Doc& operator=(Doc&&) noexcept;
    ~Doc();

    // Another Doc over the same bytes, for another thread.
    std::expected<Doc, std::string> reopen() const;
    const std::shared_ptr<const Bytes>& bytes() const noexcept;

    Obj trailer() const;
    Obj root() const;
    // The page objects in order; empty when the page tree cannot be read.
    std::vector<Obj> pages() const;
    // The page objects' numbers read from the file as written, when its page tree is plain:
    // every node and page an uncompressed object of its own type, each listed once, and the
    // catalog's /Pages the root. pages() would list the same objects and mend nothing, but reads
    // each page through the parser, which is slow. None for any other tree (pages() reads it).
    std::optional<std::vector<ObjId>> plain_page_ids() const;
    // Whether the object is written in the file, uncompressed, as a dictionary, a stream or an
    // array: the parser reads it as one, never as null. Known without parsing it.
    bool written_as_container(ObjId id) const;
    // Whether the object's dictionary (a stream's too), as written uncompressed, has this
    // /Subtype; none when it cannot be told without parsing the object.
    std::optional<bool> written_subtype_is(ObjId id, std::string_view subtype) const;
    // Whether listing the pages mended the tree with objects of its own (a page listed twice
    // or written in place gets a new number): another Doc over the same bytes then knows those
    // pages only once it has listed them too.
    bool pages_made_objects() const noexcept;
    // Whether listing the pages warned of anything: the parser mends what it warns of (a page
    // without its type, a page listed twice) in this Doc only, and another Doc over the same
    // bytes reads those pages as written until it lists them too.
    bool pages_mended() const noexcept;
    // The indirect object with that number, as a reference; nothing when it does not exist.
    Obj object(ObjId id) const;

    // One fetch: a reference becomes the value it names (which may itself be a reference,
    // when an object's whole body is "n g R"); anything else is returned unchanged.
    Obj fetch(const Obj& ref) const;

private:
    struct Impl;
    explicit Doc(std::unique_ptr<Impl> impl) noexcept;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pdf_reader
