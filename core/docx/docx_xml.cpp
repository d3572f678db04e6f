/*
 * Turns XML text into a pugixml tree and answers small questions about it: attributes, children,
 * text and numbers. parse_xml builds the XmlDoc that owns the tree; the lookups then take plain
 * node handles, and the string views they return point into that tree, so they must not outlive
 * it. Absence travels as an empty node or an empty optional instead of an error, which lets
 * callers chain lookups and test only the last result.
 */
#include "docx/docx_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace docx_import {

// The tree sits behind a pointer, so moving an XmlDoc leaves handles to its nodes valid. A
// moved-from XmlDoc holds no tree, and node() and root() must not be called on it.
XmlDoc::XmlDoc() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDoc::XmlDoc(XmlDoc&&) noexcept = default;
XmlDoc& XmlDoc::operator=(XmlDoc&&) noexcept = default;
XmlDoc::~XmlDoc() = default;

XmlNode XmlDoc::node() const { return *doc_; }

XmlNode XmlDoc::root() const { return doc_->document_element(); }

std::expected<XmlDoc, std::string> parse_xml(std::string_view text) {
    XmlDoc d;
    // parse_doctype makes the declaration a node we can see and refuse; without it pugixml
    // skips it silently.
    const unsigned opts = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype;
    // load_buffer parses a copy of its own, so the text may go away once this returns.
    const pugi::xml_parse_result r = d.doc_->load_buffer(text.data(), text.size(), opts, pugi::encoding_utf8);
    if (!r) return std::unexpected(std::string(r.description()) + " at offset " + std::to_string(r.offset));
    // The top level is enough to search: a declaration stands beside the root element, not below
    // it.
    for (XmlNode n = d.doc_->first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype) return std::unexpected(std::string("document type declaration not allowed"));
    return d;
}

std::optional<XmlDoc> parse_optional(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto d = parse_xml(*text);
    if (!d) return std::nullopt;
    // XmlDoc can only be moved, so the tree has to be moved out of the expected.
    return std::move(*d);
}

std::string_view local_name(const char* qualified) noexcept {
    std::string_view s(qualified);
    const auto colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// An attribute that is present but empty gives an empty view, not none. If two prefixes share a
// local name, the first attribute wins.
std::optional<std::string_view> attr(XmlNode n, std::string_view local) noexcept {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (local_name(a.name()) == local) return std::string_view(a.value());
    return std::nullopt;
}

// An empty node has no children, so nested calls need no check in between.
XmlNode child(XmlNode n, std::string_view local) noexcept {
    for (XmlNode c = n.first_child(); c; c = c.next_sibling())
        if (is_named(c, local)) return c;
    return {};
}

// Text broken up by a child element gives only its first stretch: "a<b/>c" reads as "a".
std::string_view text_of(XmlNode n) noexcept {
    for (XmlNode c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) return c.value();
    return {};
}

void walk_elements(XmlNode top, const std::function<bool(XmlNode)>& visit) {
    // Siblings are pushed in reverse so that the first child comes off the stack first.
    std::vector<XmlNode> stack;
    const auto push_children = [&stack](XmlNode n) {
        const std::size_t mark = stack.size();
        for (XmlNode c = n.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) stack.push_back(c);
        // Only the children just pushed are reversed; the siblings waiting below the mark keep
        // their order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    };
    push_children(top);
    while (!stack.empty()) {
        const XmlNode n = stack.back();
        stack.pop_back();
        // A false result ends the whole walk, not just this subtree. The children are pushed after
        // the visit, which keeps parents ahead of them.
        if (!visit(n)) return;
        push_children(n);
    }
}

XmlNode find_first(XmlNode top, std::string_view local) {
    XmlNode found;
    walk_elements(top, [&](XmlNode n) {
        if (local_name(n) != local) return true;
        found = n;
        return false;
    });
    return found;
}

// ---- Numbers --------------------------------------------------------------------------------

std::optional<double> parse_decimal(std::string_view s) noexcept {
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // Without this check "+-5" would pass as -5 once the plus is gone.
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Stopping short of the end refuses trailing text, as in "12pt".
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

namespace {

template <class U>
std::optional<U> parse_unsigned(std::string_view s) noexcept {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    U v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const U d = static_cast<U>(c - '0');
        // Tests before multiplying, so v never wraps. For eight bits with v = 25, the digit 5
        // passes (250 / 10 = 25) and gives 255, while 6 fails (249 / 10 = 24).
        if (v > (std::numeric_limits<U>::max() - d) / 10) return std::nullopt;
        v = static_cast<U>(v * 10 + d);
    }
    return v;
}

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view s) noexcept { return parse_unsigned<std::uint32_t>(s); }

std::optional<std::uint8_t> parse_u8(std::string_view s) noexcept { return parse_unsigned<std::uint8_t>(s); }

std::optional<std::uint8_t> parse_hex_u8(std::string_view s) noexcept {
    // Two digits at most keep v within 255, so the cast below loses nothing: "1F" is 1 * 16 + 15 =
    // 31.
    if (s.empty() || s.size() > 2) return std::nullopt;
    int v = 0;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + d;
    }
    return static_cast<std::uint8_t>(v);
}

std::optional<double> attr_decimal(XmlNode n, std::string_view local) noexcept {
    const auto v = attr(n, local);
    return v ? parse_decimal(*v) : std::nullopt;
}

}  // namespace docx_import
