/*
 * Detects idle frames by flattening the draw data into bytes and comparing them with those of the
 * last picture shown. unchanged() fills next_, and after rendering presented() makes it shown_, so
 * the two must be called in that order for a frame.
 */
#include "platform/shell/presented_frame.hpp"

#include <imgui.h>

#include <cstring>

namespace vigilor {
namespace {

// An empty ImGui buffer may have a null data pointer, which memcpy must not be given.
void put(std::vector<unsigned char>& out, const void* data, size_t size) {
    if (size == 0) return;
    const size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

template <typename T>
void put_value(std::vector<unsigned char>& out, const T& value) {
    // Copies raw bytes, so T must be trivially copyable. Commands are passed field by field, which
    // keeps indeterminate padding bytes out of the comparison.
    put(out, &value, sizeof value);
}

// Everything the renderer reads: the frame's size and position, then per draw list its
// commands (clip rectangle, texture, offsets, counts, callback) and its vertex and index bytes.
void serialise(const ImDrawData& data, int width, int height, std::vector<unsigned char>& out) {
    out.clear();
    put_value(out, width);
    put_value(out, height);
    put_value(out, data.DisplayPos);
    put_value(out, data.DisplaySize);
    put_value(out, data.FramebufferScale);
    put_value(out, data.CmdListsCount);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        // Each count precedes its items, so differently divided lists cannot yield the same bytes.
        put_value(out, list.CmdBuffer.Size);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            put_value(out, cmd.ClipRect);
            put_value(out, cmd.TextureId);
            put_value(out, cmd.VtxOffset);
            put_value(out, cmd.IdxOffset);
            put_value(out, cmd.ElemCount);
            put_value(out, cmd.UserCallback);
            put_value(out, cmd.UserCallbackData);
        }
        put_value(out, list.VtxBuffer.Size);
        put(out, list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.size_in_bytes()));
        put_value(out, list.IdxBuffer.Size);
        put(out, list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.size_in_bytes()));
    }
}

}  // namespace

bool PresentedFrame::unchanged(const ImDrawData& data, int width, int height) {
    serialise(data, width, height, next_);
    // The sizes are compared first because memcmp reads next_.size() bytes from both buffers.
    return valid_ && next_.size() == shown_.size() && std::memcmp(next_.data(), shown_.data(), next_.size()) == 0;
}

void PresentedFrame::presented() {
    // Swapping avoids a copy and keeps both allocations; the old bytes left in next_ are cleared
    // by the next serialise.
    shown_.swap(next_);
    valid_ = true;
}

}  // namespace vigilor
