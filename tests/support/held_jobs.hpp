#pragma once
// A JobRunner that only keeps the jobs it is given: a test runs them when it chooses.
#include <functional>
#include <vector>

#include "core/records/jobs.hpp"

namespace vigilor::testing {

class HeldJobs : public JobRunner {
public:
    void submit(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    // Runs the jobs held now; those they hand on are held in turn.
    void run_all() {
        auto now = std::move(jobs);
        jobs.clear();
        for (auto& job : now) job();
    }
    std::vector<std::function<void()>> jobs;
};

}  // namespace vigilor::testing
