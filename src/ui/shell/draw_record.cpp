/*
 * Serialises a frame's draw data into `now_`, compares it byte for byte with the previous call's
 * record in `last_`, then swaps the two, so the new record becomes the reference and the old one's
 * storage is reused.
 */
#include "ui/shell/draw_record.h"

#include <imgui.h>

#include <cstring>

namespace ui {

namespace {

// Appends the value's raw bytes, so `T` must be trivially copyable and free of padding; structs
// are therefore passed member by member.
template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// The length goes first, so that bytes shifted from one buffer to the next cannot yield an equal
// record.
void put_bytes(std::vector<unsigned char>& out, const void* data, std::size_t size) {
    put(out, size);
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + size);
}

}  // namespace

bool DrawRecord::same_as_last(const ImDrawData& data) {
    now_.clear();
    // Emptying `last_` makes the next valid frame compare as different too.
    if (!data.Valid) {
        last_.clear();
        return false;
    }
    put(now_, data.DisplayPos.x);
    put(now_, data.DisplayPos.y);
    put(now_, data.DisplaySize.x);
    put(now_, data.DisplaySize.y);
    put(now_, data.FramebufferScale.x);
    put(now_, data.FramebufferScale.y);
    put(now_, data.CmdListsCount);
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        // A vertex is floats and a packed colour, without padding between them.
        static_assert(sizeof(ImDrawVert) == sizeof(ImVec2) * 2 + sizeof(ImU32));
        put_bytes(now_, list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        put_bytes(now_, list.IdxBuffer.Data, std::size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        put(now_, list.CmdBuffer.Size);
        // Field by field: a command's padding holds no meaning and need not repeat.
        for (const ImDrawCmd& c : list.CmdBuffer) {
            put(now_, c.ClipRect.x);
            put(now_, c.ClipRect.y);
            put(now_, c.ClipRect.z);
            put(now_, c.ClipRect.w);
            put(now_, c.TextureId);
            put(now_, c.VtxOffset);
            put(now_, c.IdxOffset);
            put(now_, c.ElemCount);
            put(now_, c.UserCallback);
            put(now_, c.UserCallbackData);
        }
    }
    // `last_` is empty on the first call and after invalid data; equal sizes keep `memcmp` within
    // both buffers.
    const bool same = !last_.empty() && last_.size() == now_.size() &&
                      std::memcmp(last_.data(), now_.data(), now_.size()) == 0;
    last_.swap(now_);
    return same;
}

}  // namespace ui
