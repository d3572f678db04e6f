// An import's result as the project it becomes, for comparing imports by their saved bytes.
#pragma once

#include "file/file_io.h"
#include "pdf/pdf_import_project.h"

namespace project_fixture {

// Everything but the pages.
inline file_io::Project without_pages(const pdf_import::ImportResult& r) {
    file_io::Project p;
    p.layout = r.layout;
    p.masters = r.masters;
    p.outlets = r.outlets;
    p.notes = r.notes;
    p.next_note_id = r.next_note_id;
    p.comments = r.comments;
    p.next_comment_id = r.next_comment_id;
    return p;
}

inline file_io::Project as_project(const pdf_import::ImportResult& r) {
    file_io::Project p = without_pages(r);
    p.pages = r.pages;
    return p;
}

}  // namespace project_fixture
