#include "ui/files/project_files.h"

#include "ui/files/project_install.h"
#include "ui/shell/revision_lookup.h"

#include "base/page_stretches.h"
#include "model/text_walk.h"

#include "file/file_io.h"
#include "tools/note_layout.h"

#include <algorithm>
#include <map>
#include <optional>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace ui {

namespace {

// The note lists a composition reads and changes: the shell's, or those of a project being made
// ready on another thread.
struct NoteLists {
    std::map<std::uint32_t, notes::Note>& notes;
    std::map<std::uint32_t, notes::Note>& purged_notes;
    std::vector<std::pair<std::uint32_t, std::size_t>>& note_layout_key;
    const std::vector<notes::NoteOutlet>& outlets;
};

NoteLists lists_of(Shell& shell) { return {shell.notes, shell.purged_notes, shell.note_layout_key, shell.outlets}; }

// Gives back the set-aside notes whose reference reappeared (an undo, a paste).
void restore_referenced(const std::vector<document::Document>& docs, NoteLists shell) {
    std::vector<const richtext::RichText*> texts;
    for (const document::Document& d : docs) {
        texts.clear();
        for (const document::Object& obj : d.objects) obj.rich_contents(texts);
        for (const richtext::RichText* rt : texts)
            for (const richtext::Paragraph& para : rt->paragraphs)
                for (const richtext::TextRun& run : para.runs) {
                    if (!run.note || shell.notes.contains(*run.note)) continue;
                    if (auto back = shell.purged_notes.extract(*run.note)) shell.notes.insert(std::move(back));
                }
    }
}

}  // namespace

void reset_project_lists(Shell& shell) {
    shell.doc_colors.clear();
    shell.swatches.clear();
    shell.gstyles.clear();
    shell.bookmarks.clear();
    shell.masters.clear();
    shell.doc_fonts.clear();
    shell.notes.clear();
    shell.purged_notes.clear();
    shell.comments.clear();
    shell.next_note_id = 1;
    shell.next_comment_id = 1;
    shell.outlets = notes::default_outlets();
    shell.note_layout_key.clear();
}

namespace {

bool notes_to_place(const Shell& shell) {
    if (shell.notes.empty() && shell.note_layout_key.empty() && shell.purged_notes.empty()) return false;
    // The page edited as a master is set aside: its references are not in the list.
    return !shell.master_edit;
}

void recompose_docs(std::vector<document::Document>& docs, NoteLists shell, const page::PageLayout& layout) {
    if (!shell.purged_notes.empty()) restore_referenced(docs, shell);
    std::vector<std::pair<std::uint32_t, std::size_t>> key;
    for (const note_layout::NoteRef& r : note_layout::gather_note_refs(docs, shell.notes)) key.emplace_back(r.note, r.page);
    // A note without a reference leaves the project, but stays at hand for the run.
    std::vector<std::uint32_t> used;
    used.reserve(key.size());
    for (const auto& k : key) used.push_back(k.first);
    std::sort(used.begin(), used.end());
    for (auto it = shell.notes.begin(); it != shell.notes.end();) {
        if (std::binary_search(used.begin(), used.end(), it->first)) {
            ++it;
            continue;
        }
        auto next = std::next(it);
        shell.purged_notes.insert_or_assign(it->first, std::move(it->second));
        shell.notes.erase(it);
        it = next;
    }
    if (key != shell.note_layout_key) {
        note_layout::place_note_areas(docs, shell.outlets, shell.notes, layout);
        shell.note_layout_key = std::move(key);
    }
}

}  // namespace

void recompose_notes(std::vector<Page>& pages, Shell& shell, const page::PageLayout& layout) {
    if (!notes_to_place(shell)) return;
    std::vector<document::Document> docs;
    docs.reserve(pages.size());
    for (Page& p : pages) docs.push_back(std::move(p.doc));
    recompose_docs(docs, lists_of(shell), layout);
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i].doc = std::move(docs[i]);
}

