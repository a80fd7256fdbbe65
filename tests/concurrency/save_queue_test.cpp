// Writes in the background: one write per file at a time, a later snapshot never overtaken
// by an earlier one, and the exit's write last.
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/store/save_queue.hpp"

namespace vigilor {
namespace {

// Writes that record their order; the first of them waits until the gate opens.
struct Writes {
    std::mutex mutex;
    std::vector<std::string> done;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> most_at_once{0};

    SaveQueue::Write write(std::string name, bool gated = false) {
        return [this, name, gated]() -> Status<std::string> {
            const int now = ++running;
            int seen = most_at_once.load();
            while (now > seen && !most_at_once.compare_exchange_weak(seen, now)) {}
            if (gated) opened.wait();
            {
                std::scoped_lock lock(mutex);
                done.push_back(name);
            }
            --running;
            return Unit{};
        };
    }
};

TEST(SaveQueue, ALaterSnapshotIsNeverOvertakenAndAWaitingOneIsReplaced) {
    Writes w;
    SaveQueue queue;
    const auto first = queue.submit("pilots.json", w.write("first", true));
    while (w.running.load() == 0) std::this_thread::yield();  // the first is being written
    queue.submit("pilots.json", w.write("second"));          // waits, then is replaced
    const auto third = queue.submit("pilots.json", w.write("third"));
    w.gate.set_value();
    queue.wait_idle();
    EXPECT_EQ(w.done, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(w.most_at_once.load(), 1);
    const auto outcomes = queue.take_outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].ticket, first);
    EXPECT_EQ(outcomes[1].ticket, third);
    EXPECT_TRUE(queue.take_outcomes().empty());
}

TEST(SaveQueue, TheExitWriteWaitsForTheRunningOneAndComesLast) {
    Writes w;
    SaveQueue queue;
    queue.submit("pilots.json", w.write("running", true));
    while (w.running.load() == 0) std::this_thread::yield();
    // Dropped when the exit's write comes before its turn: the exit's snapshot is newer.
    queue.submit("pilots.json", w.write("waiting"));
    std::thread exit([&] { EXPECT_TRUE(queue.write_now("pilots.json", w.write("exit"))); });
    w.gate.set_value();
    exit.join();
    queue.wait_idle();
    ASSERT_GE(w.done.size(), 2u);
    EXPECT_EQ(w.done.front(), "running");
    EXPECT_EQ(w.done.back(), "exit");
    EXPECT_EQ(w.most_at_once.load(), 1);
}

TEST(SaveQueue, FailuresComeBackAsOutcomes) {
    SaveQueue queue;
    queue.submit("threat.conf", [] { return Status<std::string>(Err{std::string("Permission denied")}); });
    queue.wait_idle();
    const auto outcomes = queue.take_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].file, "threat.conf");
    ASSERT_FALSE(outcomes[0].result);
    EXPECT_EQ(outcomes[0].result.error(), "Permission denied");
}

}  // namespace
}  // namespace vigilor
