// The text ribbon drawn by headless passes over a page that edits one text frame, pressed where
// its controls were drawn, with the frame's undo checkpoint after every pass.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "ui/pass_rig.h"
#include "ui/ui_probe.h"

namespace ui_test {

using document::ParagraphText;
using richtext::RichText;
using richtext::TextRun;

inline TextRun run(std::string text) {
    TextRun r;
    r.text = std::move(text);
    r.size = 12;
    return r;
}

inline RichText text_of(std::vector<TextRun> runs) {
    RichText t;
    t.paragraphs.resize(1);
    t.paragraphs[0].runs = std::move(runs);
    return t;
}

enum class Where : std::uint8_t { Box, Body, InGroup };

// A page editing one frame, its selection from `anchor` to `caret`, drawn as the window draws it,
// with the frame's undo checkpoint after every pass.
struct Ribbon {
    PassRig rig;
    ui::Theme theme;

    explicit Ribbon(RichText text, std::size_t anchor = 0, std::size_t caret = 0, Where where = Where::Box) {
        theme = ui_test::use_interface_fonts(rig.ui);
        document::Document& d = rig.doc();
        ParagraphText f;
        f.frame.kind = where == Where::Body ? document::FrameKind(document::FrameKind::Page{400})
                                            : document::FrameKind(document::FrameKind::Box{400});
        f.content = std::move(text);
        f.editing = true;
        if (where == Where::InGroup) {
            document::Group g;
            g.children.push_back(document::Object(std::move(f)));
            d.push_object(document::Object(std::move(g)));
            d.edit_path = {0, 0};
        } else {
            d.push_object(document::Object(std::move(f)));
            d.edit_path = {0};
        }
        d.edit_para = 0;
        d.anchor = anchor;
        d.caret = caret;
        rig.app.pages[0].history = history::History(d);
        ui_test::pointer_away();
        pass();
        pass();  // the ribbon's panel takes its measured height
    }
    void pass() {
        rig.pass();
        if (rig.app.pages[0].history.checkpoint(rig.doc(), ImGui::IsAnyMouseDown())) rig.app.shell.unsaved = true;
    }
    const ImGuiWindow* window() const { return rig.ui.shown("##ribbon_body"); }
    const ImGuiWindow* popup() const {
        const ImGuiContext& g = *GImGui;
        return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    }
    const RichText& text() {
        const document::Object& o = rig.doc().objects[0];
        if (const auto* g = o.get_if<document::Group>()) return g->children[0].get_if<ParagraphText>()->content;
        return o.get_if<ParagraphText>()->content;
    }
    const std::vector<TextRun>& runs() { return text().paragraphs[0].runs; }
    std::size_t undo_steps() const { return rig.app.pages[0].history.undo_stack().size(); }

    // Presses where the ribbon (or its open popup) drew this text, then lets the frames settle.
    void click(const std::u32string& label, bool in_popup = false, std::size_t index = 0) {
        const ImGuiWindow* w = in_popup ? popup() : window();
        ASSERT_NE(w, nullptr);
        const auto at = text_at(w, label, index);
        ASSERT_TRUE(at) << "nothing drawn reads " << std::string(label.begin(), label.end());
        click_at(*at);
    }
    void click_at(ImVec2 p) {
        ui_test::click_at([&] { pass(); }, p);
        settle();
    }
    // Passes with the pointer away, past the toolkit's double-click time, so that the next press
    // is a press of its own.
    void settle() {
        ui_test::pointer_away();
        for (int i = 0; i < 20; ++i) pass();
    }
    // Whether the toggle that drew the label at `index` of this text shows selected.
    bool shows_selected(const std::u32string& text, std::size_t index = 0) const {
        const auto at = text_at(window(), text, index);
        return at && ui_test::filled_at(window(), *at, ImGui::GetColorU32(ImGuiCol_ButtonActive));
    }
    void choose_group(const char* name) {
        click(std::u32string(name, name + std::strlen(name)));
    }
};

}  // namespace ui_test
