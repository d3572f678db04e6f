// The saved fields of a record, listed once beside the record's type and read by every use that
// walks them: the project file's reader and writer (their key tables are built from the list)
// and the undo history's edited-state comparison. A field added to a record and to its list is
// then saved, read back and compared without a second list to keep in step.
//
//     template <>
//     struct saved::Fields<page::Margins> {
//         static constexpr std::tuple list{
//             saved::key<&page::Margins::top>("top", saved::kRequired), ...};
//     };
//
// The keys are in the record's order: the order of the file's array form and of writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace saved {

enum Flag : std::uint8_t {
    kRequired = 1,  // a record without this key does not read
    kDerived = 2,   // saved, but recomputed from the others: the edited-state comparison skips it
    kIfSet = 4,     // written only while it holds a value (not none, not false)
};

// One saved field: the data member M under its key name.
template <auto M>
struct Key {
    static constexpr auto member = M;
    std::string_view name;
    std::uint8_t flags = 0;
    // What a value that is not finite is written as, so that the file reads back.
    double nan_as = 0.0;

    constexpr bool required() const noexcept { return (flags & kRequired) != 0; }
    constexpr bool derived() const noexcept { return (flags & kDerived) != 0; }
    constexpr bool if_set() const noexcept { return (flags & kIfSet) != 0; }
};

template <auto M>
constexpr Key<M> key(std::string_view name, std::uint8_t flags = 0, double nan_as = 0.0) {
    return Key<M>{name, flags, nan_as};
}

// Specialised beside each record type with `static constexpr std::tuple list{key<...>(...)...}`.
template <class T>
struct Fields;

template <class T>
concept Listed = requires { Fields<T>::list; };

// The number of saved fields of T.
template <Listed T>
inline constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(Fields<T>::list)>>;

}  // namespace saved
