// JSON text of the project file: a pull reader that stops at the first error and reports it
// with its line and column, a pretty writer with shortest round-trip numbers, and table-driven
// reading and writing of records (keys in any order, unknown keys skipped, duplicate and missing
// keys named, the array form, enumerations as "Name" or {"Name": null}).
//
// A record is described once by a table of fields; reader and writer both walk that table. The
// table is built from the record's list of saved fields (base/saved.h):
//
//     constexpr json::Record<Margins> kMargins{"struct Margins", json::kFieldsOf<Margins>, 4};
//
// and json::Codec<Margins> forwards to json::read_record / json::write_record with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/saved.h"

namespace json {

// Arrays and objects nested inside one another; the outermost value is level 1.
inline constexpr int kMaxDepth = 127;

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object, End, Bad };

class Reader {
public:
    explicit Reader(std::string_view text) noexcept : text_(text) {}

    bool ok() const noexcept { return !failed_; }
    // The first failure: its message followed by " at line L column C" (both counted from 1,
    // columns in characters). The place is the first character of the value or key at fault,
    // or the closing bracket of a record that lacks a key or values. Empty while ok().
    const std::string& error() const noexcept { return error_; }

    // Kind of the next value after white space; sets no error.
    Kind peek() noexcept;
    std::size_t offset() const noexcept { return pos_; }

    // Each read takes exactly one value. false means the read failed and error() says why;
    // after a failure every further call fails too.
    bool read_bool(bool& out);
    bool read_f64(double& out);
    // Read as a 64-bit float, then narrowed to the nearest 32-bit float (finite magnitudes
    // beyond the 32-bit range saturate instead of becoming infinite).
    bool read_f32(float& out);
    bool read_u8(std::uint8_t& out);
    bool read_u32(std::uint32_t& out);
    bool read_u64(std::uint64_t& out);
    bool read_string(std::string& out);
    // The same without a copy; the view is valid until the next read.
    bool read_string_view(std::string_view& out);
    // Reads null; anything else is a type error naming `expected`.
    bool read_null(std::string_view expected);
    // Takes a null if one is next. Use ok() to tell "not null" from a failure.
    bool take_null();
    bool skip_value();

    // Containers. begin_* take the opening bracket; a value of another kind fails with an
    // invalid-type error naming `expected`, and so does nesting beyond kMaxDepth.
    bool begin_object(std::string_view expected);
    bool begin_array(std::string_view expected);
    // true with the member's key (unescaped; valid until the next call) and its colon taken;
    // false at the closing brace (taken) or on failure: tell them apart with ok().
    bool next_key(std::string_view& key);
    // true when another element follows; false at the closing bracket or on failure.
    bool next_element();
    // Offset of the last key's opening quote or of the last closing bracket taken.
    std::size_t mark() const noexcept { return mark_; }
    // A fresh reader of the same text from `offset`, as deep in containers as this one is: a
    // value found by skip_value() can then be read apart from the rest (on another thread), and
    // its failures are still placed in the whole text.
    Reader at(std::size_t offset) const noexcept {
        Reader r(text_);
        r.pos_ = offset;
        r.depth_ = depth_;
        return r;
    }
    // Goes on after the values `other` (made by at() from this reader or one inside the same
    // container) has read, up to the closing bracket it took.
    void resume_after(const Reader& other) noexcept {
        pos_ = other.pos_;
        depth_ = other.depth_;
        mark_ = other.mark_;
    }
    std::string_view text() const noexcept { return text_; }

    // Only white space may follow the outermost value.
    bool finish();

    // Failure reporting; all return false so that a reader can `return r.fail(...)`.
    bool fail(std::string_view message);  // at the next value
    bool fail_at(std::size_t offset, std::string_view message);
    // "invalid type: <the next value>, expected <expected>".
    bool fail_type(std::string_view expected);

    // Line and column (both from 1, columns in characters) of a byte offset.
    std::pair<std::size_t, std::size_t> line_column(std::size_t offset) const noexcept;

private:
    struct Number {
        std::size_t begin = 0, end = 0;
        bool integer = true;
        bool negative = false;
        std::string_view text;
    };
    bool scan_number(Number& n);
    bool read_float(std::string_view expected, double& out);
    bool read_unsigned(std::uint64_t max, std::string_view expected, std::uint64_t& out);
    bool scan_string(std::string& out, std::string_view& view);
    bool literal(std::string_view word);
    bool end_of_input(std::string_view what);
    bool open(char bracket, std::string_view expected);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t mark_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    std::array<bool, kMaxDepth + 1> first_{};  // no member read yet at this depth
    std::string error_;
    std::string scratch_;  // decoded strings that held escapes or broken UTF-8
};

