// The user-interface state that lasts from one frame to the next, with the project-wide lists of
// the open document, its file path and its unsaved flag. There is no project object in memory:
// opening and saving split and assemble the project from the pages, the layout and these lists.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "file/file_io.h"
#include "fontedit/font_edit.h"
#include "fontedit/glyph_editor.h"
#include "flow/notes.h"
#include "model/comments.h"
#include "model/document.h"
#include "model/document_style.h"
#include "model/history.h"
#include "model/page_watch.h"
#include "text/richtext.h"

namespace ui {

// One page of the open document with its own undo history.
struct Page {
    document::Document doc;
    history::History history;

    explicit Page(document::Document d) : doc(std::move(d)), history(doc) {}
};

// The find and replace bar.
struct FindState {
    std::string query;
    std::string replacement;
    bool open = false;
    bool replace_mode = false;
    bool match_case = false;
    bool focus_request = false;
};

// A plain-text file waiting in the Import Text File window.
struct TextImport {
    std::vector<std::uint8_t> bytes;
    std::filesystem::path path;
    std::string encoding = "auto";
    std::string detected;
    // The preview of the encoding last shown, kept until another encoding is chosen; no key: none
    // made yet.
    std::string preview_key;
    std::string preview;
};

// The state of the update check, shared with the thread that runs it.
struct UpdateCheck {
    struct Idle {};
    struct Checking {};
    struct Done {
        std::string version;
        std::string built;
        bool newer = false;
    };
    struct Failed {
        std::string message;
    };
    std::variant<Idle, Checking, Done, Failed> state;
};

struct SharedUpdateCheck {
    std::mutex mutex;
    UpdateCheck value;
};

// Autocorrect option bits: smart quotes, dashes, automatic lists, capitals at sentence starts.
inline constexpr std::uint8_t kAutocorrectQuotes = 1;
inline constexpr std::uint8_t kAutocorrectDashes = 2;
inline constexpr std::uint8_t kAutocorrectLists = 4;
inline constexpr std::uint8_t kAutocorrectCapitals = 8;
inline constexpr std::uint8_t kAutocorrectAll = 15;

inline constexpr std::size_t kMaxRecent = 10;

struct Shell {
    // ---- Owning memory, in order of declaration ----
    std::optional<std::filesystem::path> path;
    std::vector<std::filesystem::path> recent;
    std::string title;  // the window title as last set
    FindState find;
    std::vector<std::uint32_t> doc_colors;
    std::vector<document::Swatch> swatches;
    std::vector<document::GraphicStyle> gstyles;
    std::vector<std::string> doc_fonts;
    std::vector<file_io::Bookmark> bookmarks;
    std::vector<std::pair<std::string, document::Master>> masters;
    std::map<std::uint32_t, notes::Note> notes;
    std::vector<notes::NoteOutlet> outlets = notes::default_outlets();
    std::map<std::uint32_t, comments::Comment> comments;
    std::string comment_draft;
    std::optional<std::pair<std::uint64_t, std::string>> comment_edit;
    std::vector<std::pair<std::uint32_t, std::size_t>> note_layout_key;
    // Notes whose last reference went away in this run: not saved, given back when an undo or a
    // paste brings a reference back.
    std::map<std::uint32_t, notes::Note> purged_notes;
    std::optional<TextImport> text_import;
    std::optional<std::pair<std::uint64_t, std::string>> swatch_edit;
    std::optional<std::pair<std::uint64_t, std::string>> gstyle_edit;
    std::string gstyle_name;
    std::optional<font_edit::EditableFont> editable_font;
    std::string font_edit_text;
    std::string char_search;
    font_edit::GlyphEditor glyph_editor;
    font_edit::FontEditHistory font_history;
    std::string sample_text = "Wave To Type AV.";
    std::optional<Page> parked_page;
    std::optional<richtext::ParagraphStyle> copied_para_style;
    std::optional<richtext::TextRun> copied_char_style;
    std::shared_ptr<SharedUpdateCheck> update = std::make_shared<SharedUpdateCheck>();
    std::vector<std::pair<std::string, std::string>> font_substitutions;
    // The last file action's "… failed: " line, shown in the status bar (and on the start
    // screen) until the next file action starts; empty when it did not fail. A user who started
    // the program from the desktop has no standard error to read it on.
    std::string file_failure;
    // Where typing into the body looks for pages fallen empty (body::settle_edit).
    document::PageWatch body_empty_pages;

    // ---- Plain values ----
    std::optional<std::pair<std::size_t, std::uint8_t>> master_edit;
    std::uint32_t next_note_id = 1;
    std::uint32_t next_comment_id = 1;
    bool unsaved = false;
    bool spread_view = false;
    bool reframe = false;
    bool show_start = true;
    bool show_about = false;
    bool show_comments = false;
    bool comments_switch = true;
    bool comments_hint = false;
    bool show_bookmarks = false;
    bool show_doc_colors = false;
    bool show_swatches = false;
    bool show_word_count = false;
    bool show_gstyles = false;
    bool show_doc_fonts = false;
    bool show_notes = false;
    bool show_insert_char = false;
    bool show_font_editor = false;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> font_edit_target;
    std::optional<std::pair<std::uint8_t, std::uint64_t>> font_edit_request;
    char32_t glyph_char = U'A';
    std::uint32_t font_edit_number = 0;
    std::array<char32_t, 2> kern_pair{U'A', U'V'};
    bool font_edit_switch = false;
    bool keep_editing = false;
    // The page the view was re-based on in this frame when the current page followed the
    // scrolled view: the frame's page change starts from it rather than from the page the frame
    // began on, and moves nothing when that page is still current.
    std::optional<std::size_t> view_page;
    bool show_columns = true;
    bool confirm_close = false;
    bool quit_after_save = false;
    bool quit = false;
    std::optional<bool> wrap_loose_request;
    std::optional<bool> kerning_request;
    std::uint8_t autocorrect = kAutocorrectAll;

    // The initial shell: the recent-files list and the autocorrect bits are read from the
    // per-user files.
    static Shell make_default();

    // "Pagera", with " — " and the file name when there is a path with a file name, and "• " in
    // front while there are unsaved changes.
    std::string window_title() const;

    // Puts the path at the front of `recent` (dropping its other forms and what lies past the
    // tenth entry) and writes the list.
    void note_recent(const std::filesystem::path& p);

    // Reports a failed file action: the line `what` + `message` goes to standard error and is
    // kept in `file_failure`.
    void note_failure(std::string_view what, std::string_view message);
};

// The autocorrect bits a text gives: white space trimmed, then a decimal number from 0 to 255
// with an optional leading "+"; anything else gives all four options.
std::uint8_t parse_autocorrect_bits(std::string_view text);

// The last component of the path as shown (invalid UTF-8 replaced); none when it names no file
// (a root, an empty path, "." or "..").
std::optional<std::string> display_file_name(const std::filesystem::path& p);

// Whether two paths name the same place component by component: repeated separators, a
// trailing separator and interior "." components make no difference.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace ui
