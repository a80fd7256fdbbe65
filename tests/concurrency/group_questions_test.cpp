// One question per corporation or alliance at a time: a second lookup waits for the first
// one's answer, but only so long; a question whose answer never comes is asked again.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/lookup/group_questions.hpp"

namespace vigilor {
namespace {

using namespace std::chrono_literals;

void wait_for_waiters(const GroupQuestions& questions, std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (questions.waiting() < n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_EQ(questions.waiting(), n);
}

TEST(GroupQuestions, ASecondAskerWaitsForTheFirstAnswer) {
    GroupQuestions questions;
    ASSERT_TRUE(questions.begin(Group::Corporation, 7));
    EXPECT_TRUE(questions.begin(Group::Alliance, 7));  // another group is asked at once
    auto second = std::async(std::launch::async, [&] { return questions.begin(Group::Corporation, 7, 60s); });
    wait_for_waiters(questions, 1);
    questions.finish(Group::Corporation, 7);
    EXPECT_FALSE(second.get());  // the answer is in the cache: nothing to ask
    EXPECT_EQ(questions.waiting(), 0u);
    EXPECT_TRUE(questions.begin(Group::Corporation, 7));  // a later lookup asks anew
}

TEST(GroupQuestions, AnAnswerThatNeverComesIsWaitedForABoundedTimeThenAskedAgain) {
    GroupQuestions questions;
    ASSERT_TRUE(questions.begin(Group::Alliance, 99));  // this asker never finishes
    auto second = std::async(std::launch::async, [&] { return questions.begin(Group::Alliance, 99, 50ms); });
    ASSERT_EQ(second.wait_for(20s), std::future_status::ready) << "the waiter did not give up";
    EXPECT_TRUE(second.get());  // it asks itself
    // A third waits for the second asker's answer, which comes.
    auto third = std::async(std::launch::async, [&] { return questions.begin(Group::Alliance, 99, 60s); });
    wait_for_waiters(questions, 1);
    questions.finish(Group::Alliance, 99);
    questions.finish(Group::Alliance, 99);
    EXPECT_FALSE(third.get());
}

}  // namespace
}  // namespace vigilor
