// A system clipboard in memory, installed for the length of a test.
#pragma once

#include "ui/shell/clipboard.h"

namespace ui_test {

class FakeClipboard final : public ui::SystemClipboard {
public:
    FakeClipboard() { ui::set_system_clipboard(this); }
    ~FakeClipboard() override { ui::set_system_clipboard(nullptr); }
    FakeClipboard(const FakeClipboard&) = delete;
    FakeClipboard& operator=(const FakeClipboard&) = delete;

    bool open() override {
        if (!reachable) return false;
        ++opened;
        return true;
    }
    void close() override { --opened; }
    std::optional<std::string> text() override { return held_text; }
    std::optional<ui::ClipImage> image() override {
        ++image_reads;
        return held_image;
    }
    bool set_text(std::string_view t) override {
        if (!texts) return false;
        held_text = std::string(t);
        held_image.reset();
        return true;
    }
    bool set_image(const ui::ClipImage& im) override {
        if (!images) return false;
        held_image = im;
        held_text.reset();
        return true;
    }

    // Another program puts this on the clipboard.
    void other_program_copies(std::string t) {
        held_text = std::move(t);
        held_image.reset();
    }

    std::optional<std::string> held_text;
    std::optional<ui::ClipImage> held_image;
    bool reachable = true;
    bool texts = true;   // whether a text can be put there
    bool images = true;  // whether an image can be put there
    int opened = 0;      // opens not yet closed
    int image_reads = 0;  // the desktop runs a helper program for each
};

}  // namespace ui_test