namespace {

// Reads the note references of the texts of one object into the watch's next lists, in reading
// order; a text whose revision was read before gives what it gave then.
class RefReader {
public:
    explicit RefReader(NoteRefsWatch& w) : w_(w), read_(w.texts, w.newest, w.by_revision) {
        w_.next_texts.clear();
        w_.next_notes.clear();
        w_.reread = 0;
    }
    ~RefReader() {
        w_.newest = newest_;
        w_.texts.swap(w_.next_texts);
        w_.text_notes.swap(w_.next_notes);
    }
    RefReader(const RefReader&) = delete;
    RefReader& operator=(const RefReader&) = delete;

    void object(const document::Object& obj, std::size_t page) {
        document::for_each_rich_text(
            obj, [&](std::uint64_t revision, const richtext::RichText& rt) { text(revision, rt, page); });
    }

private:
    void text(std::uint64_t revision, const richtext::RichText& rt, std::size_t page) {
        const NoteRefsWatch::Text* was = read_.find(w_.next_texts.size(), revision);
        NoteRefsWatch::Text& n = w_.next_texts.emplace_back();
        n.revision = revision;
        newest_ = std::max(newest_, revision);
        n.first = std::uint32_t(w_.next_notes.size());
        if (was) {
            for (std::uint32_t i = 0; i < was->count; ++i) w_.next_notes.push_back(w_.text_notes[was->first + i]);
        } else {
            ++w_.reread;
            for (const richtext::Paragraph& para : rt.paragraphs)
                for (const richtext::TextRun& run : para.runs)
                    if (run.note) w_.next_notes.push_back(*run.note);
        }
        n.count = std::uint32_t(w_.next_notes.size()) - n.first;
        for (std::uint32_t i = n.first; i < w_.next_notes.size(); ++i) w_.scratch.emplace_back(page, w_.next_notes[i]);
    }

    NoteRefsWatch& w_;
    RevisionLookup<NoteRefsWatch::Text> read_;
    std::uint64_t newest_ = 0;
};

}  // namespace

namespace {

// Where each page's references start in `refs` (in page order), and one past the last page's.
void page_starts(std::span<const std::pair<std::size_t, std::uint32_t>> refs, std::vector<std::size_t>& first) {
    std::fill(first.begin(), first.end(), 0);
    for (const auto& ref : refs) ++first[ref.first + 1];
    for (std::size_t p = 0; p + 1 < first.size(); ++p) first[p + 1] += first[p];
}

// Reads the references of the pages the watch named again; on those pages too, a text whose
// revision was read before gives what it gave then. True when they hold the references they held
// (the other pages' being as the last look read them); otherwise `w.scratch` holds the whole new
// list, and `w.page_first` its pages' stretches.
bool reread_pages(std::span<const Page> pages, std::span<const std::size_t> changed, NoteRefsWatch& w) {
    w.reread = 0;
    w.named_refs.clear();
    w.named_ends.clear();
    bool same = true;
    for (const std::size_t p : changed) {
        const std::size_t start = w.named_refs.size();
        const auto old_first = w.texts.begin() + std::ptrdiff_t(w.text_page_first[p]);
        const auto old_last = w.texts.begin() + std::ptrdiff_t(w.text_page_first[p + 1]);
        w.next_texts.clear();
        for (const document::Object& obj : pages[p].doc.objects)
            document::for_each_rich_text(obj, [&](std::uint64_t revision, const richtext::RichText& rt) {
                NoteRefsWatch::Text n;
                n.revision = revision;
                w.newest = std::max(w.newest, revision);
                const auto was = std::find_if(old_first, old_last,
                                              [&](const NoteRefsWatch::Text& t) { return t.revision == revision; });
                if (was != old_last) {
                    n.first = was->first;
                    n.count = was->count;
                } else {
                    // Appended: the stretches other texts point at stay where they are until the
                    // next look over every page writes the list afresh.
                    ++w.reread;
                    n.first = std::uint32_t(w.text_notes.size());
                    for (const richtext::Paragraph& para : rt.paragraphs)
                        for (const richtext::TextRun& run : para.runs)
                            if (run.note) w.text_notes.push_back(*run.note);
                    n.count = std::uint32_t(w.text_notes.size()) - n.first;
                }
                for (std::uint32_t i = n.first; i < n.first + n.count; ++i) w.named_refs.emplace_back(p, w.text_notes[i]);
                w.next_texts.push_back(n);
            });
        w.named_ends.push_back(w.named_refs.size());
        same = same && std::equal(w.named_refs.begin() + std::ptrdiff_t(start), w.named_refs.end(),
                                  w.refs.begin() + std::ptrdiff_t(w.page_first[p]),
                                  w.refs.begin() + std::ptrdiff_t(w.page_first[p + 1]));
        page_stretches::replace(w.texts, w.text_page_first, p, std::span<const NoteRefsWatch::Text>(w.next_texts));
    }
    if (same) return true;
    std::size_t from = 0, start = 0;  // the first of the last look's and of the named references not yet taken
    for (std::size_t k = 0; k < changed.size(); ++k) {
        w.scratch.insert(w.scratch.end(), w.refs.begin() + std::ptrdiff_t(from),
                         w.refs.begin() + std::ptrdiff_t(w.page_first[changed[k]]));
        w.scratch.insert(w.scratch.end(), w.named_refs.begin() + std::ptrdiff_t(start),
                         w.named_refs.begin() + std::ptrdiff_t(w.named_ends[k]));
        start = w.named_ends[k];
        from = w.page_first[changed[k] + 1];
    }
    w.scratch.insert(w.scratch.end(), w.refs.begin() + std::ptrdiff_t(from), w.refs.end());
    page_starts(w.scratch, w.page_first);
    return false;
}

}  // namespace

