// Where every thread of the program is started (smo-cli's workers and reader, the replications):
// the system may refuse a thread (a small address space, a cap on processes), and then the work
// goes on with the threads it gave, or on the calling thread alone; tests refuse threads here.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The processors this process may run on (its affinity mask, as taskset sets it), at least 1:
// the one count behind every default number of threads.
int ProcessorCount();

// A thread running work, or std::system_error (std::bad_alloc) when none can be had.
std::thread StartThread(std::function<void()> work);

// How threads are started; a test puts one in that refuses after a few, and nullptr back.
using ThreadStarter = std::thread (*)(std::function<void()> work);
void SetThreadStarter(ThreadStarter starter);

// Threads started one by one as far as the system gives them, and all joined when the group
// ends, so that a refusal or an error never leaves a running thread behind.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ~ThreadGroup() { JoinAll(); }
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // False when the system gives no more threads; the work has then not started.
    bool Start(std::function<void()> work);
    void JoinAll();
    std::size_t Count() const { return threads_.size(); }
    bool Empty() const { return threads_.empty(); }

private:
    std::vector<std::thread> threads_;
};

// Threads kept for one job of many tasks: each task runs on every thread of the pool and on
// the calling thread together, and the threads wait parked between tasks, so that a job of
// several parts starts them once. They are started when the pool is made, as far as the system
// gives them.
class WorkerPool {
public:
    // Up to `workers` threads beside the calling thread (none for 0).
    explicit WorkerPool(int workers);
    // The threads told to end, and joined.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `task` on every thread of the pool and `own` on the calling thread; returns when
    // all have returned, calling `waiting` on the calling thread every `interval` meanwhile.
    // `task` may not throw; an error of `own` or `waiting` is thrown again once all are through.
    void Run(const std::function<void()>& task, const std::function<void()>& own,
             const std::function<void()>& waiting, std::chrono::milliseconds interval);
    // The threads of the pool, the calling thread included.
    int Threads() const { return 1 + Workers(); }

private:
    void Work();
    int Workers() const { return static_cast<int>(group_.Count()); }

    // Changed under the mutex; the counts are also read without it while a thread spins.
    std::mutex mutex_;
    std::condition_variable wake_;          // a new task, or the end
    std::condition_variable done_;          // the last thread through with its task
    std::atomic<int> finished_{0};          // threads through with the task under way
    std::atomic<std::uint64_t> posted_{0};  // tasks handed out
    const std::function<void()>* task_ = nullptr;
    std::atomic<bool> ending_{false};
    ThreadGroup group_;  // last: joined before the rest goes
};

// A pool of `workers` threads: the one a job before kept, if it has as many, else a new one.
// Jobs of a few milliseconds in a row (a window's presses) would spend a good part of their
// time starting threads and waiting for their ends.
std::unique_ptr<WorkerPool> TakeWorkerPool(int workers);
// Keeps a pool parked for the next job; with one kept already, this one ends.
void KeepWorkerPool(std::unique_ptr<WorkerPool> pool);