class Writer {
public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);
    void number_key(std::uint64_t k);  // a map key written as its decimal digits
    void null();
    void boolean(bool v);
    void u64(std::uint64_t v);
    // Shortest text that reads back as the same value; a whole number keeps ".0". A value that
    // is not finite has no JSON form: NaN is written as the stand-in of nan_as(), an infinity
    // as the largest finite value of its sign, so the file always reads back.
    void f64(double v);
    void f32(float v);
    void string(std::string_view s);
    void nan_as(double v) noexcept { nan_as_ = v; }

    const std::string& text() const noexcept { return out_; }
    std::string take() noexcept { return std::move(out_); }
    void reserve(std::size_t n) { out_.reserve(n); }

private:
    void before_value();
    void indent();
    std::string out_;
    int depth_ = 0;
    bool first_ = true;
    bool after_key_ = false;
    double nan_as_ = 0.0;
};

// Appends `s` as a JSON string: only quotation marks, backslashes and control characters
// are escaped; invalid UTF-8 becomes U+FFFD.
void append_quoted(std::string& out, std::string_view s);

// ---------------------------------------------------------------------------------------
// Codecs: how one C++ type is read and written. read() must set every part of `out`.

template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static bool read(Reader& r, bool& v) { return r.read_bool(v); }
    static void write(Writer& w, bool v) { w.boolean(v); }
};
template <>
struct Codec<double> {
    static bool read(Reader& r, double& v) { return r.read_f64(v); }
    static void write(Writer& w, double v) { w.f64(v); }
};
template <>
struct Codec<float> {
    static bool read(Reader& r, float& v) { return r.read_f32(v); }
    static void write(Writer& w, float v) { w.f32(v); }
};
template <>
struct Codec<std::uint8_t> {
    static bool read(Reader& r, std::uint8_t& v) { return r.read_u8(v); }
    static void write(Writer& w, std::uint8_t v) { w.u64(v); }
};
template <>
struct Codec<std::uint32_t> {
    static bool read(Reader& r, std::uint32_t& v) { return r.read_u32(v); }
    static void write(Writer& w, std::uint32_t v) { w.u64(v); }
};
template <>
struct Codec<std::uint64_t> {
    static bool read(Reader& r, std::uint64_t& v) { return r.read_u64(v); }
    static void write(Writer& w, std::uint64_t v) { w.u64(v); }
};
// unsigned long long is a distinct type from std::uint64_t on LP64.
template <class T>
struct Codec<T, std::enable_if_t<std::is_same_v<T, unsigned long long> &&
                                 !std::is_same_v<unsigned long long, std::uint64_t>>> {
    static bool read(Reader& r, T& v) {
        std::uint64_t x = 0;
        if (!r.read_u64(x)) return false;
        v = x;
        return true;
    }
    static void write(Writer& w, T v) { w.u64(v); }
};
template <>
struct Codec<std::string> {
    static bool read(Reader& r, std::string& v) { return r.read_string(v); }
    static void write(Writer& w, const std::string& v) { w.string(v); }
};

// "or null": null reads as none, and none is written as null.
template <class T>
struct Codec<std::optional<T>> {
    static bool read(Reader& r, std::optional<T>& v) {
        if (r.take_null()) {
            v.reset();
            return true;
        }
        if (!r.ok()) return false;
        v.emplace();
        return Codec<T>::read(r, *v);
    }
    static void write(Writer& w, const std::optional<T>& v) {
        if (v)
            Codec<T>::write(w, *v);
        else
            w.null();
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static bool read(Reader& r, std::vector<T>& v) {
        v.clear();
        if (!r.begin_array("a sequence")) return false;
        while (r.next_element()) {
            v.emplace_back();
            if (!Codec<T>::read(r, v.back())) return false;
        }
        return r.ok();
    }
    static void write(Writer& w, const std::vector<T>& v) {
        w.begin_array();
        for (const T& x : v) Codec<T>::write(w, x);
        w.end_array();
    }
};

// A fixed number of unnamed values (a pair, the six numbers of a transform): exactly N.
// "invalid length <got>, expected <expected>" at `offset`.
bool fail_length(Reader& r, std::size_t offset, std::size_t got, std::string_view expected);
// The same with "a sequence of <n> elements" as the expectation.
bool fail_count(Reader& r, std::size_t offset, std::size_t got, std::size_t n);
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
    static bool read(Reader& r, std::array<T, N>& v) {
        if (!r.begin_array("a sequence")) return false;
        std::size_t n = 0;
        while (r.next_element()) {
            if (n == N) return fail_count(r, r.offset(), n + 1, N);
            if (!Codec<T>::read(r, v[n++])) return false;
        }
        if (!r.ok()) return false;
        if (n != N) return fail_count(r, r.mark(), n, N);
        return true;
    }
    static void write(Writer& w, const std::array<T, N>& v) {
        w.begin_array();
        for (const T& x : v) Codec<T>::write(w, x);
        w.end_array();
    }
};

