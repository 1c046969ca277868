#pragma once

// A test waits for a state or a signal, never for a time: the bound of a wait only ends one for
// something that never comes, so it lies far beyond what any load makes of the awaited work.
// QtTest's own bound (5 s, for every QTRY_* given none) is a clock a loaded machine outruns: a
// download's failure told after 5.85 s at load 37 failed its test. Every test file takes this
// header before QtTest (VexaTestEntry.h), so the QTRY_* forms without a bound of their own wait
// kTestWaitMs instead; waits that name a bound use kTestWaitMs (or more), which tst_testwaits
// checks over the test tree. A wait for something that must not happen ("!spy.wait(200)") is no such
// wait and keeps its short bound.

#include <QtTest/qtestcase.h>

// The bound of every wait for a state or a signal.
constexpr int kTestWaitMs = 60000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kTestWaitMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                    \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, kTestWaitMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected)                                                             \
    QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kTestWaitMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right)                                                             \
    QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, kTestWaitMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right)                                                             \
    QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, kTestWaitMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right)                                                             \
    QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, kTestWaitMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right)                                                             \
    QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, kTestWaitMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right)                                                             \
    QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, kTestWaitMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right)                                                             \
    QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, kTestWaitMs)
