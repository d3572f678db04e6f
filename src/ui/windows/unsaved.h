// The "Unsaved changes" window: shown while `confirm_close` is set, it offers to save and close,
// to close without saving, or to go back to the document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/files/file_action.h"
#include "ui/shell/shell.h"

namespace ui {

enum class UnsavedAnswer : std::uint8_t { SaveAndClose = 0, DontSave = 1, Cancel = 2 };

// The file name of the current path, or "Untitled".
std::string unsaved_document_name(const Shell& shell);

// Every answer closes the window. "Save & Close" asks for a save (replacing any file action
// pending in this frame) and quits after it only if the document then is saved; "Don't Save"
// quits; "Cancel" goes back to the document. No answer: the window stays.
void answer_unsaved(std::optional<UnsavedAnswer> answer, Shell& shell, std::optional<FileAction>& pending);

}  // namespace ui
