// What the file actions reach outside the open document: the native dialogs, the starting of
// external programs, and the exporters and importers of the other formats. The program uses the
// system's; tests put scripted dialogs and fake exporters in their place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/document.h"
#include "model/page.h"
#include "pdf/pdf_import_project.h"
#include "ui/files/dialogs.h"
#include "ui/files/project_files.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

using Bytes = std::vector<std::uint8_t>;

// What an export reads: copies of the page documents, the current page and the project lists.
struct ExportInput {
    const page::PageLayout& layout;
    std::span<const document::Document> pages;
    std::size_t current;
    const Shell& shell;
    const text::FontLibrary& fonts;
};
using Exporter = std::function<std::expected<Bytes, std::string>(const ExportInput&)>;

// A document made from another format, to replace the open one: the layout, the pages, the
// master pages, and a restored project's (or a Word document's) notes and comments. The PDF
// importer's result has that shape; the other importers give the same.
using ImportedProject = pdf_import::ImportResult;
// Takes the file's bytes over: an import can be as large as the file limit.
using Importer = std::function<std::expected<ImportedProject, std::string>(Bytes, const text::FontLibrary&)>;
// Turns the imported text blocks into one body story; without one the PDF import does not ask.
using BodyConverter = std::function<void(ImportedProject&, const text::FontLibrary&)>;

// Starts a program without waiting for it; the system's text when it could not be started.
using Starter = std::function<std::expected<void, std::string>(const std::string&, const std::vector<std::string>&)>;

// Runs a program to its end; its exit status, or the system's text when it could not be run.
using Runner = std::function<std::expected<int, std::string>(const std::string&, const std::vector<std::string>&)>;

// An empty function is a format this build cannot write or read: its action reports that.
struct FileServices {
    Dialogs* dialogs = nullptr;
    Starter start;
    Runner run;
    Exporter pdf;
    Exporter docx;
    Exporter epub;
    Exporter svg;  // the current page only
    TextConverter markdown;
    TextConverter plain_text;
    Importer import_pdf;
    BodyConverter pdf_to_body;
    Importer import_docx;
};

// The system's dialogs, real commands and the formats this build has.
FileServices& system_file_services();

}  // namespace ui
