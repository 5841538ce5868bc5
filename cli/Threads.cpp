// Starting threads through one replaceable function.
#include "Threads.h"

#include <atomic>
#include <exception>
#include <utility>

namespace {

std::thread StartSystemThread(std::function<void()> work) { return std::thread(std::move(work)); }

std::atomic<ThreadStarter> gStarter{&StartSystemThread};

}  // namespace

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
