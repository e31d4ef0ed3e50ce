/*
 * Keeps the termination cleanups in one mutex-guarded list; runAll empties the list under the lock
 * and then runs the functions outside it.
 */
#include "platform/TerminationCleanups.h"

#include <mutex>
#include <vector>

#include "platform/Processes.h"

namespace quillore::termination {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_cleanups;
} // namespace

void add(std::function<void()> cleanup)
{
    std::lock_guard lock(g_mutex);
    g_cleanups.push_back(std::move(cleanup));
}

void runAll()
{
    std::vector<std::function<void()>> cleanups;
    {
        std::lock_guard lock(g_mutex);
        // The lock is released before any cleanup runs, so a cleanup that calls add does not
        // block; what it adds waits for a later runAll.
        cleanups.swap(g_cleanups);
    }
    for (const auto& cleanup : cleanups)
        cleanup();
}

} // namespace quillore::termination

namespace quillore {

void runTerminationCleanupsNow()
{
    termination::runAll();
}

} // namespace quillore
