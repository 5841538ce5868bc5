// Starting threads through one replaceable function.
#include "Threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

std::thread StartSystemThread(std::function<void()> work) { return std::thread(std::move(work)); }

std::atomic<ThreadStarter> gStarter{&StartSystemThread};

// The pool of the last job, parked for the next one of the same size.
std::mutex gKeptMutex;
std::unique_ptr<WorkerPool> gKept;

// Drops the kept pool outside the lock: its threads are joined.
void DropKeptPool()
{
    std::unique_ptr<WorkerPool> dropped;
    const std::lock_guard lock(gKeptMutex);
    dropped.swap(gKept);
}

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
    // Threads started the old way are not kept for jobs that start them the new way.
    DropKeptPool();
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

namespace {

// Waits a little for `ready` before a thread blocks: waking a parked thread takes the system
// tens of microseconds (a hundred in a virtual machine), a good part of a short task, and the
// next stage of a job often comes that soon.
template <class Ready>
void Spin(Ready ready)
{
    constexpr auto kSpin = std::chrono::microseconds(100);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (!ready() && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

}  // namespace

WorkerPool::WorkerPool(int workers)
{
    // Started by the calling thread before it works: a thread that starts the next and then
    // works is often put on its own processor by the system, behind itself, for a time slice.
    // Only this thread touches the group.
    for (int i = 0; i < workers; ++i)
        if (!group_.Start([this] { Work(); }))
            break;  // the system gives no more: the job goes on with those started
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    group_.JoinAll();
}

void WorkerPool::Work()
{
    std::uint64_t seen = 0;
    for (;;) {
        Spin([&] { return posted_.load() > seen || ending_.load(); });
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return ending_ || posted_ > seen; });
        if (posted_ == seen)
            return;  // ending, with no task left
        seen = posted_;
        const std::function<void()>& task = *task_;
        lock.unlock();
        task();
        lock.lock();
        if (++finished_ == Workers())
            done_.notify_all();
    }
}

void WorkerPool::Run(const std::function<void()>& task, const std::function<void()>& own,
                     const std::function<void()>& waiting, std::chrono::milliseconds interval)
{
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        finished_ = 0;
        ++posted_;
    }
    wake_.notify_all();
    std::exception_ptr error;
    try {
        own();
    } catch (...) {
        error = std::current_exception();
    }
    Spin([&] { return finished_.load() == Workers(); });
    std::unique_lock lock(mutex_);
    while (!done_.wait_for(lock, interval, [&] { return finished_ == Workers(); })) {
        if (error)
            continue;
        lock.unlock();
        try {
            waiting();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
    }
    task_ = nullptr;
    // Only once no thread works on the task any more: it may live on the caller's stack.
    if (error)
        std::rethrow_exception(error);
}

std::unique_ptr<WorkerPool> TakeWorkerPool(int workers)
{
    if (workers == 0)
        return std::make_unique<WorkerPool>(0);  // the kept one stays for a job of threads
    {
        const std::lock_guard lock(gKeptMutex);
        if (gKept && gKept->Threads() == workers + 1)
            return std::move(gKept);
    }
    DropKeptPool();
    return std::make_unique<WorkerPool>(workers);
}

void KeepWorkerPool(std::unique_ptr<WorkerPool> pool)
{
    const std::lock_guard lock(gKeptMutex);
    if (!gKept && pool->Threads() > 1)
        gKept = std::move(pool);
}
