// Finding the pictures of a paragraph and the parts of a picture without reading any subtree
// twice.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "docx/docx_xml.h"

namespace docx_import {

// The elements below `top` with one of these local names, in document order, leaving out those
// inside another one found: each subtree is read once, however deep such elements nest.
std::vector<XmlNode> outermost_elements(XmlNode top, std::initializer_list<std::string_view> names);

}  // namespace docx_import
