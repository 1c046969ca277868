#pragma once

// What the window's thread does while it does not turn over, for a run that asks for it
// (VEXA_BENCH_CHURN_STALLS names the file): a watcher thread sees the window's timer late by more
// than kLateMs and, every kEveryMs until it runs again, has the window's thread note its own
// stack (SIGUSR2, backtrace) and reads the state of every other thread (running or not) from
// /proc. The file lists each stop's length, then each sample as module+offset frames, which
// `addr2line -f -C -e MODULE OFFSET` names. A clock on the window's thread alone cannot tell a
// stop spent waiting (a drive, a lock, the heap) from one spent working.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

namespace StallSampler {

constexpr qint64 kLateMs = 12;
constexpr qint64 kEveryMs = 4;
constexpr qint64 kOthersAfterMs = 20;
constexpr int kFrames = 64;

struct Sample
{
    int stop;
    qint64 atMs; // since the stop began
    std::vector<void *> stack;
};

struct Stop
{
    qint64 beganNs;
    qint64 lengthNs; // -1 while it lasts
};

struct State
{
    std::atomic<qint64> lastTurnNs{0};
    std::atomic<bool> quit{false};
    void *frames[kFrames];
    std::atomic<int> frameCount{-1};
    pthread_t window;
    std::vector<Sample> samples;
    std::vector<Stop> stops;
    std::vector<std::string> others;
    std::thread watcher;
};

// Never destroyed: the handler may still run while the process ends.
inline State *state()
{
    static auto *kept = new State;
    return kept;
}

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Called by the window's timer at each run.
inline void turned()
{
    state()->lastTurnNs.store(nowNs(), std::memory_order_relaxed);
}

inline void noteStack(int)
{
    State *s = state();
    s->frameCount.store(::backtrace(s->frames, kFrames), std::memory_order_release);
}

// Each thread's name and state (R running, S sleeping, D in the drive) in one line.
inline void noteOthers(int stop, qint64 atMs)
{
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return;
    std::string line = "OTHERS " + std::to_string(stop) + " " + std::to_string(atMs);
    while (dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", e->d_name);
        FILE *f = std::fopen(path, "r");
        if (!f)
            continue;
        char buf[512] = {0};
        buf[std::fread(buf, 1, sizeof buf - 1, f)] = 0;
        std::fclose(f);
        const char *open = std::strchr(buf, '(');
        const char *close = std::strrchr(buf, ')');
        if (!open || !close || close[1] == 0)
            continue;
        std::string name(open + 1, close);
        for (char &c : name) {
            if (c == ' ')
                c = '_';
        }
        line += " " + name + ":" + std::string(1, close[2]);
    }
    closedir(dir);
    state()->others.push_back(line);
}

inline void watch()
{
    State *s = state();
    qint64 seenTurn = s->lastTurnNs.load();
    qint64 lastSample = 0;
    bool stopped = false;
    while (!s->quit.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const qint64 turn = s->lastTurnNs.load();
        const qint64 now = nowNs();
        if (turn != seenTurn) {
            if (stopped)
                s->stops.back().lengthNs = turn - s->stops.back().beganNs;
            stopped = false;
            seenTurn = turn;
        }
        if (now - turn <= kLateMs * 1000000 || now - lastSample < kEveryMs * 1000000)
            continue;
        if (!stopped) {
            stopped = true;
            s->stops.push_back({turn, -1});
        }
        lastSample = now;
        const int stop = int(s->stops.size()) - 1;
        const qint64 atMs = (now - turn) / 1000000;
        s->frameCount.store(-1);
        pthread_kill(s->window, SIGUSR2);
        for (int k = 0; k < 2000 && s->frameCount.load(std::memory_order_acquire) < 0; ++k)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const int n = s->frameCount.load(std::memory_order_acquire);
        if (n > 0)
            s->samples.push_back({stop, atMs, std::vector<void *>(s->frames, s->frames + n)});
        if (atMs >= kOthersAfterMs)
            noteOthers(stop, atMs);
    }
}

// On the window's thread, before its timer starts.
inline void start()
{
    State *s = state();
    s->window = pthread_self();
    void *warm[4];
    ::backtrace(warm, 4); // loads the unwinder now, not inside the handler
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = noteStack;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGUSR2, &sa, nullptr);
    s->samples.reserve(200000);
    s->stops.reserve(100000);
    s->others.reserve(100000);
    turned();
    s->watcher = std::thread(watch);
}

inline bool stopAndWrite(const char *path)
{
    State *s = state();
    s->quit = true;
    s->watcher.join();
    FILE *f = std::fopen(path, "w");
    if (!f)
        return false;
    for (size_t i = 0; i < s->stops.size(); ++i)
        std::fprintf(f, "STOP %zu %.1f\n", i, s->stops[i].lengthNs / 1e6);
    for (const std::string &o : s->others)
        std::fprintf(f, "%s\n", o.c_str());
    for (const Sample &sample : s->samples) {
        std::fprintf(f, "SAMPLE %d %lld", sample.stop, static_cast<long long>(sample.atMs));
        for (void *a : sample.stack) {
            Dl_info info;
            // The return address less one: the call, not the line after it.
            if (dladdr(a, &info) && info.dli_fname)
                std::fprintf(f, " %s+0x%lx", info.dli_fname,
                             static_cast<unsigned long>(static_cast<char *>(a)
                                                        - static_cast<char *>(info.dli_fbase)
                                                        - 1));
            else
                std::fprintf(f, " ?+%p", a);
        }
        std::fprintf(f, "\n");
    }
    return std::fclose(f) == 0;
}

} // namespace StallSampler
