#pragma once
// Work shared out over a few threads.

#include <cstddef>
#include <functional>

namespace tallyrook {

// Runs `work` on `count` threads (at least one), this one among them, and
// returns once every one of them has returned. `work` takes its share itself
// (from an atomic counter, say) and must not throw.
void RunOnThreads(size_t count, const std::function<void()>& work);

}  // namespace tallyrook
