// The XML and number reading every DOCX part reader shares.
//
// Parts are parsed with whitespace-only text kept (a preserved single space is a run's whole
// text) and a document type declaration refused. Names are compared by their local part only,
// whatever the prefix. Numbers come through our own parsers: `std::from_chars` rejects a
// leading "+" that Word's values may carry, and accepts "inf" and "nan", which we treat as absent.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace docx_import {

using XmlNode = pugi::xml_node;

// A parsed part; the nodes live as long as it does.
class XmlDoc {
public:
    XmlDoc();
    XmlDoc(XmlDoc&&) noexcept;
    XmlDoc& operator=(XmlDoc&&) noexcept;
    ~XmlDoc();

    // The document node (the parent of the root element).
    XmlNode node() const;
    // The first element at the top.
    XmlNode root() const;

private:
    friend std::expected<XmlDoc, std::string> parse_xml(std::string_view text);
    std::unique_ptr<pugi::xml_document> doc_;
};

// The text as a tree, or the reader's description of why it is not well-formed XML. A
// document type declaration fails too: its entities are never expanded.
std::expected<XmlDoc, std::string> parse_xml(std::string_view text);
// The tree of an optional part: none when the part is missing or does not parse.
std::optional<XmlDoc> parse_optional(const std::optional<std::string>& text);

// The name after the last ':'.
std::string_view local_name(const char* qualified) noexcept;
inline std::string_view local_name(XmlNode n) noexcept { return local_name(n.name()); }
inline bool is_named(XmlNode n, std::string_view local) noexcept {
    return n.type() == pugi::node_element && local_name(n) == local;
}

// The first attribute with this local name; none when absent.
std::optional<std::string_view> attr(XmlNode n, std::string_view local) noexcept;
// The first direct child element with this local name (an empty node when none).
XmlNode child(XmlNode n, std::string_view local) noexcept;
// The text of the first text child (nothing when none), as "the element's text" means here.
std::string_view text_of(XmlNode n) noexcept;

// Every element below `top` (not `top` itself) in the order of its start tag, on an explicit
// stack, so that no depth of nesting reaches the call stack. `visit` returns false to stop.
void walk_elements(XmlNode top, const std::function<bool(XmlNode)>& visit);
// The first element below `top` in document order with this local name.
XmlNode find_first(XmlNode top, std::string_view local);

// ---- Numbers --------------------------------------------------------------------------------

// A decimal number: optional sign ("+" too), digits, fraction, exponent, the whole text.
// Infinities, NaN and values beyond the range of a double count as absent.
std::optional<double> parse_decimal(std::string_view s) noexcept;
// An optional "+" and decimal digits only; none on overflow of the width.
std::optional<std::uint32_t> parse_u32(std::string_view s) noexcept;
std::optional<std::uint8_t> parse_u8(std::string_view s) noexcept;
// One or two hexadecimal digits of either case.
std::optional<std::uint8_t> parse_hex_u8(std::string_view s) noexcept;

// The attribute's value through the parsers above; none when absent.
std::optional<double> attr_decimal(XmlNode n, std::string_view local) noexcept;

}  // namespace docx_import
