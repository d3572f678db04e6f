// The smaller parts of a DOCX package read before the body: settings (even and odd headers),
// numbering definitions, the document's relationships, the pictures they name, and comments.
// Each reader takes a parsed part or an empty node for a missing one, and never fails: what
// cannot be used is skipped.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_package.h"
#include "docx/docx_xml.h"
#include "model/comments.h"

namespace docx_import {

struct Numbering {
    std::map<std::string, std::string> instances;  // numId → abstract definition id
    // abstract definition id → list level → number format as written ("decimal", "bullet" …)
    std::map<std::string, std::map<std::uint8_t, std::string>> definitions;

    friend bool operator==(const Numbering&, const Numbering&) = default;
};

struct Relationships {
    std::vector<std::pair<std::string, std::string>> list;  // (id, part path) in document order
    std::map<std::string, std::string> map;                 // id → part path, the last one wins
    // The last segment of a relationship type ("styles", "footnotes" …) → the first part path
    // of that type: where a document keeps the parts it has one of.
    std::map<std::string, std::string> by_type;

    friend bool operator==(const Relationships&, const Relationships&) = default;
};

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One picture of the package.
struct Media {
    std::string ext;  // "png", "jpg" or "svg"
    Bytes data;       // the entry's bytes, shared by every relationship naming it
};
using MediaMap = std::map<std::string, Media>;  // by relationship id

// Whether the settings switch on distinct headers for even pages.
bool read_even_and_odd(XmlNode settings);
Numbering read_numbering(XmlNode numbering);
// Relationships to parts of the package, of a part in the folder `base`; links to outside it
// are left out.
Relationships read_relationships(XmlNode rels, std::string_view base = "word");
// The PNG, JPEG and SVG pictures the relationships name, each entry read once.
MediaMap read_media(const Relationships& rels, Package& pkg);
// Comments by their DOCX id: author, date, and the paragraphs' texts joined by line feeds.
std::map<std::uint32_t, comments::Comment> read_comments(XmlNode comments);

}  // namespace docx_import
