/*
 * Checks run_on_thread, which runs a callable on a new named thread with a given stack size. It
 * reports create_error when the thread cannot be created, and failure holding any exception the
 * callable threw.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>

#include "host/core/stack_thread.hpp"

using namespace orlune::host;

TEST(StackThread, RunsOnANamedThreadWithExactly8MiB) {
    std::size_t stack = 0;
    char name[16] = {};
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    // The lambda writes through references, and the checks after the call read those values, so
    // the work has finished when run_on_thread returns.
    const ThreadOutcome outcome = run_on_thread(kContextStackSize, "orlune-context", [&] {
        other_thread = !pthread_equal(pthread_self(), caller);
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        // The 16-byte buffer fits a Linux thread name of up to 15 characters plus its terminator;
        // "orlune-context" has 14.
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    EXPECT_EQ(outcome.create_error, 0);
    EXPECT_FALSE(outcome.failure);
    EXPECT_TRUE(other_thread);
    // 8 MiB = 8 × 1024 × 1024 = 8388608 bytes.
    EXPECT_EQ(kContextStackSize, 8388608u);
    EXPECT_EQ(stack, kContextStackSize);
    EXPECT_STREQ(name, "orlune-context");
}

TEST(StackThread, AFailureOfTheWorkComesBackToTheCaller) {
    const ThreadOutcome outcome = run_on_thread(kContextStackSize, "t", [] { throw std::runtime_error("no context"); });
    ASSERT_TRUE(outcome.failure);
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no context");
    }
}

TEST(StackThread, AnImpossibleStackIsACreationError) {
    bool ran = false;
    // pthreads refuses a 1-byte stack, so creation fails and the work never runs.
    const ThreadOutcome outcome = run_on_thread(1, "t", [&] { ran = true; });  // below the minimum
    EXPECT_NE(outcome.create_error, 0);
    EXPECT_FALSE(ran);
}
