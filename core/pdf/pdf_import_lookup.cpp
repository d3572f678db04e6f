// Lookups that give nothing instead of failing, and the page's resource maps.
#include <unordered_set>

#include "base/numeric.h"
#include "pdf/pdf_import.h"

namespace pdf_import {

void ResourceMap::set(std::string name, Obj value) {
    const auto it = index_.find(name);
    if (it != index_.end()) {
        entries_[it->second].second = std::move(value);
        return;
    }
    index_.emplace(name, entries_.size());
    entries_.emplace_back(std::move(name), std::move(value));
}

Obj ResourceMap::get(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? Obj{} : entries_[it->second].second;
}

Obj resolve_obj(const Doc& doc, const Obj& obj) {
    Obj cur = obj;
    for (int fetches = 0; cur.is_ref(); ++fetches) {
        if (fetches == pdf_reader::max_fetches) return Obj{};
        cur = doc.fetch(cur);
    }
    // A reference to an object that does not exist reads as null.
    if (obj.is_ref() && (!cur || cur.is_null())) return Obj{};
    return cur;
}

Obj resolve_dict(const Doc& doc, const Obj& obj) {
    const Obj r = resolve_obj(doc, obj);
    if (r.is_dict()) return r;
    if (r.is_stream()) return r.stream_dict();
    return Obj{};
}

Obj resolve_dictionary(const Doc& doc, const Obj& obj) {
    const Obj r = resolve_obj(doc, obj);
    return r.is_dict() ? r : Obj{};
}

Obj resolve_array(const Doc& doc, const Obj& obj) {
    const Obj r = resolve_obj(doc, obj);
    return r.is_array() ? r : Obj{};
}

std::optional<double> f32_number(const Obj& obj) {
    const auto n = obj.numeric();
    if (!n) return std::nullopt;
    // An integer goes to the nearest float directly, not through a double.
    return n->is_int ? static_cast<double>(static_cast<float>(n->int_value))
                     : static_cast<double>(numeric::to_f32(n->value));
}

std::vector<double> floats_of(const Doc& doc, const Obj& obj) {
    std::vector<double> out;
    if (!obj) return out;
    const Obj arr = resolve_array(doc, obj);
    if (!arr) return out;
    const std::vector<Obj> items = arr.items();
    out.reserve(items.size());
    for (const Obj& item : items)
        if (const auto v = f32_number(item)) out.push_back(*v);
    return out;
}

namespace {

// A resource dictionary's entries whose values are not null, as the parser lists them. A
// reference is kept unread when it is known not to be null: to a font dictionary `loaded` holds,
// or to a dictionary or array the file writes plainly. A page of hundreds of pictures was
// otherwise parsed whole by its own worker before anything else, only to list them.
std::vector<std::pair<std::string, Obj>> present_entries(const Doc& doc, const Obj& dict, const ImportFonts* loaded) {
    auto entries = dict.entries_unread();
    std::erase_if(entries, [&](const auto& e) {
        const Obj& v = e.second;
        if (v.is_ref() && ((loaded && loaded->has(v.id())) || doc.written_as_container(v.id()))) return false;
        return v.is_null();
    });
    return entries;
}

ResourceMap sub_map(const Doc& doc, const Obj& resources, std::string_view kind, const ImportFonts* loaded = nullptr) {
    ResourceMap out;
    const Obj dict = resolve_dictionary(doc, resources.get(kind));
    if (!dict) return out;
    for (auto& [name, value] : present_entries(doc, dict, loaded)) out.set(std::move(name), std::move(value));
    return out;
}

// Merges the `kind` maps of the page and its ancestors, nearest first: a name keeps the
// first (nearest) definition met. Unread, the values' objects are not looked at.
ResourceMap page_map(const Doc& doc, ObjId page, std::string_view kind, bool unread = false,
                     const ImportFonts* loaded = nullptr) {
    ResourceMap out;
    Obj node = resolve_dictionary(doc, doc.object(page));
    if (!node) return out;
    std::vector<Obj> levels;
    std::unordered_set<ObjId, pdf_reader::ObjIdHash> seen{page};
    while (node) {
        if (levels.size() == max_page_tree_depth) return out;
        levels.push_back(node);
        const Obj parent = node.get("Parent");
        if (!parent) break;
        if (parent.is_ref() && !seen.insert(parent.id()).second) return out;  // a loop
        node = resolve_dictionary(doc, parent);
    }
    for (const Obj& level : levels) {
        const Obj resources = resolve_dictionary(doc, level.get("Resources"));
        if (!resources) continue;
        const Obj dict = resolve_dictionary(doc, resources.get(kind));
        if (!dict) continue;
        for (auto& [name, value] : unread ? dict.entries_unread() : present_entries(doc, dict, loaded))
            if (!out.contains(name)) out.set(std::move(name), std::move(value));
    }
    return out;
}

}  // namespace

ResourceMap shadings_of(const Doc& doc, const Obj& resources) { return sub_map(doc, resources, "Shading"); }
ResourceMap xobjects_of(const Doc& doc, const Obj& resources) { return sub_map(doc, resources, "XObject"); }
ResourceMap extgstates_of(const Doc& doc, const Obj& resources) { return sub_map(doc, resources, "ExtGState"); }
ResourceMap colorspaces_of(const Doc& doc, const Obj& resources) { return sub_map(doc, resources, "ColorSpace"); }
ResourceMap fonts_of(const Doc& doc, const Obj& resources, const ImportFonts* loaded) {
    return sub_map(doc, resources, "Font", loaded);
}

ResourceMap page_shadings(const Doc& doc, ObjId page) { return page_map(doc, page, "Shading"); }
ResourceMap page_xobjects(const Doc& doc, ObjId page) { return page_map(doc, page, "XObject"); }
ResourceMap page_xobjects_unread(const Doc& doc, ObjId page) { return page_map(doc, page, "XObject", true); }
ResourceMap page_extgstates(const Doc& doc, ObjId page) { return page_map(doc, page, "ExtGState"); }
ResourceMap page_colorspaces(const Doc& doc, ObjId page) { return page_map(doc, page, "ColorSpace"); }
ResourceMap page_fonts(const Doc& doc, ObjId page, const ImportFonts* loaded) {
    return page_map(doc, page, "Font", false, loaded);
}

}  // namespace pdf_import
