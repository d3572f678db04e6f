// The open document's page list as the body flow reaches it, and the text-thread commands that
// work across it ("Thread Text Blocks", "Split Chain Here", "Exclude from Chain").
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flow/thread.h"
#include "tools/body.h"
#include "ui/shell/shell.h"

namespace text {
class FontLibrary;
}

namespace ui {

// A fresh page of its own: a default document that is its own undo baseline.
Page new_page();

// The application's page list for the length of one call into the body flow. Owns nothing.
class UiPages final : public body::Pages {
public:
    UiPages(std::vector<Page>& pages, std::size_t& current) : pages_(pages), current_(current) {}

    std::size_t len() const override { return pages_.size(); }
    const document::Document& doc(std::size_t i) const override { return pages_[i].doc; }
    document::Document& doc_mut(std::size_t i) override { return pages_[i].doc; }
    // The document becomes a page with a history of its own; the current page stays current.
    void insert(std::size_t i, document::Document doc) override;
    // Drops the page, history and all; the caller sets the current index.
    void remove(std::size_t i) override;
    std::size_t current() const override { return current_; }
    void set_current(std::size_t i) override { current_ = i; }

private:
    std::vector<Page>& pages_;
    std::size_t& current_;
};

// One more than the largest flow id of a top-level frame on any page; 1 when there is none.
std::uint32_t fresh_flow(const std::vector<Page>& pages);
// Refits a flow whose frames changed: the last of several frames grows with its text, and every
// other frame without a set height is fixed at the height of its whole text. Every frame of the
// flow is laid out again by the next reflow.
void renormalize_flow(std::vector<Page>& pages, std::uint32_t flow, const text::FontLibrary& fonts);

// The flow ids of the selected frames, in selection order, repeats kept.
std::vector<std::uint32_t> selected_flow_ids(const document::Document& page);
// The selected frames that are not body frames, in selection order.
std::vector<std::size_t> selected_text_frames(const document::Document& page);

// The thread commands, on the current page. Each sets `unsaved` when it changed anything.
// Two or more selected frames become one new chain, in page and object order.
void thread_text_blocks(std::vector<Page>& pages, std::size_t current, const text::FontLibrary& fonts,
                        bool& unsaved);
// The edited (else the primary) frame and those after it in its chain start a chain of their own.
void split_chain_here(std::vector<Page>& pages, std::size_t current, const text::FontLibrary& fonts, bool& unsaved);
// The edited (else the primary) frame leaves its chain, keeping the text it shows.
void exclude_from_chain(std::vector<Page>& pages, std::size_t current, const text::FontLibrary& fonts,
                        bool& unsaved);

}  // namespace ui
