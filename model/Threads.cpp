// Starting threads through one replaceable function.
#include "Threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

std::thread StartSystemThread(std::function<void()> work) { return std::thread(std::move(work)); }

std::atomic<ThreadStarter> gStarter{&StartSystemThread};

}  // namespace

int ProcessorCount()
{
#ifdef __linux__
    // hardware_concurrency() counts every processor of the machine; a process held to a few
    // (taskset, a container's cpuset) gains nothing from more threads than it may run on.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::thread StartThread(std::function<void()> work) { return gStarter.load()(std::move(work)); }

void SetThreadStarter(ThreadStarter starter)
{
    gStarter.store(starter ? starter : &StartSystemThread);
}

bool ThreadGroup::Start(std::function<void()> work)
{
    try {
        threads_.reserve(threads_.size() + 1);
        threads_.push_back(StartThread(std::move(work)));
        return true;
    } catch (const std::exception&) {
        // No thread (std::system_error), or no memory for one: the caller does with fewer.
        return false;
    }
}

void ThreadGroup::JoinAll()
{
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}
