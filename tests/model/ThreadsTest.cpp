// The one count of processors follows the affinity mask, as taskset sets it, not the machine;
// the pool of a job's threads runs every task on each of them and the caller.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <sched.h>

#include "Threads.h"

TEST(ProcessorCount, FollowsTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(ProcessorCount(), CPU_COUNT(&saved));

    // Held to the first allowed processor, as `taskset -c N` does.
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int held = ProcessorCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(held, 1);
}

namespace {

std::atomic<int> gStarts{0};
int gAllowed = 0;

// Gives the first gAllowed threads asked for, then refuses as a full address space does.
std::thread StartAllowed(std::function<void()> work)
{
    if (gStarts.fetch_add(1) >= gAllowed)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(work));
}

}  // namespace

// Every task runs once on each thread of the pool and once on the calling thread, task after
// task on the same threads, and Run returns only when all are through; a pool the system
// refuses threads goes on with those it gave, or with the calling thread alone.
TEST(WorkerPool, RunsEachTaskOnEveryThreadOnceAndWaitsForAll)
{
    const struct {
        int workers;
        int allowed;
        int threads;
    } cases[] = {{0, 8, 1}, {1, 8, 2}, {7, 8, 8}, {7, 3, 4}, {7, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        SCOPED_TRACE(c.allowed);
        gStarts = 0;
        gAllowed = c.allowed;
        SetThreadStarter(&StartAllowed);
        {
            WorkerPool pool(c.workers);
            SetThreadStarter(nullptr);
            EXPECT_EQ(pool.Threads(), c.threads);
            EXPECT_EQ(gStarts.load(), std::min(c.workers, c.allowed + 1));
            for (int task = 0; task < 50; ++task) {
                std::atomic<int> ran{0};
                std::atomic<int> through{0};
                std::mutex mutex;
                std::set<std::thread::id> ids;
                const std::function<void()> work = [&] {
                    ++ran;
                    {
                        const std::lock_guard lock(mutex);
                        ids.insert(std::this_thread::get_id());
                    }
                    // Slow on the pool's threads, so that Run has to wait for them.
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(task % 5 == 0 ? 2000 : 0));
                    ++through;
                };
                bool callerRan = false;
                pool.Run(
                    work,
                    [&] {
                        callerRan = true;
                        const std::lock_guard lock(mutex);
                        ids.insert(std::this_thread::get_id());
                    },
                    [] {}, std::chrono::milliseconds(1));
                EXPECT_TRUE(callerRan);
                EXPECT_EQ(ran.load(), c.threads - 1) << task;
                EXPECT_EQ(through.load(), c.threads - 1) << task;
                EXPECT_EQ(ids.size(), static_cast<std::size_t>(c.threads)) << task;
            }
        }
        SetThreadStarter(nullptr);
    }
}

// While the pool's threads work, the calling thread is called back now and then (the
// progress of a window), and it may be what lets them finish.
TEST(WorkerPool, CallsTheCallerBackWhileTheOthersWork)
{
    WorkerPool pool(3);
    ASSERT_EQ(pool.Threads(), 4);
    std::atomic<bool> released{false};
    int calls = 0;
    pool.Run(
        [&] {
            while (!released.load())
                std::this_thread::yield();
        },
        [] {},
        [&] {
            if (++calls == 3)
                released = true;
        },
        std::chrono::milliseconds(1));
    EXPECT_GE(calls, 3);  // and more while the released threads finish
}

namespace {

// The threads of a pool, the calling thread left out.
std::set<std::thread::id> PoolThreads(WorkerPool& pool)
{
    std::mutex mutex;
    std::set<std::thread::id> ids;
    pool.Run(
        [&] {
            const std::lock_guard lock(mutex);
            ids.insert(std::this_thread::get_id());
        },
        [] {}, [] {}, std::chrono::milliseconds(1));
    return ids;
}

}  // namespace

// A pool kept by one job serves the next of as many threads; one of another size, or a new
// way of starting threads (a test's refusals), gets threads of its own.
TEST(WorkerPool, KeptForTheNextJobOfAsManyThreads)
{
    SetThreadStarter(nullptr);  // nothing kept from before
    std::unique_ptr<WorkerPool> first = TakeWorkerPool(3);
    const std::set<std::thread::id> ids = PoolThreads(*first);
    ASSERT_EQ(ids.size(), 3u);
    KeepWorkerPool(std::move(first));
    std::unique_ptr<WorkerPool> again = TakeWorkerPool(3);
    EXPECT_EQ(PoolThreads(*again), ids);
    KeepWorkerPool(std::move(again));
    // Of another size: new threads. One thread alone leaves the kept pool where it is.
    std::unique_ptr<WorkerPool> alone = TakeWorkerPool(0);
    EXPECT_EQ(alone->Threads(), 1);
    std::unique_ptr<WorkerPool> wider = TakeWorkerPool(4);
    const std::set<std::thread::id> wide = PoolThreads(*wider);
    EXPECT_EQ(wide.size(), 4u);
    KeepWorkerPool(std::move(wider));
    // A new starter drops what is kept: the next job asks it for its threads.
    gStarts = 0;
    gAllowed = 1;
    SetThreadStarter(&StartAllowed);
    std::unique_ptr<WorkerPool> refused = TakeWorkerPool(4);
    SetThreadStarter(nullptr);
    EXPECT_EQ(refused->Threads(), 2);
    EXPECT_EQ(gStarts.load(), 2);
}

// An error of the calling thread's part is thrown only once the pool's threads are through
// with the task, which may live on the caller's stack.
TEST(WorkerPool, TheCallersErrorWaitsForTheOthers)
{
    WorkerPool pool(2);
    std::atomic<int> through{0};
    const std::function<void()> task = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++through;
    };
    EXPECT_THROW(
        pool.Run(
            task, [] { throw std::runtime_error("own"); }, [] {}, std::chrono::milliseconds(1)),
        std::runtime_error);
    EXPECT_EQ(through.load(), 2);
    EXPECT_THROW(
        pool.Run(
            task, [] {}, [] { throw std::runtime_error("waiting"); }, std::chrono::milliseconds(1)),
        std::runtime_error);
    EXPECT_EQ(through.load(), 4);
}
