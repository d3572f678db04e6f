// Moving objects in and out of a page's stacking order, shared by the Object-menu operations.
// Every helper is linear in the page: removing many objects one erase at a time would grow with
// the square of the selection.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace document {
struct Document;
struct Object;
}  // namespace document

namespace tools {

// The selection as a set: the entries that index an existing object, ascending, each once.
std::vector<std::size_t> selected_set(const document::Document& page);

// Takes the objects at the given indices (ascending, each once, all in range) out of the page,
// in one pass, and returns them in stacking order.
std::vector<document::Object> take_objects(document::Document& page, std::span<const std::size_t> indices);

// Removes the objects at the given indices (ascending, each once, all in range) in one pass.
void remove_objects(document::Document& page, std::span<const std::size_t> indices);

// Deletes the objects at the given indices (ascending, each once, all in range) in one pass and
// keeps the page's editing targets right: a target on a removed object ends, one on an object
// above a removed one follows it down. The selection is emptied (which ends cell editing) and the
// chain of duplicates, which named objects by index, ends.
void delete_objects(document::Document& page, std::span<const std::size_t> indices);

// Deletes the selected objects, taken as a set (see delete_objects).
void delete_selection(document::Document& page);

// Inserts the objects at index `at` (clamped to the end), in order.
void insert_objects(document::Document& page, std::size_t at, std::vector<document::Object> objs);

// Inserts each object directly above the object at its index (ascending indices, each once,
// all in range, counted before any insertion) in one pass; returns the new objects' indices.
std::vector<std::size_t> insert_above(document::Document& page,
                                      std::vector<std::pair<std::size_t, document::Object>> items);

}  // namespace tools
