#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Shared by every harness: the entry point libFuzzer calls, a quiet Qt, a scratch folder and a
// file written from the input for readers that only take paths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

inline void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// One application object and a scratch folder for the whole run.
inline QString scratch()
{
    static const QString folder = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        if (!qEnvironmentVariableIsSet("FUZZ_VERBOSE"))
            qInstallMessageHandler(quietMessages);
        // Removed when the program ends.
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vexa-fuzz-XXXXXX"));
        return dir.path();
    }();
    return folder;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace fuzz
