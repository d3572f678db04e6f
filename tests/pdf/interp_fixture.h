// One run of the page interpreter over a small PDF made in the test, with the inputs a page
// set-up would give it; tests drive its `Interp` directly.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pdf/pdf_import.h"
#include "pdf_fixture.h"
#include "text/text.h"

namespace interp_fixture {

struct PageRun {
    explicit PageRun(const std::string& pdf = pdf_fixture::build_pdf({"<< /Type /Catalog >>"}), double page_w = 612,
                 double page_h = 792, text::FontLibrary lib = {})
        : doc(pdf_fixture::open_pdf(pdf)), library(std::move(lib)), w(page_w), h(page_h) {
        restart();
    }

    // A fresh interpreter over the current inputs (after fonts or resources changed).
    void restart(const geom::Affine& ctm = geom::Affine::identity()) {
        interp.reset();
        inputs.reset();
        inputs.emplace(pdf_import::RunInputs{doc, library, fonts, embedded, resources, base, w, h, {}, 0, &images,
                                             nullptr});
        interp.emplace(*inputs, ctm);
    }

    pdf_import::Interp& operator*() { return *interp; }
    pdf_import::Interp* operator->() { return &*interp; }

    pdf_import::Doc doc;
    text::FontLibrary library;
    pdf_import::FontTables fonts;
    pdf_import::ResourceMaps resources;
    std::vector<text::FontData> embedded;
    pdf_import::ImageCache images;
    geom::Affine base = geom::Affine::identity();
    double w, h;
    std::optional<pdf_import::RunInputs> inputs;
    std::optional<pdf_import::Interp> interp;
};

// Names a font among the page's resources, with no tables of its own (as a standard 14 font
// named without widths), and selects it: text shows only in a font the resources have.
inline void set_font(PageRun& run, const std::string& name = "F", double size = 12) {
    run.fonts.names.insert(name);
    run->select_font(name, size);
}

// The path operators as the content stream gives them ("m", "l", "c", "re", "h").
inline void move_to(pdf_import::Interp& in, double x, double y) {
    if (in.subpath.size() >= 2) in.subpaths.push_back({std::move(in.subpath), false});
    in.subpath.clear();
    in.subpath.push_back({{x, y}, {}, {}});
}
inline void line_to(pdf_import::Interp& in, double x, double y) { in.subpath.push_back({{x, y}, {}, {}}); }
inline void curve_to(pdf_import::Interp& in, geom::Point c1, geom::Point c2, geom::Point p) {
    if (!in.subpath.empty()) in.subpath.back().handle_out = c1;
    in.subpath.push_back({p, c2, {}});
}
inline void rect(pdf_import::Interp& in, double x, double y, double w, double h) {
    move_to(in, x, y);
    line_to(in, x + w, y);
    line_to(in, x + w, y + h);
    line_to(in, x, y + h);
    in.flush_subpath();
}

// "n": applies a pending clip and drops the path.
inline void end_path(pdf_import::Interp& in) {
    in.capture_clip();
    in.subpath.clear();
    in.subpaths.clear();
}

inline std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs content text operation by operation.
inline void run(pdf_import::Interp& in, const std::string& content) {
    for (const pdf_import::Operation& op : pdf_import::parse_content(bytes(content))) in.exec(op);
}

// A form XObject object with this content (BBox 0 0 1 1); `dict` adds entries.
inline std::string form_xobject(const std::string& content, const std::string& dict = "") {
    return pdf_fixture::stream(content, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + dict);
}

// Forms as objects 2, 3, …: each of `levels` forms places the next one `fan` times under the
// name /N; the last draws a unit square.
inline std::vector<std::string> fan_out_forms(int levels, int fan) {
    std::vector<std::string> forms;
    for (int k = 2; k < 2 + levels; ++k) {
        std::string content;
        for (int i = 0; i < fan; ++i) content += "/N Do ";
        if (k == 1 + levels) content = "0 0 1 1 re f";
        forms.push_back(form_xobject(content, "/Resources << /XObject << /N " + std::to_string(k + 1) + " 0 R >> >>"));
    }
    return forms;
}

// Anchor points of a path, for comparing.
inline std::vector<geom::Point> points(const std::vector<document::Anchor>& anchors) {
    std::vector<geom::Point> out;
    for (const auto& a : anchors) out.push_back(a.point);
    return out;
}

}  // namespace interp_fixture
