// One rich text written as Markdown: heading styles as ATX headings, list paragraphs as list
// items, bold and italic as emphasis, Markdown's own characters escaped, line separators as hard
// line breaks. Everything else about the look is left out. Nothing fails.
#pragma once

#include <string>

#include "text/richtext.h"

namespace markdown {

// Paragraphs separated by one empty line; no line feed after the last.
std::string to_markdown(const richtext::RichText& rt);

}  // namespace markdown
