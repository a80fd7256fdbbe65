#pragma once
// The "Watch the clipboard" switch's machinery, owned by the main thread: it starts the
// watcher when the switch turns on and stops it (closing its X connection) when it turns off,
// and hands each frame the texts copied since the last one.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_watcher.hpp"
#include "core/paste/clipboard_text.hpp"
#include "core/records/locked.hpp"

namespace vigilor {

class ClipboardFeed {
public:
    // `wake` is called on the watcher's thread after each text, to wake the frame loop.
    explicit ClipboardFeed(std::function<void()> wake, ClipboardWatchOptions options = {});
    ~ClipboardFeed();
    ClipboardFeed(const ClipboardFeed&) = delete;
    ClipboardFeed& operator=(const ClipboardFeed&) = delete;

    // Why the clipboard cannot be watched here (no display, no XFixes), or none.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    // Every frame, with the switch's value: starts or stops the watcher. Texts copied while
    // the switch was off are never taken.
    void follow(bool on);
    bool watching() const { return watcher_ != nullptr; }
    // The texts copied since the last call, in order, less those identical to the text taken
    // just before them.
    std::vector<std::string> take();

private:
    using Inbox = Locked<std::vector<std::string>>;
    std::function<void()> wake_;
    ClipboardWatchOptions options_;
    std::optional<std::string> unavailable_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::unique_ptr<ClipboardWatcher> watcher_;
    ClipboardRepeats repeats_;
};

}  // namespace vigilor
