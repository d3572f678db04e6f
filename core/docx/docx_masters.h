// Headers and footers of DOCX sections made into master pages: one master per section that
// names a header or footer, with a default page and optional even and first pages, each holding
// a header frame near the top and a footer frame near the bottom. Their text is plain, one run
// per paragraph, with page-number fields turned into the master's "{#}" and "{##}".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx/docx_package.h"
#include "docx/docx_xml.h"
#include "model/document.h"
#include "text/richtext.h"

namespace docx_import {

// The header and footer references of one section, in document order.
struct SectionRefs {
    std::vector<std::pair<std::string, std::string>> headers;  // (variant, relationship id)
    std::vector<std::pair<std::string, std::string>> footers;

    // Variants as written ("default" when absent); references without an id are left out.
    static SectionRefs parse(XmlNode sect_pr);
    bool empty() const noexcept { return headers.empty() && footers.empty(); }

    friend bool operator==(const SectionRefs&, const SectionRefs&) = default;
};

// The fields open while a header paragraph's text is collected. Word writes a page number as a
// field-character sequence (begin, instruction, separate, the number cached at saving, end), which
// would show the saved number on every page; a PAGE or NUMPAGES field becomes the master's page
// field instead and its cached number is dropped. Other fields keep their cached text.
class FieldState {
public:
    void begin();
    void instruction(std::string_view text);
    // Returns the page field's text to append, if the field just closed its instruction is one.
    std::optional<std::string_view> separate();
    std::optional<std::string_view> end();
    // Whether text met now is an instruction or a dropped cached result.
    bool hidden() const noexcept;

private:
    struct Open {
        std::string instr;
        bool in_result = false;
        bool page = false;  // a page field whose cached result is dropped
        bool hides() const noexcept { return !in_result || page; }
    };
    // Whether a field below the innermost one hides what the innermost shows.
    bool hidden_outside() const noexcept;
    std::vector<Open> open_;
    std::size_t hiding_ = 0;  // open fields that hide text, counted so no check walks them all
};

// "{##}" when a word of the instruction is NUMPAGES, else "{#}" when one is PAGE, else none.
std::optional<std::string_view> page_field_token(std::string_view instr) noexcept;

// Appends the text of the element's children: texts, line breaks as U+2028, tabs, page fields.
// Elements more than kMaxTextDepth levels further down are not read.
void collect_hf_text(XmlNode el, std::string& out, int depth);
void collect_hf_text(XmlNode el, std::string& out, int depth, FieldState& fields);

// The non-empty paragraphs of the part that the first reference of this variant names, as
// plain header paragraphs; none when there is no such reference, part or paragraph.
std::optional<std::vector<richtext::Paragraph>> read_variant_part(
    const std::vector<std::pair<std::string, std::string>>& refs, std::string_view variant, std::string_view root_name,
    const std::map<std::string, std::string>& rels, Package& pkg);

// What one master page is built from.
struct MasterContext {
    const SectionRefs& refs;
    const std::map<std::string, std::string>& rels;
    double top = 72;
    double bottom = 72;
    double left = 72;
    double frame_width = 468;
    double page_height = 792;
};

// A page with the variant's header frame at (left, 0.4 × top) and footer frame at
// (left, height − 0.6 × bottom), numbered from the page's next seq; none without either.
std::optional<document::Document> build_master_from_refs(const MasterContext& ctx, std::string_view variant,
                                                         Package& pkg);

// The project page a master sits on: its portrait size and the project's margins.
struct MasterPage {
    double width = 612;
    double height = 792;
    double top = 72;
    double bottom = 72;
    double left = 72;
    double right = 72;
};

// The master of a section: the default page (empty when it has none), the even page when the
// settings ask for even and odd headers, the first page whenever a "first" reference exists;
// none when no variant gives a header or footer.
std::optional<document::Master> section_master(const SectionRefs& refs, const std::map<std::string, std::string>& rels,
                                               bool even_and_odd, const MasterPage& page, Package& pkg);
// "Section n" for the master made after `made` others in one import.
std::string master_name(std::size_t made);

}  // namespace docx_import
