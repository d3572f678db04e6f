// Per-page undo by whole-page snapshots.
//
// Once per frame the shell asks the current page's history for a checkpoint;
// a step is recorded only when the page's edited state differs from the
// snapshot of the last recorded step. The machine itself is generic over the
// page type and its comparison; `History` is the instance over a page.
//
// The comparison (`edited_eq` and the `same` overloads) differs from the
// records' own operator== on purpose:
//  - two NaNs in the same field are equal, so that a page holding a NaN still
//    equals its own snapshot (otherwise every frame would record a step);
//  - caches and values the reflow derives after the checkpoint (layouts,
//    point-text measurements, table row heights, editing marks, decoded image
//    pixels) take no part, so that a reflow never records a step of its own;
//  - shared blobs (embedded fonts) compare by identity.
// A record compares the fields of its saved-field list, so a field added to that list is saved
// and compared alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/saved.h"
#include "model/document.h"

namespace history {

// The most snapshots an undo stack holds; the oldest is dropped beyond it.
inline constexpr std::size_t kMaxUndo = 200;

// ---- The snapshot machine --------------------------------------------------------------------

// `Eq` is a function object telling whether two pages have the same edited
// state. Snapshots are plain copies of the page: whatever the page shares by
// reference count (images, font bytes, layout caches) the snapshots share too.
template <class Page, class Eq>
class Snapshots {
public:
    // The baseline is a copy of `page`; nothing is recorded for the state a
    // history starts from.
    explicit Snapshots(const Page& page, Eq eq = Eq{}) : baseline_(page), eq_(std::move(eq)) {}

    // Records a step when the page differs from the baseline, unless
    // `suppress` (a pointer button is down). True exactly when a step was
    // recorded. The page is not modified.
    bool checkpoint(const Page& page, bool suppress) {
        if (suppress) return false;
        if (eq_(page, baseline_)) return false;
        undo_.push_back(std::exchange(baseline_, page));
        if (undo_.size() > kMaxUndo) undo_.pop_front();
        redo_.clear();
        ++changes_;
        return true;
    }

    // Steps back one snapshot. The page as it stands (also a change not yet
    // recorded) goes onto the redo stack. False, with nothing changed, when
    // there is nothing to undo.
    bool undo(Page& page) { return step(undo_, redo_, page); }

    // The mirror of undo. No cap is applied to the undo stack here: redo only
    // gives back what undo took.
    bool redo(Page& page) { return step(redo_, undo_, page); }

    const Page& baseline() const noexcept { return baseline_; }
    const std::deque<Page>& undo_stack() const noexcept { return undo_; }
    const std::deque<Page>& redo_stack() const noexcept { return redo_; }
    bool can_undo() const noexcept { return !undo_.empty(); }
    bool can_redo() const noexcept { return !redo_.empty(); }
    // Incremented by every recorded step, undo and redo.
    std::uint64_t changes() const noexcept { return changes_; }

private:
    bool step(std::deque<Page>& from, std::deque<Page>& to, Page& page) {
        if (from.empty()) return false;
        Page restored = std::move(from.back());
        from.pop_back();
        to.push_back(std::exchange(page, std::move(restored)));
        baseline_ = page;
        ++changes_;
        return true;
    }

    Page baseline_;
    std::deque<Page> undo_;  // oldest first
    std::deque<Page> redo_;  // most recently undone last
    std::uint64_t changes_ = 0;
    [[no_unique_address]] Eq eq_;
};

// ---- Edited-state comparison of model records ------------------------------------------------
//
// A record with a list of saved fields (base/saved.h) compares exactly those fields, in the
// list's order, skipping the ones marked derived; the same list drives the project file's
// reader and writer, so a field that is saved is also compared. Enumerations with data and the
// few values without a record form have their own overloads.

// Numeric equality (0 equals −0), except that two NaNs are equal.
constexpr bool same(double a, double b) noexcept {
    return a == b || (a != a && b != b);
}
constexpr bool same(float a, float b) noexcept {
    return a == b || (a != a && b != b);
}

// Values without floating point compare with ==.
template <class T>
requires std::is_integral_v<T> || std::is_enum_v<T>
constexpr bool same(T a, T b) noexcept {
    return a == b;
}

inline bool same(const std::string& a, const std::string& b) noexcept {
    return a == b;
}

// Shared bytes: by identity first, then by content.
bool same(const std::shared_ptr<const std::vector<std::uint8_t>>& a,
          const std::shared_ptr<const std::vector<std::uint8_t>>& b) noexcept;
bool same(const geom::Affine& a, const geom::Affine& b) noexcept;
bool same(const geom::Rect& a, const geom::Rect& b) noexcept;
bool same(const page::PageTemplate& a, const page::PageTemplate& b) noexcept;
bool same(const document::MidStops& a, const document::MidStops& b) noexcept;
bool same(const document::LinearGeom& a, const document::LinearGeom& b) noexcept;
bool same(const document::RadialGeom& a, const document::RadialGeom& b) noexcept;
bool same(const document::FillStyle& a, const document::FillStyle& b) noexcept;
bool same(const brush::BrushKind& a, const brush::BrushKind& b) noexcept;
bool same(const document::FrameKind& a, const document::FrameKind& b) noexcept;
bool same(const document::Object& a, const document::Object& b) noexcept;

// Records and containers; declared first so that they nest in any order.
template <saved::Listed T>
bool same(const T& a, const T& b) noexcept;
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) noexcept;
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) noexcept;
template <class T, std::size_t N>
bool same(const std::array<T, N>& a, const std::array<T, N>& b) noexcept;
template <class A, class B>
bool same(const std::pair<A, B>& a, const std::pair<A, B>& b) noexcept;

template <saved::Listed T>
bool same(const T& a, const T& b) noexcept {
    return std::apply(
        [&](const auto&... key) {
            return ((key.derived() || same(a.*(std::remove_cvref_t<decltype(key)>::member),
                                           b.*(std::remove_cvref_t<decltype(key)>::member))) &&
                    ...);
        },
        saved::Fields<T>::list);
}

template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) noexcept {
    if (a.has_value() != b.has_value()) return false;
    return !a || same(*a, *b);
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

template <class T, std::size_t N>
bool same(const std::array<T, N>& a, const std::array<T, N>& b) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

template <class A, class B>
bool same(const std::pair<A, B>& a, const std::pair<A, B>& b) noexcept {
    return same(a.first, b.first) && same(a.second, b.second);
}

// ---- The page's edited state ------------------------------------------------------------------

// Whether two pages have the same edited state: objects, guides, background, page size, custom
// size, body switch, body template, orientation, master, the wrap lists, loose wrapping,
// kerning, brushes, named styles and (by identity) the embedded fonts. Tool attributes, view and
// snap switches, character styles, layer names, next_seq and all run-time state take no part.
bool edited_eq(const document::Document& a, const document::Document& b) noexcept;

struct EditedEq {
    bool operator()(const document::Document& a, const document::Document& b) const noexcept {
        return edited_eq(a, b);
    }
};

// The undo history of one page.
using History = Snapshots<document::Document, EditedEq>;

}  // namespace history