// Two unnamed values: exactly two.
template <class A, class B>
struct Codec<std::pair<A, B>> {
    static bool read(Reader& r, std::pair<A, B>& v) {
        if (!r.begin_array("a sequence")) return false;
        std::size_t n = 0;
        while (r.next_element()) {
            if (n == 2) return fail_count(r, r.offset(), 3, 2);
            if (!(n == 0 ? Codec<A>::read(r, v.first) : Codec<B>::read(r, v.second))) return false;
            ++n;
        }
        if (!r.ok()) return false;
        if (n != 2) return fail_count(r, r.mark(), n, 2);
        return true;
    }
    static void write(Writer& w, const std::pair<A, B>& v) {
        w.begin_array();
        Codec<A>::write(w, v.first);
        Codec<B>::write(w, v.second);
        w.end_array();
    }
};

// Maps whose keys are unsigned numbers: each member name is the number in decimal digits.
// A repeated key is not an error: the later member replaces the earlier one. Written in
// ascending order of the keys.
bool read_number_key(Reader& r, std::string_view key, std::uint64_t max, std::uint64_t& out);
template <class K, class V>
struct Codec<std::map<K, V>, std::enable_if_t<std::is_unsigned_v<K>>> {
    static bool read(Reader& r, std::map<K, V>& v) {
        v.clear();
        if (!r.begin_object("a map")) return false;
        std::string_view key;
        while (r.next_key(key)) {
            std::uint64_t k = 0;
            if (!read_number_key(r, key, static_cast<K>(-1), k)) return false;
            V value{};
            if (!Codec<V>::read(r, value)) return false;
            v.insert_or_assign(static_cast<K>(k), std::move(value));
        }
        return r.ok();
    }
    static void write(Writer& w, const std::map<K, V>& v) {
        w.begin_object();
        for (const auto& [k, value] : v) {
            w.number_key(k);
            Codec<V>::write(w, value);
        }
        w.end_object();
    }
};

// ---------------------------------------------------------------------------------------
// Records.

enum class Need : std::uint8_t {
    Required,  // absence fails the read
    Optional,  // absence keeps the value the record started from (its "if absent" value)
};

// Every key is written, except a key marked to be left out while its value is the empty
// one (none, false, zero).
enum class Write : std::uint8_t { Always, UnlessEmpty };

struct Field {
    std::string_view name;
    Need need = Need::Optional;
    bool (*read)(Reader&, void*) = nullptr;
    void (*write)(Writer&, const void*) = nullptr;
    double nan_as = 0.0;                      // what NaN in this field is written as
    bool (*is_empty)(const void*) = nullptr;  // set for Write::UnlessEmpty
};

namespace detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
constexpr bool is_empty_value(const T& v) {
    if constexpr (IsOptional<T>::value)
        return !v.has_value();
    else
        return v == T{};
}
template <class F>
struct FnArgs;
template <class C>
struct FnArgs<bool (*)(Reader&, C&)> {
    using Class = C;
};
}  // namespace detail

// A field stored in the data member M and read and written by the member type's codec.
template <auto M>
constexpr Field field(std::string_view name, Need need = Need::Optional, double nan_as = 0.0,
                      Write when = Write::Always) {
    using C = typename detail::MemberOf<decltype(M)>::Class;
    using T = typename detail::MemberOf<decltype(M)>::Type;
    bool (*is_empty)(const void*) = nullptr;
    if (when == Write::UnlessEmpty)
        is_empty = [](const void* obj) {
            return detail::is_empty_value(static_cast<const C*>(obj)->*M);
        };
    return Field{name, need,
                 [](Reader& r, void* obj) { return Codec<T>::read(r, static_cast<C*>(obj)->*M); },
                 [](Writer& w, const void* obj) {
                     Codec<T>::write(w, static_cast<const C*>(obj)->*M);
                 },
                 nan_as, is_empty};
}

// A field with its own functions: bool Read(Reader&, C&) and void Write(Writer&, const C&).
template <auto Read, auto Write>
constexpr Field custom(std::string_view name, Need need = Need::Optional, double nan_as = 0.0) {
    using C = typename detail::FnArgs<decltype(Read)>::Class;
    return Field{name, need,
                 [](Reader& r, void* obj) { return Read(r, *static_cast<C*>(obj)); },
                 [](Writer& w, const void* obj) { Write(w, *static_cast<const C*>(obj)); },
                 nan_as};
}

