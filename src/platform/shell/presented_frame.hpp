#pragma once
// What the window last put on the screen, kept as the bytes of its draw data: a frame that
// would draw the very same picture at the same size is not rendered again. Rendering with the
// software rasteriser costs far more than the rest of an idle frame.
#include <vector>

struct ImDrawData;

namespace vigilor {

class PresentedFrame {
public:
    // Whether `data` at this framebuffer size draws exactly the picture presented last, with
    // nothing lost since (see forget). Keeps `data` for presented().
    bool unchanged(const ImDrawData& data, int width, int height);
    // The frame last given to unchanged() was rendered and shown.
    void presented();
    // What is on the screen can no longer be trusted: the window was exposed, or the font
    // texture the draw data refers to was made again.
    void forget() { valid_ = false; }

private:
    std::vector<unsigned char> shown_;  // the picture on the screen
    std::vector<unsigned char> next_;   // the one of the current frame
    bool valid_ = false;
};

}  // namespace vigilor
