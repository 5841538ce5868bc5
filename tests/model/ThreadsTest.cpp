// The one count of processors follows the affinity mask, as taskset sets it, not the machine.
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
