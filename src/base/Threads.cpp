/*
 * Starts count - 1 helper threads and uses the calling thread as the last worker, so a count of 0
 * or 1 starts none.
 */
#include "base/Threads.h"

#include <thread>
#include <vector>

namespace tallyrook {

void RunOnThreads(size_t count, const std::function<void()>& work) {
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < count; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

}  // namespace tallyrook
