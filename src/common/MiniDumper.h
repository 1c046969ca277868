#pragma once

// Writes a short crash report (signal, time, backtrace) beside the executable when the
// process dies of a fatal signal, then ends the process with a non-zero status. An installed
// client cannot write its program folder: the report then goes to the fallback folder (the
// data folder's "log"). Either way one line on the error output names the file.
// Install it first thing in main(), before any thread exists.
class MiniDumper
{
public:
    // Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT, and ignores
    // SIGXFSZ: a write past the file size limit fails with EFBIG instead of ending the
    // process. The report goes to "<folder>/<base>_YYYY_MM_DD_hh_mm_ss.dmp"; an empty folder
    // means the program folder.
    // Calling it again only changes the folder and the verbose flag.
    static void install(bool verbose, const char *dumpFolder = nullptr);

    // Where reports go when the dump folder cannot be written (checked now and again at the
    // crash). Call it once that folder is known; the folder must exist.
    static void setFallbackFolder(const char *folder);

    // Gives the calling thread its own alternate signal stack, so that a stack overflow on that
    // thread can still be reported. The installing thread gets one automatically.
    static void prepareThread();

    // The report path the handler would use for the given local time (tests and diagnostics).
    static int formatDumpPath(char *out, int size, int year, int month, int day, int hour,
                              int minute, int second);
    // The folder a report would be written to now: the dump folder when it is writable, else
    // the fallback folder. Ends with '/'.
    static const char *reportFolder();

private:
    MiniDumper() = delete;
};