void recompose_notes(std::vector<Page>& pages, Shell& shell, const page::PageLayout& layout, NoteRefsWatch& w,
                     std::size_t current) {
    if (!notes_to_place(shell)) {
        // Looks skipped here would hide what changed meanwhile from the next one.
        w.pages.forget();
        return;
    }
    w.scratch.clear();
    const std::optional<std::span<const std::size_t>> changed =
        w.pages.look(pages.size(), current, [&](std::size_t i) -> const document::Document& { return pages[i].doc; });
    bool same_refs = false;
    if (changed && w.valid && w.page_first.size() == pages.size() + 1 &&
        w.text_page_first.size() == pages.size() + 1) {
        same_refs = reread_pages(pages, *changed, w);
    } else {
        w.text_page_first.clear();
        {
            RefReader read(w);
            for (std::size_t p = 0; p < pages.size(); ++p) {
                w.text_page_first.push_back(w.next_texts.size());
                for (const document::Object& obj : pages[p].doc.objects) read.object(obj, p);
            }
            w.text_page_first.push_back(w.next_texts.size());
        }
        w.page_first.resize(pages.size() + 1);
        page_starts(w.scratch, w.page_first);
        same_refs = w.scratch == w.refs;
    }
    bool same = w.valid && same_refs && w.key == shell.note_layout_key && w.ids.size() == shell.notes.size();
    if (same) {
        auto id = w.ids.begin();
        for (const auto& [k, note] : shell.notes) same = same && *id++ == k;
    }
    if (same) return;
    recompose_notes(pages, shell, layout);
    if (!same_refs) w.refs.swap(w.scratch);
    w.ids.clear();
    for (const auto& [k, note] : shell.notes) w.ids.push_back(k);
    w.key = shell.note_layout_key;
    w.valid = true;
}

bool load_document(const std::filesystem::path& path, std::vector<Page>& pages, std::size_t& current,
                   page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell) {
    // The page edited as a master is set aside: its references are not in the note lists.
    return install_document(ready_project(file_io::open_file(path, fonts), !shell.master_edit), path, pages, current,
                            layout, shell);
}

