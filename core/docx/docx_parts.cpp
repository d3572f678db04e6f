/*
 * Turns the parsed XML of a package's side parts into lookup tables for settings, numbering,
 * relationships, pictures and comments. Each reader takes a node and returns a finished value,
 * passing over entries that lack a usable id. Only read_media needs an earlier result: it takes
 * the relationships from read_relationships, whose targets are already resolved to part paths, and
 * reads the bytes from the package. Where an id occurs twice, the later entry wins in the maps
 * keyed by id.
 */
#include "docx/docx_parts.h"

#include "base/utf8.h"
#include "docx/docx_props.h"

namespace docx_import {

bool read_even_and_odd(XmlNode settings) {
    bool on = false;
    walk_elements(settings, [&](XmlNode n) {
        // The flag is only ever set, so an element that is switched off does not undo one that is
        // on.
        if (local_name(n) == "evenAndOddHeaders" && toggle(n)) on = true;
        return !on;
    });
    return on;
}

namespace {

// Maps each level number to its number format. A level without a readable ilvl is skipped, and one
// without a format counts as "bullet".
std::map<std::uint8_t, std::string> read_levels(XmlNode abstract) {
    std::map<std::uint8_t, std::string> levels;
    for (XmlNode lvl = abstract.first_child(); lvl; lvl = lvl.next_sibling()) {
        if (!is_named(lvl, "lvl")) continue;
        const auto ilvl_text = attr(lvl, "ilvl");
        const auto ilvl = ilvl_text ? parse_u8(*ilvl_text) : std::nullopt;
        if (!ilvl) continue;
        const auto fmt = attr(child(lvl, "numFmt"), "val");
        levels.insert_or_assign(*ilvl, std::string(fmt.value_or("bullet")));
    }
    return levels;
}

}  // namespace

// Finding a list's format takes two steps: instances leads from numId to an abstract id, and
// definitions from there to the levels. The two are filled separately, so their order in the part
// does not matter.
Numbering read_numbering(XmlNode numbering) {
    Numbering out;
    walk_elements(numbering, [&](XmlNode n) {
        const std::string_view name = local_name(n);
        if (name == "num") {
            const auto num_id = attr(n, "numId");
            const auto abstract = attr(child(n, "abstractNumId"), "val");
            if (num_id && abstract) out.instances.insert_or_assign(std::string(*num_id), std::string(*abstract));
        } else if (name == "abstractNum") {
            if (const auto id = attr(n, "abstractNumId")) out.definitions.insert_or_assign(std::string(*id), read_levels(n));
        }
        return true;
    });
    return out;
}

Relationships read_relationships(XmlNode rels, std::string_view base) {
    Relationships out;
    walk_elements(rels, [&](XmlNode n) {
        if (local_name(n) != "Relationship") return true;
        const auto id = attr(n, "Id");
        const auto target = attr(n, "Target");
        if (!id || !target) return true;
        if (attr(n, "TargetMode") == std::optional<std::string_view>("External")) return true;
        std::string path = resolve_part_path(*target, base);
        if (const auto type = attr(n, "Type")) {
            const std::size_t slash = type->rfind('/');
            // The key is the last segment of the type, so a type ending in "/header" is filed
            // under "header" whatever namespace precedes it. try_emplace keeps the first path of
            // each type, unlike the map by id below.
            out.by_type.try_emplace(std::string(slash == std::string_view::npos ? *type : type->substr(slash + 1)), path);
        }
        out.list.emplace_back(std::string(*id), path);
        // path is moved here, so this has to stay the last use of it.
        out.map.insert_or_assign(std::string(*id), std::move(path));
        return true;
    });
    return out;
}

MediaMap read_media(const Relationships& rels, Package& pkg) {
    MediaMap media;
    // A picture shown many times is named by many relationships; its bytes are read once.
    std::map<std::string, Bytes, std::less<>> read_once;
    for (const auto& [id, path] : rels.list) {
        const auto dot = path.rfind('.');
        if (dot == std::string::npos) continue;
        std::string ext;
        for (char c : std::string_view(path).substr(dot + 1)) ext += utf8::ascii_lower(c);
        // Both spellings become one, so "A.JPEG" is lowercased to "jpeg" and stored as "jpg".
        if (ext == "jpeg") ext = "jpg";
        if (ext != "png" && ext != "jpg" && ext != "svg") continue;
        auto it = read_once.find(path);
        if (it == read_once.end()) {
            auto bytes = pkg.read(path);
            // A failed read is remembered as a null pointer, so further relationships to the same
            // path do not try it again. Ids that share a path share one buffer.
            Bytes shared = bytes ? std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)) : nullptr;
            it = read_once.emplace(path, std::move(shared)).first;
        }
        if (it->second) media.insert_or_assign(id, Media{std::move(ext), it->second});
    }
    return media;
}

std::map<std::uint32_t, comments::Comment> read_comments(XmlNode doc) {
    std::map<std::uint32_t, comments::Comment> out;
    XmlNode root = doc;
    // The caller may pass the document or its root element. For a document, the first child that
    // is an element is taken, past any declaration or comment; without one the result is empty.
    if (doc.type() == pugi::node_document)
        for (root = doc.first_child(); root && root.type() != pugi::node_element; root = root.next_sibling()) {
        }
    for (XmlNode c = root.first_child(); c; c = c.next_sibling()) {
        if (!is_named(c, "comment")) continue;
        const auto id_text = attr(c, "id");
        const auto id = id_text ? parse_u32(*id_text) : std::nullopt;
        if (!id) continue;
        comments::Comment cm;
        cm.author = std::string(attr(c, "author").value_or(""));
        cm.date = std::string(attr(c, "date").value_or(""));
        bool first = true;
        for (XmlNode p = c.first_child(); p; p = p.next_sibling()) {
            if (!is_named(p, "p")) continue;
            // The break goes before every paragraph but the first, so empty paragraphs still
            // count: "a", an empty one and "b" give "a\n\nb".
            if (!first) cm.text += '\n';
            first = false;
            walk_elements(p, [&](XmlNode t) {
                if (local_name(t) == "t") cm.text += text_of(t);
                return true;
            });
        }
        out.insert_or_assign(*id, std::move(cm));
    }
    return out;
}

}  // namespace docx_import
