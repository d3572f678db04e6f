/*
 * Turns key presses into edits of the current page and ties the object clipboard to the system
 * clipboard. A copy keeps the objects here, then exports them as text, an image or a single
 * placeholder character, and remembers a fingerprint of what was put out. A later paste compares
 * that fingerprint with what the system clipboard holds now: when they are equal the objects
 * themselves are pasted, otherwise the outside content is used. The fingerprint must therefore
 * change only when the system clipboard took the new content.
 */
#include "ui/shell/shortcuts.h"

#include "editing/para_edit.h"
#include "flow/story.h"
#include "model/document.h"
#include "model/view.h"
#include "render/image_io.h"
#include "render/raster.h"
#include "text/text_detail.h"
#include "tools/arrange.h"
#include "tools/body.h"
#include "tools/edit.h"
#include "tools/path_ops.h"
#include "tools/tools.h"
#include "ui/canvas/text_input.h"
#include "ui/shell/clipboard.h"
#include "ui/shell/slots.h"

#include <imgui.h>

namespace ui {

void arrange_keys(FrameKeys& keys, document::Document& page) {
    // A call without modifier arguments also accepts a press with Shift held, which the `k->shift`
    // tests in edit_keys rely on. Asked first, the plain ']' would take Shift+Cmd+] as a single
    // step.
    if (keys.take_command(']', true, false)) tools::restack_selection(page, tools::kBringToFront);
    if (keys.take_command('[', true, false)) tools::restack_selection(page, tools::kSendToBack);
    if (keys.take_command(']')) tools::restack_selection(page, tools::kBringForward);
    if (keys.take_command('[')) tools::restack_selection(page, tools::kSendBackward);
    if (keys.take_command('8')) tools::make_compound(page);
    if (keys.take_command('j', false, true)) tools::average_selected(page);
    else if (keys.take_command('j')) tools::join_selected(page);
}

EditFlags edit_keys(FrameKeys& keys, std::vector<document::Object>& clipboard, document::Document& page,
                    const text::FontLibrary& fonts) {
    EditFlags flags;
    // The copy, cut and paste events, in the order they came.
    keys.take_each([&](const KeyPress& k) {
        // With nothing selected neither clipboard is touched: the system clipboard may hold
        // what another program put there.
        if (k.key == kKeyCopy || (k.ctrl && k.key == 'c')) {
            if (std::vector<document::Object> taken = edit::copy(page); !taken.empty()) {
                clipboard = std::move(taken);
                flags.copied = true;
            }
        } else if (k.key == kKeyCut || (k.ctrl && k.key == 'x')) {
            if (std::vector<document::Object> taken = edit::cut(page); !taken.empty()) {
                clipboard = std::move(taken);
                flags.copied = true;
            }
        } else if (k.key == kKeyPaste || (k.ctrl && k.key == 'v')) {
            // Only noted here: the paste waits until the other keys of this step are handled, so a
            // duplicate or group pressed in the same pass comes before it.
            flags.paste_requested = true;
        } else {
            // Presses that are not clipboard events stay for the command tests below.
            return false;
        }
        return true;
    });
    if (const KeyPress* k = keys.take_command('d')) {
        if (k->shift) tools::transform_again(page);
        else tools::smart_duplicate(page);
    }
    if (const KeyPress* k = keys.take_command('g')) {
        if (k->shift) tools::ungroup(page);
        else tools::group(page);
    }
    if (const KeyPress* k = keys.take_command('7')) {
        if (k->alt) tools::release_clip(page);
        else tools::make_clip(page);
    }
    if (keys.take_command('o', true, false)) edit::create_outlines(page, fonts);
    return flags;
}

namespace {

// With the Body text tool a pasted text goes to the end of the page's body frame.
std::optional<std::pair<std::size_t, std::size_t>> paste_into_body(document::Document& page, const std::string& text) {
    if (text.empty()) return std::nullopt;
    const std::optional<std::size_t> frame = body::body_frame_index(page);
    if (!frame) return std::nullopt;
    const auto* f = page.objects[*frame].get_if<document::ParagraphText>();
    // The caret goes to the end of the frame's text, or to 0 when the object gives no paragraph
    // text. The caret returned is read after the insertion.
    enter_para_edit(page, *frame, f ? story::flat_len(f->content) : 0);
    para_edit::insert(page, text);
    return std::pair{*frame, page.caret};
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> paste(std::span<const document::Object> clipboard,
                                                         document::Document& page, tools::Tool tool,
                                                         const view::Viewport& view, Memory& memory) {
    // One reading serves the comparison and the paste: the image helper runs at most once.
    ClipReading held(system_clipboard());
    const std::uint64_t* ours = memory.find(mem::kClipFingerprint);
    // The stored fingerprint and the object clipboard are tested first, so the system clipboard's
    // content is fingerprinted only when there is something to compare it with.
    if (ours && !clipboard.empty() && *ours == held.fingerprint()) {
        edit::paste(page, clipboard);
        return std::nullopt;
    }
    if (tool == tools::Tool::BodyText && held.text())
        if (auto edit = paste_into_body(page, *held.text())) return edit;
    system_paste(page, view, held);
    return std::nullopt;
}

std::string export_text(std::span<const document::Object> objects) {
    std::string out;
    for (const document::Object& o : objects) {
        // A point text "A" and a frame "B" give "A\nB\n". Other objects add nothing, and groups
        // are not searched, so a copied group of texts goes out as an image.
        if (const auto* t = o.get_if<document::TextObject>()) out += t->text() + '\n';
        else if (const auto* f = o.get_if<document::ParagraphText>()) out += f->content.plain_text() + '\n';
    }
    return out;
}

std::optional<std::uint64_t> copy_objects_as_image(std::span<const document::Object> objects,
                                                   const document::Document& page, const text::FontLibrary& fonts) {
    if (objects.empty()) return std::nullopt;
    document::Object one;
    // Several objects are copied into one group because rasterize is given a single object.
    if (objects.size() == 1) {
        one = objects.front();
    } else {
        document::Group g;
        g.children.assign(objects.begin(), objects.end());
        one = document::Object(std::move(g));
    }
    std::optional<raster::Picture> pic = raster::rasterize(one, fonts, page.embedded_font_data(), 2.0);
    if (!pic) return std::nullopt;
    // Decoded for the fingerprint, which samples the pixels; the clipboard takes the PNG as made.
    const std::optional<vg::Image> im = image_io::decode(pic->png);
    if (!im || !im->rgba) return std::nullopt;
    // Returned only once the clipboard has taken the image, so a refusal at any step leaves the
    // caller's stored fingerprint alone.
    const std::uint64_t fp = fp_image(im->width, im->height, *im->rgba);
    OpenClipboard clip(system_clipboard());
    if (!clip || !clip->set_image(ClipImage{im->width, im->height, *im->rgba, std::move(pic->png)})) return std::nullopt;
    return fp;
}

namespace {

// The text on the system clipboard and its fingerprint kept, when the clipboard took it. A refused
// text leaves the last fingerprint, which still describes what the clipboard holds.
void put_text(std::string_view text, Memory& memory) {
    OpenClipboard clip(system_clipboard());
    if (clip && clip->set_text(text)) memory.set(mem::kClipFingerprint, fp_text(text));
}

}  // namespace

void export_copy(std::span<const document::Object> objects, const document::Document& page,
                 const text::FontLibrary& fonts, Memory& memory) {
    const std::string text = export_text(objects);
    // Each text adds a line feed, so the trimmed text is tested: two empty frames give "\n\n" and
    // go on to the image.
    if (!text::detail::trim_unicode(text).empty()) {
        put_text(text, memory);
        return;
    }
    if (std::optional<std::uint64_t> fp = copy_objects_as_image(objects, page, fonts)) {
        memory.set(mem::kClipFingerprint, *fp);
        return;
    }
    // This one character gives the system clipboard a content with a known fingerprint, so the
    // next paste still recognises the program's own copy and pastes the objects.
    static constexpr std::string_view kObjectReplacement = "\xEF\xBF\xBC";
    put_text(kObjectReplacement, memory);
}

// ---- The pass's steps ----

void arrange_keys(Pass& pass) { arrange_keys(pass.memory.keys, pass.page()); }

void edit_keys(Pass& pass) {
    const EditFlags flags = edit_keys(pass.memory.keys, pass.clipboard, pass.page(), pass.fonts);
    // The paste runs before the export, so it compares against the system clipboard as it was
    // before a copy in the same pass is exported.
    if (flags.paste_requested)
        if (auto edit = paste(pass.clipboard, pass.page(), pass.tool, pass.view, pass.memory))
            pass.requests.body_edit = edit;
    if (flags.copied) export_copy(pass.clipboard, pass.page(), pass.fonts, pass.memory);
}

}  // namespace ui
