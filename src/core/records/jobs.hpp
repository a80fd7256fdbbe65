#pragma once
// Where background work is handed: the platform's blocking job pool, or a test's runner.
#include <functional>

namespace vigilor {

class JobRunner {
public:
    virtual ~JobRunner() = default;
    // Starts `job` in the background; never waits for it. Such jobs may block for long (a
    // refresh waits its turn at zKillboard's pace).
    virtual void submit(std::function<void()> job) = 0;
    // Starts `job` ahead of every job given to submit() that has not started yet, and never
    // leaves it waiting for those that run: the work of a paste the player is looking at (its
    // names, affiliations and groups) while a thousand refreshes wait their turn. A runner
    // with one line runs it like any other job.
    virtual void submit_ahead(std::function<void()> job) { submit(std::move(job)); }
    // Whether any job is running at this moment (a runner that cannot tell says no).
    virtual bool busy() const { return false; }
};

}  // namespace vigilor