std::expected<ReadyProject, std::string> ready_project(std::expected<file_io::Project, std::string> opened,
                                                       bool place_notes) {
    if (!opened) return std::unexpected(std::move(opened.error()));
    ReadyProject ready;
    ready.project = std::move(*opened);
    file_io::Project& project = ready.project;
    std::vector<document::Document> docs = std::move(project.pages);
    project.pages.clear();
    if (docs.empty()) docs.emplace_back();

    if (place_notes && !project.notes.empty())
        recompose_docs(docs, {project.notes, ready.purged_notes, ready.note_layout_key, project.outlets},
                       project.layout);
    // The placed note areas belong to the opened state: opening records no undo step.
    // Each page copies itself as its undo baseline, the most of what installing a long book
    // costs; the copies are independent.
    std::vector<std::optional<Page>> made(docs.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, docs.size()),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i)
                              made[i].emplace(std::move(docs[i]));
                      });
    ready.pages.reserve(made.size());
    for (std::optional<Page>& p : made) ready.pages.push_back(std::move(*p));
    return ready;
}

bool install_document(std::expected<ReadyProject, std::string> ready, const std::filesystem::path& path,
                      std::vector<Page>& pages, std::size_t& current, page::PageLayout& layout, Shell& shell) {
    if (!ready) {
        shell.note_failure("Open failed: ", ready.error());
        return false;
    }
    file_io::Project& project = ready->project;
    layout = project.layout;
    current = 0;  // the page stored in the file is not used

    shell.path = path;
    shell.reframe = true;
    reset_project_lists(shell);
    shell.doc_colors = std::move(project.doc_colors);
    shell.swatches = std::move(project.swatches);
    shell.gstyles = std::move(project.gstyles);
    shell.doc_fonts = std::move(project.doc_fonts);
    shell.bookmarks = std::move(project.bookmarks);
    shell.masters = std::move(project.masters);
    shell.notes = std::move(project.notes);
    shell.purged_notes = std::move(ready->purged_notes);
    shell.note_layout_key = std::move(ready->note_layout_key);
    shell.outlets = std::move(project.outlets);
    shell.next_note_id = project.next_note_id;
    shell.comments = std::move(project.comments);
    shell.next_comment_id = project.next_comment_id;
    shell.note_recent(path);
    pages = std::move(ready->pages);
    shell.unsaved = false;
    return true;
}

}  // namespace ui

namespace ui {

file_io::Project project_of(const page::PageLayout& layout, std::size_t current,
                            std::vector<document::Document> pages, const Shell& shell) {
    file_io::Project p;
    p.layout = layout;
    p.current = current;
    p.pages = std::move(pages);
    p.masters = shell.masters;
    p.bookmarks = shell.bookmarks;
    p.doc_fonts = shell.doc_fonts;
    p.doc_colors = shell.doc_colors;
    p.swatches = shell.swatches;
    p.gstyles = shell.gstyles;
    p.outlets = shell.outlets;
    p.notes = shell.notes;
    p.next_note_id = shell.next_note_id;
    p.comments = shell.comments;
    p.next_comment_id = shell.next_comment_id;
    return p;
}

bool save_to(const std::filesystem::path& path, const std::vector<Page>& pages, std::size_t current,
             const page::PageLayout& layout, const text::FontLibrary& fonts, Shell& shell) {
    std::vector<document::Document> docs;
    docs.reserve(pages.size());
    for (const Page& p : pages) docs.push_back(p.doc);
    const file_io::Project project = project_of(layout, current, std::move(docs), shell);
    // Written beside the target and renamed over it: a failure keeps the earlier file whole.
    if (auto saved = file_io::save_file(path, project, fonts); !saved) {
        shell.note_failure("Save failed: ", saved.error());
        return false;
    }
    shell.path = path;
    shell.unsaved = false;
    shell.note_recent(path);
    return true;
}

}  // namespace ui
