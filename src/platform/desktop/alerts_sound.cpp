// The alert's sound from the freedesktop sound theme.
#include <canberra.h>

#include <memory>
#include <mutex>

#include "alerts.hpp"

namespace vigilor {
namespace {

// The unique_ptr calls this only for a non-null context, so a sound that was never played destroys
// nothing.
struct ContextFree {
    void operator()(ca_context* context) const { ca_context_destroy(context); }
};

class CanberraSound final : public AlertSound {
public:
    void play() override {
        std::lock_guard lock(mutex_);
        // The context is made on the first play and kept for later ones. A failed creation leaves
        // context_ empty, so the next play tries again.
        if (!context_) {
            ca_context* made = nullptr;
            if (ca_context_create(&made) != CA_SUCCESS) return;  // no sound system: silence
            context_.reset(made);
            ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Vigilor", CA_PROP_APPLICATION_ID,
                                    "org.example.vigilor", nullptr);
        }
        // Playing is asynchronous: the call does not wait for the sound to end.
        ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, "dialog-warning", CA_PROP_EVENT_DESCRIPTION,
                        "Threats arrived in Local", nullptr);
    }

private:
    std::mutex mutex_;
    std::unique_ptr<ca_context, ContextFree> context_;
};

}  // namespace

std::shared_ptr<AlertSound> theme_sound() { return std::make_shared<CanberraSound>(); }

}  // namespace vigilor
