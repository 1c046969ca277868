#include "VexaTestEntry.h"

#include "LanguageTable.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QVarLengthArray>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The handler below the text check: the default one, or QtTest's while a run is on. Worker
// threads log while the main thread swaps it.
std::atomic<QtMessageHandler> g_previousHandler{nullptr};
// Text warnings that no test function could take (logged before or after the run, or by
// another thread): they fail the program instead.
std::atomic<int> g_untakenTextWarnings{0};

bool isNoWordsWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    return type == QtWarningMsg && context.category
           && std::strcmp(context.category, "vexa.frame") == 0
           && message.startsWith(QLatin1String(LanguageTexts::kNoWordsWarning));
}

bool onTestThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Every test that opens a page or dialog checks its texts too: a text without words fails it.
void checkTexts(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler previous = g_previousHandler.load())
        previous(type, context, message);
    if (!isNoWordsWarning(type, context, message))
        return;
    const QByteArray failure = message.toUtf8()
                               + " (word it in resources/install/Language/ENU.xml, or list it "
                                 "in src/frame/BlankTexts.cpp with the reason it stays empty)";
    if (onTestThread() && QTest::currentTestFunction()) {
        QTest::qFail(failure.constData(), context.file ? context.file : "ENU.xml", context.line);
    } else {
        ++g_untakenTextWarnings;
        std::fprintf(stderr, "FAIL!  : %s\n", failure.constData());
    }
}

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

int VexaTestMain::exec(QObject *test, int argc, char **argv)
{
    QTest::qInit(test, argc, argv);
    // qInit put QtTest's handler in place; the check goes above it for the run.
    const QtMessageHandler outer = g_previousHandler.load();
    const QtMessageHandler qtTest = qInstallMessageHandler(checkTexts);
    g_previousHandler = qtTest;
    const int result = QTest::qRun();
    g_previousHandler = outer;
    qInstallMessageHandler(qtTest);
    QTest::qCleanup();
    return result;
}

int VexaTestMain::exec(QObject *test, const QStringList &arguments)
{
    QList<QByteArray> bytes;
    QVarLengthArray<char *> argv;
    for (const QString &argument : arguments)
        bytes.append(argument.toLocal8Bit());
    for (QByteArray &b : bytes)
        argv.append(b.data());
    return exec(test, int(argv.size()), argv.data());
}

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
    g_previousHandler = qInstallMessageHandler(checkTexts);
    const int result = entry->run(argc, argv);
    if (result == 0 && g_untakenTextWarnings > 0)
        return 1;
    return result;
}
