#pragma once
// The messages a reader's thread has read, waiting for the frame thread: bounded in bytes (as
// message_bytes counts them), the oldest dropped first when it is full.
#include <cstdint>
#include <deque>
#include <iterator>
#include <vector>

#include "chat_log_file.hpp"
#include "core/records/locked.hpp"

namespace vigilor::chatlogs {

class MessageInbox {
public:
    explicit MessageInbox(std::size_t max_bytes) : max_bytes_(max_bytes) {}

    // Moves the batch in (it is left empty); returns how many waiting messages were dropped.
    std::size_t put(std::vector<ChatMessage>& batch) {
        std::size_t dropped = 0;
        {
            auto q = queue_.write();
            for (auto& m : batch) {
                q->bytes += message_bytes(m);
                q->messages.push_back(std::move(m));
            }
            while (q->bytes > max_bytes_ && !q->messages.empty()) {
                q->bytes -= message_bytes(q->messages.front());
                q->messages.pop_front();
                ++dropped;
            }
        }
        batch.clear();
        return dropped;
    }

    // Everything waiting, in the order put.
    std::vector<ChatMessage> take() {
        auto q = queue_.write();
        std::vector<ChatMessage> out(std::make_move_iterator(q->messages.begin()),
                                     std::make_move_iterator(q->messages.end()));
        q->messages.clear();
        q->bytes = 0;
        return out;
    }

private:
    struct Queue {
        std::deque<ChatMessage> messages;
        std::size_t bytes = 0;
    };
    std::size_t max_bytes_;
    Locked<Queue> queue_;
};

}  // namespace vigilor::chatlogs