template <class T>
struct Record {
    std::string_view expected;  // how messages name it: "struct Margins"
    std::span<const Field> fields;
    std::size_t min_len = 0;  // least values of the array form

    template <std::size_t N>
    constexpr Record(std::string_view e, const Field (&f)[N], std::size_t min)
        : expected(e), fields(f), min_len(min) {
        static_assert(N <= 64, "keys seen are tracked in one 64-bit mask");
    }
    template <std::size_t N>
    constexpr Record(std::string_view e, const std::array<Field, N>& f, std::size_t min)
        : expected(e), fields(f), min_len(min) {
        static_assert(N <= 64, "keys seen are tracked in one 64-bit mask");
    }
};

// The key table of a record with a list of saved fields: every key read and written by its
// member's codec; required keys, NaN stand-ins and keys written only when set as listed.
template <class K>
constexpr Field field_of_key(const K& k) {
    return field<K::member>(k.name, k.required() ? Need::Required : Need::Optional, k.nan_as,
                            k.if_set() ? Write::UnlessEmpty : Write::Always);
}
template <saved::Listed T>
constexpr auto fields_of() {
    return std::apply(
        [](const auto&... k) {
            return std::array<Field, sizeof...(k)>{field_of_key(k)...};
        },
        saved::Fields<T>::list);
}
template <saved::Listed T>
inline constexpr auto kFieldsOf = fields_of<T>();

// Type-erased walkers behind read_record / write_record.
bool read_fields(Reader& r, std::string_view expected, std::span<const Field> fields,
                 std::size_t min_len, void* out);
void write_fields(Writer& w, std::span<const Field> fields, const void* in);

// Reads a record in object or array form. `out` must hold the record's values for absent
// keys when this is called (normally a default-constructed T).
template <class T>
bool read_record(Reader& r, const Record<T>& rec, T& out) {
    return read_fields(r, rec.expected, rec.fields, rec.min_len, &out);
}
template <class T>
void write_record(Writer& w, const Record<T>& rec, const T& in) {
    write_fields(w, rec.fields, &in);
}

// Codec of a record whose absent values are those of T{}.
template <class T, const Record<T>& Rec>
struct RecordCodec {
    static bool read(Reader& r, T& v) {
        v = T{};
        return read_record(r, Rec, v);
    }
    static void write(Writer& w, const T& v) { write_record(w, Rec, v); }
};

// ---------------------------------------------------------------------------------------
// Enumerations without data: "Name" or {"Name": null}; written as "Name". `names` lists the
// variants in the order of their values.

bool read_variant_name(Reader& r, std::string_view expected, std::span<const std::string_view> names,
                       std::size_t& index);
// Enumerations with data: a variant without data is "Name" or {"Name": null}, one with data
// {"Name": value}. begin_variant reads the name, checked against `names`: `bare` is set for the
// string form, after which nothing more belongs to the value; in the object form the variant's
// value comes next and end_variant() then takes the closing brace.
bool begin_variant(Reader& r, std::string_view expected, std::span<const std::string_view> names,
                   std::size_t& index, bool& bare);
bool end_variant(Reader& r);
// A variant with data given as a bare name, at `offset`: `form` is "newtype variant" (one
// unnamed value) or "struct variant" (named fields).
bool fail_bare_variant(Reader& r, std::size_t offset, std::string_view form);
// The value of a variant without data in the object form: null.
inline bool read_unit_value(Reader& r) { return r.read_null("unit variant"); }

// "unknown variant `x`, expected one of `A`, `B`" at `offset`.
bool fail_unknown_variant(Reader& r, std::size_t offset, std::string_view name,
                          std::span<const std::string_view> names);

struct EnumNames {
    std::string_view expected;  // "enum Align"
    std::span<const std::string_view> names;
};

template <class E, const EnumNames& Info>
struct UnitEnumCodec {
    static bool read(Reader& r, E& v) {
        std::size_t i = 0;
        if (!read_variant_name(r, Info.expected, Info.names, i)) return false;
        v = static_cast<E>(i);
        return true;
    }
    static void write(Writer& w, E v) {
        const auto i = static_cast<std::size_t>(v);
        w.string(i < Info.names.size() ? Info.names[i] : Info.names[0]);
    }
};

// ---------------------------------------------------------------------------------------
// Whole texts.

template <class T>
std::expected<T, std::string> parse(std::string_view text) {
    Reader r(text);
    T v{};
    if (!Codec<T>::read(r, v) || !r.finish()) return std::unexpected(r.error());
    return v;
}

template <class T>
std::string to_text(const T& v) {
    Writer w;
    Codec<T>::write(w, v);
    return w.take();
}

}  // namespace json
