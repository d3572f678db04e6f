// The page of a DOCX section: its size, margins and text columns.
#pragma once

#include "docx/docx_xml.h"
#include "model/page.h"

namespace docx_import {

struct PageGeom {
    double width = 612;  // points; landscape only by proportion
    double height = 792;
    double top = 72;
    double bottom = 72;
    double left = 72;
    double right = 72;
    page::PageTemplate body_template;  // the body areas (the columns)

    // The geometry of a section-properties element; what it lacks keeps a US Letter page with
    // one-inch margins and one body area. Never fails.
    static PageGeom parse(XmlNode sect_pr);

    friend bool operator==(const PageGeom&, const PageGeom&) = default;
};

}  // namespace docx_import
