#pragma once

// QTest's QTRY_* macros report a failure only to a QTest run: under GoogleTest a condition that
// never comes true returns from the test silently and the test passes. Including this header after
// <QTest> makes them wait the same way and then fail the GoogleTest test (ASSERT semantics: they
// return from the enclosing void function).
#include <QTest>
#include <gtest/gtest.h>

#include "support/wait_for_event.h"

#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                   \
    do {                                                                                          \
        if (!::fernhollow::testing::waitForEvent([&]() -> bool { return static_cast<bool>(expr); }, timeout)) { \
            GTEST_FAIL() << "timed out after " << (timeout) << " ms waiting for: " #expr;         \
        }                                                                                         \
    } while (false)

#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                        \
    do {                                                                                          \
        if (!::fernhollow::testing::waitForEvent([&]() -> bool { return (expr) == (expected); }, timeout)) { \
            ASSERT_EQ((expr), (expected)) << "timed out after " << (timeout) << " ms";            \
        }                                                                                         \
    } while (false)

// Without a timeout of its own a wait allows a loaded machine (a two-core CI run beside the whole
// suite) half a minute: a condition that comes true returns at once, so only a failure waits longer.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)

#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)
