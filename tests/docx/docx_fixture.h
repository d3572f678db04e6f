// Small DOCX packages and parts for the reader tests: parts written as WordprocessingML
// fragments with the usual prefixes, packed into an archive in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "docx/docx_package.h"
#include "docx/docx_xml.h"
#include "file/zip_archive.h"
#include "text/text.h"

namespace docx_fixture {

using Bytes = std::vector<std::uint8_t>;

inline constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// `body` inside a root element of this name carrying the w and r namespaces.
inline std::string part(const std::string& root, const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
           " xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\">" + body + "</w:" + root + ">";
}

// A parsed fragment; a fragment that does not parse fails the test that made it.
inline docx_import::XmlDoc xml(const std::string& text) {
    auto d = docx_import::parse_xml(text);
    EXPECT_TRUE(d.has_value()) << (d ? "" : d.error()) << "\n" << text;
    return d ? std::move(*d) : docx_import::XmlDoc{};
}

// The first element of this local name in a fragment parsed with the w prefix bound.
struct Element {
    docx_import::XmlDoc doc;
    docx_import::XmlNode node;
};
inline Element element(const std::string& fragment, const std::string& name) {
    Element e{xml(part("root", fragment)), {}};
    e.node = docx_import::find_first(e.doc.node(), name);
    EXPECT_TRUE(e.node) << "no <" << name << "> in " << fragment;
    return e;
}

inline Bytes pack(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<zip_archive::Entry> list;
    for (const auto& [name, text] : entries)
        list.push_back({name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        zip_archive::Method::Deflate});
    auto out = zip_archive::write(list);
    EXPECT_TRUE(out.has_value());
    return out ? std::move(*out) : Bytes{};
}

// A package over bytes the caller keeps.
inline docx_import::Package open(const Bytes& bytes) {
    auto p = docx_import::Package::open(bytes);
    if (!p) ADD_FAILURE() << p.error();
    return std::move(p.value());  // throws, failing the test, when the bytes are no archive
}

// Faces known by name only; "Liberation Sans" is the library's default.
inline const text::FontLibrary& fonts() {
    static const text::FontLibrary lib({{"Liberation Sans", "/nonexistent/a.ttf", 0},
                                        {"Cambria Test", "/nonexistent/b.ttf", 0},
                                        {"Calibri Test", "/nonexistent/c.ttf", 0}});
    return lib;
}

}  // namespace docx_fixture
