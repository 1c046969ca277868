#include "VexaTestEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry
{
    std::string name;
    int (*run)(int, char **);
};

// Filled by the test files' static initialisers, before main.
std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}

const Entry *find(const char *name)
{
    for (const Entry &e : entries()) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

} // namespace

int VexaTestMain::enrol(const char *file, int (*entry)(int argc, char **argv))
{
    std::string name = file;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    entries().push_back({name, entry});
    return int(entries().size());
}

// `<program> <test> [QtTest arguments]`. A test that starts this program again as a child (a
// crash or a kill to survive) passes its own arguments only: the entry chosen first is handed
// down in the environment.
int main(int argc, char **argv)
{
    const Entry *entry = nullptr;
    if (argc >= 2 && (entry = find(argv[1]))) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    } else if (const char *inherited = std::getenv("VEXA_TEST_ENTRY")) {
        entry = find(inherited);
    } else if (entries().size() == 1) {
        entry = &entries().front();
    }
    if (!entry) {
        std::fprintf(stderr, "usage: %s <test> [arguments]\ntests:", argv[0]);
        for (const Entry &e : entries())
            std::fprintf(stderr, " %s", e.name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    setenv("VEXA_TEST_ENTRY", entry->name.c_str(), 1);
    return entry->run(argc, argv);
}
