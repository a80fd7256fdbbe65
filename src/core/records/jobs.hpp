#pragma once
// Where background work is handed: the platform's blocking job pool, or a test's runner.
#include <functional>

namespace vigilor {

class JobRunner {
public:
    virtual ~JobRunner() = default;
    // Starts `job` in the background; never waits for it.
    virtual void submit(std::function<void()> job) = 0;
    // Whether any job is running at this moment (a runner that cannot tell says no).
    virtual bool busy() const { return false; }
};

}  // namespace vigilor
