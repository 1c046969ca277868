#pragma once

// The tests of one folder (tests/<subsystem>) are built into one program, several test files to
// a translation unit, and each test still runs in a process of its own: `<program> <test>`. The
// build puts `#define main VEXA_TEST_ENTRY(<unique id of the file>)` before each test file, so
// a file's `int main(...)` (its own, or the one QTEST_MAIN writes) becomes an entry enrolled
// under the file's name, and the shared main runs the entry it is asked for. The macro takes
// every `main` of the file, so a test names nothing else `main` (a local `main` page or window
// status does not compile).

namespace VexaTestMain {
// Enrols an entry under the base name of `file` (tst_x.cpp: "tst_x"); returns the count so far.
int enrol(const char *file, int (*entry)(int argc, char **argv));
} // namespace VexaTestMain

#define VEXA_TEST_ENTRY(id) VEXA_TEST_ENTRY_(id)
#define VEXA_TEST_ENTRY_(id)                                                                     \
    id##_main(int, char **);                                                                     \
    static const int id##_enrolled = VexaTestMain::enrol(__FILE__, &id##_main);                  \
    int id##_main
