/*
 * Carries copied texts from the watcher's thread to the caller: the watcher's callback appends to
 * a shared, locked inbox, and take swaps it out whole before filtering repeats.
 */
#include "clipboard_feed.hpp"

namespace vigilor {

ClipboardFeed::ClipboardFeed(std::function<void()> wake, ClipboardWatchOptions options)
    : wake_(std::move(wake)), options_(std::move(options)), unavailable_(ClipboardWatcher::unavailable(options_.display)) {}

ClipboardFeed::~ClipboardFeed() = default;

void ClipboardFeed::follow(bool on) {
    // A failed start fills unavailable_, so later calls with true stop here instead of trying
    // again.
    if (on == watching() || (on && unavailable_)) return;
    if (!on) {
        watcher_.reset();  // joins the thread: nothing is delivered after this
        // Cleared only after the watcher is gone, or a text delivered in between would reach the
        // next take.
        inbox_->write()->clear();
        return;
    }
    auto started = ClipboardWatcher::start(
        [inbox = inbox_, wake = wake_](std::string text) {
            inbox->write()->push_back(std::move(text));
            if (wake) wake();
        },
        options_);
    if (!started) {
        unavailable_ = started.error();
        return;
    }
    watcher_ = std::move(*started);
}

std::vector<std::string> ClipboardFeed::take() {
    std::vector<std::string> texts;
    texts.swap(*inbox_->write());
    std::vector<std::string> fresh;
    for (std::string& text : texts)
        if (repeats_.take(text)) fresh.push_back(std::move(text));
    return fresh;
}

}  // namespace vigilor
