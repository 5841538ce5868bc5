// Where every thread of the program is started (smo-cli's workers and reader, the replications):
// the system may refuse a thread (a small address space, a cap on processes), and then the work
// goes on with the threads it gave, or on the calling thread alone; tests refuse threads here.
#pragma once

#include <cstddef>
#include <functional>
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
