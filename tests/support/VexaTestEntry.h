#pragma once

// The tests of one folder (tests/<subsystem>) are built into one program, several test files to
// a translation unit, and each test still runs in a process of its own: `<program> <test>`. The
// build puts `#define main VEXA_TEST_ENTRY(<unique id of the file>)` before each test file, so
// a file's `int main(...)` (its own, or the one QTEST_MAIN writes) becomes an entry enrolled
// under the file's name, and the shared main runs the entry it is asked for. The macro takes
// every `main` of the file, so a test names nothing else `main` (a local `main` page or window
// status does not compile).

#include "TestWaits.h"

#include <QtCore/qcontainerfwd.h>

class QObject;

namespace VexaTestMain {
// Enrols an entry under the base name of `file` (tst_x.cpp: "tst_x"); returns the count so far.
int enrol(const char *file, int (*entry)(int argc, char **argv));
// QTest::qExec with the shared main's message handler above QtTest's own, so that a warning of
// a language text without words fails the test function that logged it.
int exec(QObject *test, int argc, char **argv);
int exec(QObject *test, const QStringList &arguments);
} // namespace VexaTestMain

// QtTest installs its own message handler when a run starts, and that one passes nothing on. A
// test file's `QTest::qExec(&test, ...)` (QTEST_MAIN's too) takes these overloads, a better match
// for a pointer to the test's own class than QtTest's, and so runs through VexaTestMain::exec.
namespace QTest {
template <typename Test>
int qExec(Test *test, int argc = 0, char **argv = nullptr)
{
    return VexaTestMain::exec(test, argc, argv);
}
template <typename Test>
int qExec(Test *test, const QStringList &arguments)
{
    return VexaTestMain::exec(test, arguments);
}
} // namespace QTest

#define VEXA_TEST_ENTRY(id) VEXA_TEST_ENTRY_(id)
#define VEXA_TEST_ENTRY_(id)                                                                     \
    id##_main(int, char **);                                                                     \
    static const int id##_enrolled = VexaTestMain::enrol(__FILE__, &id##_main);                  \
    int id##_main
