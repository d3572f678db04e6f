/*
 * Reads PDFs from memory through qpdf and presents them as Doc and Obj values, each Obj holding
 * one qpdf handle in its own storage. Accessors run their qpdf calls inside guarded(), so a parser
 * exception turns into an empty result, while Doc::open hands back its message. Values taken from
 * containers or by object id may still be references, and Doc::fetch turns these into usable
 * objects. Beside qpdf, TreeScan reads object text directly from the file bytes at cross-reference
 * offsets, so page ids and a few facts about an object can be had without parsing it. Doc's Impl
 * shares the bytes, the parser and the offset map between both routes.
 */
#include "pdf/pdf_reader.h"

// qpdf's transitional smart-pointer API: take the std::shared_ptr forms, quietly.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <stdexcept>
#include <cctype>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "base/huge_pages.h"

namespace pdf_reader {

// The constructors build the handle with placement new inside Obj's bytes, so a qpdf build whose
// handle is larger or more strictly aligned has to stop here at compile time.
static_assert(sizeof(QPDFObjectHandle) <= 16 && alignof(QPDFObjectHandle) <= alignof(void*),
              "Obj keeps the parser's handle in place");

// Bridge between Obj and the qpdf handle stored in its bytes. h() drops const because handle
// accessors are called on const Obj values throughout, and std::launder is needed to reach an
// object created by placement new in a byte array.
struct ObjAccess {
    static QPDFObjectHandle& h(const Obj& o) noexcept {
        return *std::launder(reinterpret_cast<QPDFObjectHandle*>(const_cast<unsigned char*>(o.handle_)));
    }
    // `fetched` marks a handle that has already been through a fetch. It keeps its object number,
    // yet is_ref() must then answer false or callers would go on resolving it.
    static Obj make(QPDFObjectHandle handle, bool fetched = false) {
        Obj o;
        h(o) = std::move(handle);
        o.fetched_ = fetched;
        return o;
    }
};

namespace {

using H = QPDFObjectHandle;

QPDFObjectHandle& handle(const Obj& o) noexcept { return ObjAccess::h(o); }

// Runs f; any exception of the parser becomes `fallback`.
template <class R, class F>
R guarded(R fallback, F&& f) noexcept {
    // The result is converted to R inside the try as well, so a throw there also gives the
    // fallback. Running out of memory counts too: a caller cannot tell it from an absent value.
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

// Collects stream bytes and stops the decoder at the cap.
class CappedSink final : public Pipeline {
public:
    explicit CappedSink(std::size_t cap) : Pipeline("capped sink", nullptr), cap_(cap) {}
    void write(unsigned char const* data, size_t len) override {
        // bytes.size() never exceeds cap_, so the subtraction cannot wrap, where adding len to the
        // size could. With a cap of 100 and 90 bytes held, 10 more fit; 11 throw before any of
        // them is stored.
        if (len > cap_ - bytes.size()) throw std::length_error("stream past the cap");
        bytes.insert(bytes.end(), data, data + len);
    }
    void finish() override {}
    Bytes bytes;

private:
    std::size_t cap_;
};

// Collects stream bytes up to a limit, then stops the decoder.
class PrefixSink final : public Pipeline {
public:
    // Thrown to stop decoding once the prefix is complete. It is not a std::exception, so a
    // handler for those does not take it for a decoding error.
    struct Full {};
    explicit PrefixSink(std::size_t limit) : Pipeline("prefix sink", nullptr), limit_(limit) {
        // The whole limit is reserved first because the huge-page advice applies to this address
        // range. write() never stores past the limit, so the buffer does not move afterwards. A
        // limit too large to allocate throws here, and the guarded caller returns nothing.
        bytes.reserve(limit);
        huge_pages::advise(bytes.data(), limit);
    }
    void write(unsigned char const* data, size_t len) override {
        // With a limit of 10 and chunks of 6, 4 and 1 bytes, the second chunk finds room for 4 and
        // sets `full` without throwing; the third finds no room, stores nothing and throws.
        const std::size_t room = limit_ - bytes.size();
        bytes.insert(bytes.end(), data, data + std::min(len, room));
        if (len >= room) full = true;
        // Contents that end exactly at the limit, as an image's samples do, finish without an
        // exception: only bytes past it stop the decoder.
        if (len > room) throw Full{};
    }
    void finish() override {}
    Bytes bytes;
    bool full = false;

private:
    std::size_t limit_;
};

// Counts stream bytes, keeping the first `keep` of them; past `cap` it stops the decoder.
class CountingSink final : public Pipeline {
public:
    CountingSink(std::size_t keep, std::size_t cap) : Pipeline("counting sink", nullptr), keep_(keep), cap_(cap) {}
    void write(unsigned char const* data, size_t len) override {
        // count stays at or below cap_, so the subtraction cannot wrap. The flag is set before the
        // throw so that the reason survives whether the exception reaches the caller or the parser
        // turns it into a failed return.
        if (len > cap_ - count) {
            too_large = true;
            throw std::length_error("stream past the cap");
        }
        count += len;
        // Counting goes on after the kept part is full. If `bytes` ends up as long as `count`, it
        // holds the whole stream, which is how stream_data_bounded() knows it needs no second
        // pass.
        if (bytes.size() < keep_) bytes.insert(bytes.end(), data, data + std::min(len, keep_ - bytes.size()));
    }
    void finish() override {}
    Bytes bytes;
    std::size_t count = 0;
    bool too_large = false;

private:
    std::size_t keep_;
    std::size_t cap_;
};

// Lets dictionary lookups work on a stream as on a plain dictionary. Other types give an
// uninitialized handle, which callers must test before using.
H dict_of(H& h) {
    if (h.isDictionary()) return h;
    if (h.isStream()) return h.getDict();
    return H();
}

bool is_space(std::uint8_t c) noexcept {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads an unsigned decimal at pos (after white space); advances pos.
std::optional<long long> read_uint(std::span<const std::uint8_t> b, std::size_t& pos) {
    while (pos < b.size() && is_space(b[pos])) ++pos;
    const std::size_t start = pos;
    // At most ten digits are taken, so v stays at or below 9999999999 and cannot overflow. That is
    // still more than an int holds, hence the INT_MAX checks before object numbers are narrowed.
    long long v = 0;
    while (pos < b.size() && b[pos] >= '0' && b[pos] <= '9' && pos - start < 10) v = v * 10 + (b[pos++] - '0');
    if (pos == start) return std::nullopt;
    return v;
}

bool read_word(std::span<const std::uint8_t> b, std::size_t& pos, std::string_view w) {
    while (pos < b.size() && is_space(b[pos])) ++pos;
    // pos is at most b.size() here, so the subtraction cannot wrap. On a mismatch pos has moved
    // past the white space only. What follows the word is not examined, so "obj<<" matches "obj".
    if (b.size() - pos < w.size()) return false;
    for (std::size_t i = 0; i < w.size(); ++i)
        if (b[pos + i] != static_cast<std::uint8_t>(w[i])) return false;
    pos += w.size();
    return true;
}

bool is_delimiter(std::uint8_t c) noexcept {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

bool is_regular(std::uint8_t c) noexcept { return !is_space(c) && !is_delimiter(c); }

// What is read of an object's own dictionary as written: its type and subtype, and what
// listing the pages needs.
struct TreeEntries {
    // These views point into the file's bytes and are valid only while those bytes are kept.
    std::string_view type, subtype;  // names without their slash; empty when absent
    bool has_kids = false;
    std::vector<ObjId> kids;
    bool has_parent = false;
    bool stream = false;
};

// Reads an object's dictionary as written, for the entries of the page tree alone. Anything
// past the plain syntax (an escaped or indirect key the listing reads, a repeated one, an
// unknown token, a stream) fails the scan; the parser then reads the tree instead.
class TreeScan {
public:
    explicit TreeScan(std::span<const std::uint8_t> b) : b_(b) {}

    // A stream does not make this return false: it is reported in out.stream, and the caller
    // decides. plain_page_ids() refuses one, while written_subtype_is() accepts it. After a false
    // return, `out` may be partly filled.
    bool object_at(std::size_t pos, ObjId id, TreeEntries& out) {
        if (!header(pos, id) || !opens("<<")) return false;
        pos_ += 2;
        if (!top_entries(out)) return false;
        blank();
        out.stream = opens("stream");
        return true;
    }
    // Whether the object's body is written as a dictionary, a stream or an array.
    bool container_at(std::size_t pos, ObjId id) { return header(pos, id) && (opens("<<") || opens("[")); }

private:
    // Bounds the recursion of value(): arrays and dictionaries nested deeper than this fail the
    // scan instead of using up the stack.
    static constexpr int kDepth = 32;

    // "n g obj" for this object at pos, and the white space after it.
    bool header(std::size_t pos, ObjId id) {
        pos_ = pos;
        const auto num = read_uint(b_, pos_);
        const auto gen = read_uint(b_, pos_);
        // Comparing the numbers found with the wanted id catches an offset that points at some
        // other object or at unrelated bytes.
        if (!num || !gen || *num != id.num || *gen != id.gen || !read_word(b_, pos_, "obj")) return false;
        blank();
        return true;
    }

    // Skips white space and comments in any mix. A comment stops at its line end, which the next
    // turn of the loop takes as white space.
    void blank() {
        while (pos_ < b_.size()) {
            if (is_space(b_[pos_])) {
                ++pos_;
            } else if (b_[pos_] == '%') {
                while (pos_ < b_.size() && b_[pos_] != '\n' && b_[pos_] != '\r') ++pos_;
            } else {
                break;
            }
        }
    }
    bool opens(std::string_view w) const {
        return b_.size() - pos_ >= w.size() && std::equal(w.begin(), w.end(), b_.begin() + static_cast<std::ptrdiff_t>(pos_));
    }
    std::string_view word() {
        const std::size_t start = pos_;
        while (pos_ < b_.size() && is_regular(b_[pos_])) ++pos_;
        return {reinterpret_cast<const char*>(b_.data()) + start, pos_ - start};
    }
    // A name after its slash; fails on an escape, which the parser would read otherwise.
    std::optional<std::string_view> name() {
        if (!opens("/")) return std::nullopt;
        ++pos_;
        const std::string_view n = word();
        if (n.find('#') != std::string_view::npos) return std::nullopt;
        return n;
    }
    static bool unsigned_int(std::string_view w) {
        // Ten digits at most, so the later conversion to long long cannot overflow.
        return !w.empty() && w.size() <= 10 && std::ranges::all_of(w, [](char c) { return c >= '0' && c <= '9'; });
    }
    // Accepts an optional sign, digits and at most one point, such as "-.5", "4." or "+17". At
    // least one digit is required, so "-", "." and an empty word fail, and so does "1e5".
    static bool number(std::string_view w) {
        if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
        bool digit = false, point = false;
        for (const char c : w) {
            if (c >= '0' && c <= '9') {
                digit = true;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                return false;
            }
        }
        return digit;
    }
    // "n g R" from here, where n has been read; pos_ stays put when it is not one.
    std::optional<ObjId> reference_after(std::string_view first) {
        if (!unsigned_int(first)) return std::nullopt;
        // Looking ahead is needed because a number may stand alone. In "[12 0 20]" the scan reads
        // 12, then 0, finds no R and returns to just after 12, so that 0 and 20 are read as values
        // of their own. In "[12 0 R]" it yields object 12, generation 0.
        const std::size_t back = pos_;
        blank();
        const std::string_view second = word();
        blank();
        // The R must end its token; "12 0 Rx" is not a reference.
        if (unsigned_int(second) && opens("R") && (pos_ + 1 == b_.size() || !is_regular(b_[pos_ + 1]))) {
            long long n = 0, g = 0;
            std::from_chars(first.data(), first.data() + first.size(), n);
            std::from_chars(second.data(), second.data() + second.size(), g);
            if (n <= INT_MAX && g <= INT_MAX) {
                ++pos_;
                return ObjId{static_cast<int>(n), static_cast<int>(g)};
            }
        }
        pos_ = back;
        return std::nullopt;
    }
    // Starts on the opening parenthesis itself, which brings `open` to 1. Balanced inner pairs
    // need no escape: in "(a(b)c)" the count goes 1, 2, 1, 0 and the string ends at the last one.
    // The byte after a backslash is skipped, so "\)" closes nothing.
    bool literal_string() {
        int open = 0;
        while (pos_ < b_.size()) {
            const std::uint8_t c = b_[pos_++];
            if (c == '\\') {
                ++pos_;
            } else if (c == '(') {
                ++open;
            } else if (c == ')' && --open == 0) {
                return true;
            }
        }
        return false;
    }
    // Steps over one value without keeping it, leaving pos_ just behind it. False means the syntax
    // is not understood, and the whole scan is then given up.
    bool value(int depth) {
        if (depth > kDepth) return false;
        blank();
        if (pos_ >= b_.size()) return false;
        if (opens("<<")) {
            pos_ += 2;
            for (;;) {
                blank();
                if (opens(">>")) {
                    pos_ += 2;
                    return true;
                }
                if (!opens("/")) return false;
                ++pos_;
                // Keys of nested dictionaries are stepped over unread, so an escape in one does no
                // harm, unlike in a top-level key, which goes through name().
                word();
                if (!value(depth + 1)) return false;
            }
        }
        switch (b_[pos_]) {
        case '[':
            ++pos_;
            for (;;) {
                blank();
                if (opens("]")) {
                    ++pos_;
                    return true;
                }
                if (!value(depth + 1)) return false;
            }
        case '(':
            return literal_string();
        case '<':
            // "<<" was handled above, so a single "<" opens a hexadecimal string here.
            ++pos_;
            while (pos_ < b_.size() && (std::isxdigit(b_[pos_]) || is_space(b_[pos_]))) ++pos_;
            if (!opens(">")) return false;
            ++pos_;
            return true;
        case '/':
            ++pos_;
            word();
            return true;
        default: {
            // A stray delimiter such as ")" gives an empty word, which number() refuses, so the
            // loops above cannot spin without advancing.
            const std::string_view w = word();
            if (w == "true" || w == "false" || w == "null") return true;
            if (!number(w)) return false;
            // The result is dropped on purpose: the call moves pos_ past "g R" when the number
            // began a reference, and otherwise leaves it where it was.
            reference_after(w);
            return true;
        }
        }
    }
    bool top_entries(TreeEntries& out) {
        bool typed = false, subtyped = false;
        for (;;) {
            blank();
            if (opens(">>")) {
                pos_ += 2;
                return true;
            }
            const auto key = name();
            if (!key) return false;
            blank();
            if (*key == "Type" || *key == "Subtype" || *key == "Kids" || *key == "Parent") {
                // Read as the parser would only when written once and directly.
                bool& seen = *key == "Type"      ? typed
                             : *key == "Subtype" ? subtyped
                             : *key == "Kids"    ? out.has_kids
                                                 : out.has_parent;
                // A repeated key ends the scan, since which of the two values counts is for the
                // parser to say. Other keys may repeat, as their values are not used.
                if (seen) return false;
                seen = true;
                if (*key == "Type" || *key == "Subtype") {
                    const auto type = name();
                    if (!type) return false;
                    (*key == "Type" ? out.type : out.subtype) = *type;
                    continue;
                }
                if (*key == "Kids") {
                    if (!opens("[")) return false;
                    ++pos_;
                    for (;;) {
                        blank();
                        if (opens("]")) {
                            ++pos_;
                            break;
                        }
                        // Each kid must be a reference. A dictionary written in place gives an
                        // empty word here, and reference_after() then refuses it.
                        const std::string_view n = word();
                        const auto kid = reference_after(n);
                        if (!kid) return false;
                        out.kids.push_back(*kid);
                    }
                    continue;
                }
                // A parent of null counts as none to the parser; here any parent is one.
            }
            if (!value(0)) return false;
        }
    }

    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
};

}  // namespace

// ---- Obj ----------------------------------------------------------------------------

Obj::Obj() noexcept { new (handle_) H(); }
// The handle was made by placement new in raw bytes, so it has to be destroyed by hand; nothing
// else would release what it holds.
Obj::~Obj() { handle(*this).~H(); }
Obj::Obj(const Obj& o) noexcept : fetched_(o.fetched_) { new (handle_) H(handle(o)); }
Obj::Obj(Obj&& o) noexcept : fetched_(o.fetched_) { new (handle_) H(std::move(handle(o))); }
// The target already contains a live handle, so this assigns to it; constructing over it would
// lose the old handle's share of its object.
Obj& Obj::operator=(const Obj& o) noexcept {
    handle(*this) = handle(o);
    fetched_ = o.fetched_;
    return *this;
}
Obj& Obj::operator=(Obj&& o) noexcept {
    handle(*this) = std::move(handle(o));
    fetched_ = o.fetched_;
    return *this;
}

Obj::operator bool() const noexcept { return handle(*this).isInitialized(); }

// Fetched objects keep their object number, so id() still works on them, but they no longer count
// as references.
bool Obj::is_ref() const noexcept { return !fetched_ && handle(*this).isIndirect(); }

ObjId Obj::id() const noexcept {
    const QPDFObjGen og = handle(*this).getObjGen();
    return ObjId{og.getObj(), og.getGen()};
}

// Asking qpdf for the type code resolves an indirect handle, so a reference reports the type of
// its target while is_ref() stays true.
Type Obj::type() const noexcept {
    if (!*this) return Type::None;
    return guarded(Type::None, [&] {
        switch (handle(*this).getTypeCode()) {
            case ::ot_null: return Type::Null;
            case ::ot_boolean: return Type::Bool;
            case ::ot_integer: return Type::Int;
            case ::ot_real: return Type::Real;
            case ::ot_string: return Type::String;
            case ::ot_name: return Type::Name;
            case ::ot_array: return Type::Array;
            case ::ot_dictionary: return Type::Dict;
            case ::ot_stream: return Type::Stream;
            case ::ot_operator: return Type::Operator;
            case ::ot_uninitialized:
            case ::ot_destroyed: return Type::None;
            default: return Type::Other;
        }
    });
}

bool Obj::is_name(std::string_view n) const noexcept {
    return guarded(false, [&] {
        H& h = handle(*this);
        if (!h.isName()) return false;
        const std::string full = h.getName();
        // qpdf's names carry their slash and the argument does not: "/Page" has 5 characters and
        // matches "Page" with 4.
        return full.size() == n.size() + 1 && std::string_view(full).substr(1) == n;
    });
}

std::optional<bool> Obj::bool_value() const noexcept {
    return guarded(std::optional<bool>{}, [&]() -> std::optional<bool> {
        bool v = false;
        if (!*this || !handle(*this).getValueAsBool(v)) return std::nullopt;
        return v;
    });
}

// Only integers qualify: a real such as 3.0 gives nothing here, while number() accepts both.
std::optional<std::int64_t> Obj::int_value() const noexcept {
    return guarded(std::optional<std::int64_t>{}, [&]() -> std::optional<std::int64_t> {
        long long v = 0;
        if (!*this || !handle(*this).getValueAsInt(v)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    });
}

std::optional<double> Obj::number() const noexcept {
    return guarded(std::optional<double>{}, [&]() -> std::optional<double> {
        double v = 0;
        if (!*this || !handle(*this).getValueAsNumber(v)) return std::nullopt;
        return v;
    });
}

std::optional<Obj::Number> Obj::numeric() const noexcept {
    return guarded(std::optional<Number>{}, [&]() -> std::optional<Number> {
        if (!*this) return std::nullopt;
        H& h = handle(*this);
        switch (h.getTypeCode()) {
            case ::ot_integer: {
                const long long v = h.getIntValue();
                // The integer is kept beside its double because a double is exact only up to 2^53:
                // 9007199254740993 would come back as 9007199254740992.
                return Number{true, static_cast<std::int64_t>(v), static_cast<double>(v)};
            }
            case ::ot_real: return Number{false, 0, h.getNumericValue()};
            default: return std::nullopt;
        }
    });
}

std::optional<std::string> Obj::name() const {
    return guarded(std::optional<std::string>{}, [&]() -> std::optional<std::string> {
        H& h = handle(*this);
        if (!*this || !h.isName()) return std::nullopt;
        return h.getName().substr(1);
    });
}

std::optional<std::string> Obj::string_bytes() const {
    return guarded(std::optional<std::string>{}, [&]() -> std::optional<std::string> {
        H& h = handle(*this);
        if (!*this || !h.isString()) return std::nullopt;
        return h.getStringValue();
    });
}

std::optional<std::string> Obj::operator_name() const {
    return guarded(std::optional<std::string>{}, [&]() -> std::optional<std::string> {
        H& h = handle(*this);
        if (!*this || !h.isOperator()) return std::nullopt;
        return h.getOperatorValue();
    });
}

// `key` comes without its slash. An indirect value is handed back as a reference without being
// read, because isIndirect() is asked before isNull(). A reference to a null object is therefore
// returned, not treated as absent.
Obj Obj::get(std::string_view key) const {
    return guarded(Obj{}, [&] {
        if (!*this) return Obj{};
        H dict = dict_of(handle(*this));
        if (!dict.isInitialized()) return Obj{};
        std::string k;
        k.reserve(key.size() + 1);
        k += '/';
        k += key;
        H v = dict.getKey(k);
        // A missing key reads as a direct null; so does a written null, which the format
        // treats as absent.
        if (!v.isInitialized() || (!v.isIndirect() && v.isNull())) return Obj{};
        return ObjAccess::make(std::move(v));
    });
}

namespace {

// A dictionary's entries, or a stream's dictionary's, as `items` of it gives them.
template <class Items>
std::vector<std::pair<std::string, Obj>> entries_of(const Obj& o, Items items) {
    using Entries = std::vector<std::pair<std::string, Obj>>;
    return guarded(Entries{}, [&] {
        Entries out;
        if (!o) return out;
        H dict = dict_of(handle(o));
        if (!dict.isInitialized()) return out;
        for (auto& [k, v] : items(dict)) out.emplace_back(k.substr(1), ObjAccess::make(v));
        return out;
    });
}

}  // namespace

std::vector<std::pair<std::string, Obj>> Obj::entries() const {
    // Walking with ditems() leaves out null values, and to find those qpdf has to resolve the
    // indirect ones.
    return entries_of(*this, [](H& dict) { return dict.ditems(); });
}

std::vector<std::pair<std::string, Obj>> Obj::entries_unread() const {
    // Copies the map as it stands, so indirect values are not resolved, and an entry that is null
    // may appear among the results.
    return entries_of(*this, [](H& dict) { return dict.getDictAsMap(); });
}

Obj Obj::stream_dict() const {
    return guarded(Obj{}, [&] {
        H& h = handle(*this);
        if (!*this || !h.isStream()) return Obj{};
        return ObjAccess::make(h.getDict());
    });
}

// Zero stands both for an empty array and for anything that is not an array; type() tells them
// apart.
std::size_t Obj::size() const noexcept {
    return guarded(std::size_t{0}, [&] {
        H& h = handle(*this);
        if (!*this || !h.isArray()) return std::size_t{0};
        return static_cast<std::size_t>(h.getArrayNItems());
    });
}

Obj Obj::at(std::size_t i) const {
    return guarded(Obj{}, [&] {
        H& h = handle(*this);
        // The bounds check also makes the cast to int below valid, since i is then less than an
        // int count. Unlike get(), a null element comes back as an object of type Null, so
        // positions are kept.
        if (!*this || !h.isArray() || i >= static_cast<std::size_t>(h.getArrayNItems())) return Obj{};
        return ObjAccess::make(h.getArrayItem(static_cast<int>(i)));
    });
}

std::vector<Obj> Obj::items() const {
    return guarded(std::vector<Obj>{}, [&] {
        std::vector<Obj> out;
        H& h = handle(*this);
        if (!*this || !h.isArray()) return out;
        std::vector<H> all = h.getArrayAsVector();
        out.reserve(all.size());
        for (H& item : all) {
            out.emplace_back();
            handle(out.back()) = std::move(item);
        }
        return out;
    });
}

std::optional<Bytes> Obj::stream_data(std::size_t cap) const {
    return guarded(std::optional<Bytes>{}, [&]() -> std::optional<Bytes> {
        H& h = handle(*this);
        if (!*this || !h.isStream()) return std::nullopt;
        CappedSink sink(cap);
        bool attempted = false;
        // When qpdf cannot apply the stream's filters at this decode level, as with JPEG image
        // data, it leaves `attempted` false and passes on the undecoded bytes. Those must not be
        // returned as decoded data, hence the second test.
        if (!h.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false) || !attempted)
            return std::nullopt;
        return std::move(sink.bytes);
    });
}

std::optional<Bytes> Obj::stream_data_prefix(std::size_t limit) const {
    return guarded(std::optional<Bytes>{}, [&]() -> std::optional<Bytes> {
        H& h = handle(*this);
        if (!*this || !h.isStream()) return std::nullopt;
        // A zero limit is answered before any decoding, so it gives empty bytes even for a stream
        // that would not decode.
        if (limit == 0) return Bytes{};
        PrefixSink sink(limit);
        bool attempted = false, ok = false;
        try {
            ok = h.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false);
        } catch (const PrefixSink::Full&) {
        } catch (...) {
            // What fails once the prefix is whole does not touch it.
            if (!sink.full) throw;
        }
        // With a limit of 100, a stream that breaks after 50 bytes gives nothing, while one that
        // breaks after 100 gives its prefix. A stream that ends sound at 50 gives those 50.
        if (attempted && (sink.full || ok)) return std::move(sink.bytes);
        return std::nullopt;
    });
}

std::expected<Bytes, Obj::StreamError> Obj::stream_data_bounded(std::size_t cap) const {
    using Result = std::expected<Bytes, StreamError>;
    const Result failed = std::unexpected(StreamError::Failed);
    return guarded(failed, [&]() -> Result {
        H& h = handle(*this);
        if (!*this || !h.isStream()) return failed;
        // The first pass learns the decoded length while keeping no more than bounded_keep bytes,
        // so a huge stream is measured without being stored.
        CountingSink counter(std::min(cap, bounded_keep), cap);
        bool attempted = false, ok = false;
        try {
            ok = h.pipeStreamData(&counter, &attempted, 0, qpdf_dl_specialized, true, false);
        } catch (...) {
        }
        // Tested before the general failure, because stopping at the cap also leaves `ok` false
        // and would otherwise be reported as Failed.
        if (counter.too_large) return std::unexpected(StreamError::TooLarge);
        if (!ok || !attempted) return failed;
        if (counter.count == counter.bytes.size()) return std::move(counter.bytes);
        // Frees the kept part before the full buffer is reserved, so the two are not held
        // together. The second pass then decodes into a buffer of exactly the counted size, with
        // that count as its cap.
        counter.bytes = Bytes{};
        CappedSink sink(counter.count);
        sink.bytes.reserve(counter.count);
        attempted = false;
        if (!h.pipeStreamData(&sink, &attempted, 0, qpdf_dl_specialized, true, false) || !attempted) return failed;
        return std::move(sink.bytes);
    });
}

std::optional<Bytes> Obj::raw_stream_data(std::size_t cap) const {
    return guarded(std::optional<Bytes>{}, [&]() -> std::optional<Bytes> {
        H& h = handle(*this);
        if (!*this || !h.isStream()) return std::nullopt;
        CappedSink sink(cap);
        // Level none leaves the filters unapplied, so there is no decoding attempt to check and a
        // null pointer is passed for it.
        if (!h.pipeStreamData(&sink, nullptr, 0, qpdf_dl_none, true, false)) return std::nullopt;
        return std::move(sink.bytes);
    });
}

std::string Obj::unparse() const {
    // An indirect handle is written as its reference, such as "5 0 R", not as the contents of its
    // target.
    return guarded(std::string{}, [&] { return *this ? handle(*this).unparse() : std::string{}; });
}

Obj Obj::make_null() {
    return guarded(Obj{}, [] { return ObjAccess::make(H::newNull()); });
}
Obj Obj::make_bool(bool v) {
    return guarded(Obj{}, [&] { return ObjAccess::make(H::newBool(v)); });
}
Obj Obj::make_int(std::int64_t v) {
    return guarded(Obj{}, [&] { return ObjAccess::make(H::newInteger(static_cast<long long>(v))); });
}
// The text goes to qpdf as given, so the number keeps its written digits instead of being rounded
// through a double.
Obj Obj::make_real(std::string_view text) {
    return guarded(Obj{}, [&] { return ObjAccess::make(H::newReal(std::string(text))); });
}
Obj Obj::make_name(std::string_view name) {
    return guarded(Obj{}, [&] {
        std::string n;
        n.reserve(name.size() + 1);
        n += '/';
        n += name;
        return ObjAccess::make(H::newName(n));
    });
}
Obj Obj::make_string(std::string_view bytes) {
    return guarded(Obj{}, [&] { return ObjAccess::make(H::newString(std::string(bytes))); });
}
// Empty Obj values are left out and later items move up: {a, empty, b} makes an array of two with
// b at index 1. Pass make_null() to hold a place.
Obj Obj::make_array(std::vector<Obj> items) {
    return guarded(Obj{}, [&] {
        std::vector<H> hs;
        hs.reserve(items.size());
        for (Obj& o : items)
            if (o) hs.push_back(std::move(handle(o)));
        return ObjAccess::make(H::newArray(hs));
    });
}
// The last non-empty value of a repeated key wins: "A" given as 1 and then 2 is stored as 2. An
// empty Obj is skipped and does not remove an earlier value of the same key.
Obj Obj::make_dict(std::vector<std::pair<std::string, Obj>> entries) {
    return guarded(Obj{}, [&] {
        std::map<std::string, H> m;
        for (auto& [k, v] : entries)
            if (v) m.insert_or_assign('/' + k, std::move(handle(v)));
        return ObjAccess::make(H::newDictionary(m));
    });
}

// ---- Doc ----------------------------------------------------------------------------

struct Doc::Impl {
    // Declared before the parser so that it is destroyed after it: qpdf reads from this memory for
    // as long as it lives.
    std::shared_ptr<const Bytes> bytes;
    std::unique_ptr<QPDF> qpdf;
    // Both flags are set by Doc::pages() and never cleared, so they mean nothing until it has run,
    // and a later call without new warnings leaves them set.
    bool pages_made_objects = false;
    bool pages_mended = false;
    // File offsets of uncompressed objects, read from the cross-reference table when first
    // needed: the parser takes an object whose whole body is "n g R" for the integer n, so
    // such bodies are read here.
    std::optional<std::unordered_map<ObjId, long long, ObjIdHash>> offsets;

    // Filled once, on first use, even from Doc's const methods, so calls on one Doc must not run
    // in parallel. Objects kept inside object streams have no offset of their own and are left
    // out; callers must take a missing id as "not known".
    const std::unordered_map<ObjId, long long, ObjIdHash>& uncompressed_offsets() {
        if (!offsets) {
            offsets.emplace();
            for (const auto& [og, entry] : qpdf->getXRefTable())
                if (entry.getType() == 1) offsets->emplace(ObjId{og.getObj(), og.getGen()}, entry.getOffset());
        }
        return *offsets;
    }

    // Reads an object whose body is just a reference. For "5 0 obj 7 0 R endobj" and id 5 0 it
    // gives 7 0. For "5 0 obj 7 endobj" no second number follows the 7, so it gives nothing and
    // the integer stands.
    std::optional<ObjId> body_reference(ObjId id) {
        const auto& known = uncompressed_offsets();
        const auto it = known.find(id);
        if (it == known.end() || it->second < 0) return std::nullopt;
        const std::span<const std::uint8_t> b(*bytes);
        std::size_t pos = static_cast<std::size_t>(it->second);
        if (pos >= b.size()) return std::nullopt;
        const auto num = read_uint(b, pos);
        const auto gen = read_uint(b, pos);
        if (!num || !gen || *num != id.num || *gen != id.gen || !read_word(b, pos, "obj")) return std::nullopt;
        const auto target_num = read_uint(b, pos);
        const auto target_gen = read_uint(b, pos);
        if (!target_num || !target_gen || !read_word(b, pos, "R")) return std::nullopt;
        if (*target_num > INT_MAX || *target_gen > INT_MAX) return std::nullopt;
        return ObjId{static_cast<int>(*target_num), static_cast<int>(*target_gen)};
    }
};

Doc::Doc(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
Doc::Doc(Doc&&) noexcept = default;
Doc& Doc::operator=(Doc&&) noexcept = default;
Doc::~Doc() = default;

std::expected<Doc, std::string> Doc::open(std::shared_ptr<const Bytes> bytes) {
    if (!bytes) return std::unexpected("no PDF data");
    try {
        auto impl = std::make_unique<Impl>();
        impl->bytes = std::move(bytes);
        impl->qpdf = std::make_unique<QPDF>();
        auto logger = QPDFLogger::create();
        // All three channels are discarded so that a damaged file prints nothing to the host
        // program's output. Warnings are still counted, and pages() relies on that count.
        logger->setInfo(logger->discard());
        logger->setWarn(logger->discard());
        logger->setError(logger->discard());
        impl->qpdf->setLogger(logger);
        impl->qpdf->setSuppressWarnings(true);
        // An empty buffer may have a null data(), so qpdf is given a valid address with length
        // zero and fails in its ordinary way.
        static const char empty = 0;
        const char* data = impl->bytes->empty() ? &empty : reinterpret_cast<const char*>(impl->bytes->data());
        // qpdf does not copy this memory but reads objects from it as they are asked for, which is
        // why Impl holds on to the bytes.
        impl->qpdf->processMemoryFile("PDF", data, impl->bytes->size());
        return Doc(std::move(impl));
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    } catch (...) {
        return std::unexpected("unreadable PDF");
    }
}

// Starts a fresh parser over the same shared bytes. Parsed objects, page flags and the offset map
// are not carried over, and an Obj from one Doc belongs to that Doc's parser.
std::expected<Doc, std::string> Doc::reopen() const { return open(impl_->bytes); }

const std::shared_ptr<const Bytes>& Doc::bytes() const noexcept { return impl_->bytes; }

Obj Doc::trailer() const {
    // Marked as fetched so that callers can use it at once; is_ref() is false for it.
    return guarded(Obj{}, [&] { return ObjAccess::make(impl_->qpdf->getTrailer(), true); });
}

Obj Doc::root() const {
    return guarded(Obj{}, [&] { return ObjAccess::make(impl_->qpdf->getRoot(), true); });
}

std::vector<Obj> Doc::pages() const {
    return guarded(std::vector<Obj>{}, [&] {
        std::vector<Obj> out;
        const std::size_t warned = impl_->qpdf->numWarnings();
        const std::vector<H>& all = impl_->qpdf->getAllPages();
        // A rise in the warning count during the page listing is taken as the sign that qpdf had
        // to repair the tree.
        if (impl_->qpdf->numWarnings() > warned) impl_->pages_mended = true;
        // A mended page is a new object numbered past every object there is, so past the last
        // of the cross-reference table. (Counting the objects would parse every one of them.)
        const auto xref = impl_->qpdf->getXRefTable();
        const int last = xref.empty() ? 0 : xref.rbegin()->first.getObj();
        out.reserve(all.size());
        for (const H& p : all) {
            // If the table ends at object 40, a page numbered 41 was created while listing and has
            // no counterpart in the file.
            if (p.getObjectID() > last) impl_->pages_made_objects = true;
            out.push_back(ObjAccess::make(p, true));
        }
        return out;
    });
}

// Lists the page ids from the file's text without having qpdf parse the tree. It is all or
// nothing: any node that is compressed, oddly written or listed twice gives nullopt, and the
// caller has to use pages() instead.
std::optional<std::vector<ObjId>> Doc::plain_page_ids() const {
    return guarded(std::optional<std::vector<ObjId>>{}, [&]() -> std::optional<std::vector<ObjId>> {
        Impl& m = *impl_;
        const H root = m.qpdf->getRoot().getKey("/Pages");
        if (!root.isIndirect()) return std::nullopt;
        const std::unordered_map<ObjId, long long, ObjIdHash>& offsets = m.uncompressed_offsets();
        TreeScan scan(*m.bytes);
        std::vector<ObjId> out;
        std::unordered_set<ObjId, ObjIdHash> nodes, pages;
        // Depth first, kids in order, as the parser lists them; a node is read before its kids.
        const auto visit = [&](auto& self, ObjId id, int depth, bool is_root) -> bool {
            const auto at = offsets.find(id);
            // The depth limit bounds the recursion on a very deep tree; loops are already caught
            // by the sets of ids seen.
            if (at == offsets.end() || at->second < 0 || depth > 64) return false;
            TreeEntries e;
            if (!scan.object_at(static_cast<std::size_t>(at->second), id, e) || e.stream) return false;
            if (is_root && (e.has_parent || !e.has_kids)) return false;
            if (e.has_kids) {
                // The presence of Kids decides between node and page, and the written Type has to
                // agree. insert() fails for an id already met, which stops both a loop back to an
                // ancestor and a node shared by two parents.
                if (e.type != "Pages" || !nodes.insert(id).second) return false;
                for (const ObjId& kid : e.kids)
                    if (!self(self, kid, depth + 1, false)) return false;
                return true;
            }
            if (e.type != "Page" || !pages.insert(id).second) return false;
            out.push_back(id);
            return true;
        };
        const QPDFObjGen og = root.getObjGen();
        // A tree without a single page counts as not plain, so an empty list is never returned.
        if (!visit(visit, ObjId{og.getObj(), og.getGen()}, 0, true) || out.empty()) return std::nullopt;
        return out;
    });
}

// False also covers objects without a known offset, such as compressed ones, so it does not prove
// that the object is something else.
bool Doc::written_as_container(ObjId id) const {
    return guarded(false, [&] {
        const auto& offsets = impl_->uncompressed_offsets();
        const auto at = offsets.find(id);
        return at != offsets.end() && at->second >= 0 &&
               TreeScan(*impl_->bytes).container_at(static_cast<std::size_t>(at->second), id);
    });
}

// Three answers: nullopt when the object's text could not be scanned, otherwise whether its
// Subtype matches. A dictionary without a Subtype compares as the empty name, so it gives false
// for any real one.
std::optional<bool> Doc::written_subtype_is(ObjId id, std::string_view subtype) const {
    return guarded(std::optional<bool>{}, [&]() -> std::optional<bool> {
        const auto& offsets = impl_->uncompressed_offsets();
        const auto at = offsets.find(id);
        TreeEntries e;
        if (at == offsets.end() || at->second < 0 ||
            !TreeScan(*impl_->bytes).object_at(static_cast<std::size_t>(at->second), id, e))
            return std::nullopt;
        return e.subtype == subtype;
    });
}

bool Doc::pages_made_objects() const noexcept { return impl_->pages_made_objects; }

bool Doc::pages_mended() const noexcept { return impl_->pages_mended; }

Obj Doc::object(ObjId id) const {
    return guarded(Obj{}, [&] {
        if (id.num <= 0 || id.gen < 0) return Obj{};
        // Not marked as fetched: the result is a reference to the object, and fetch() is the step
        // that reads it.
        return ObjAccess::make(impl_->qpdf->getObject(id.num, id.gen));
    });
}

// Direct and already fetched values are returned as they are, so calling this on any value is
// harmless.
Obj Doc::fetch(const Obj& ref) const {
    if (!ref.is_ref()) return ref;
    return guarded(Obj{}, [&] {
        H& h = handle(ref);
        // Only an integer can be a misread reference, so other objects skip the look at the file's
        // text. The target is returned still unfetched: if object 5 holds "7 0 R", the first fetch
        // gives a reference to 7 and a second one gives object 7 itself.
        if (h.isInteger())
            if (const auto target = impl_->body_reference(ref.id()))
                return ObjAccess::make(impl_->qpdf->getObject(target->num, target->gen));
        return ObjAccess::make(h, true);
    });
}

}  // namespace pdf_reader
