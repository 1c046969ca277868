#include "ToolkitMessages.h"

#include <QByteArrayView>

#include <mutex>

Q_LOGGING_CATEGORY(lcSoundServer, "qt.multimedia.soundserver", QtWarningMsg)

namespace {
QtMessageHandler g_previous = nullptr;

void route(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A critical or fatal message always reaches the error output.
    if (type == QtCriticalMsg || type == QtFatalMsg
        || !ToolkitMessages::isSoundServerLine(context, message)) {
        g_previous(type, context, message);
        return;
    }
    if (!lcSoundServer().isDebugEnabled())
        return;
    const QMessageLogContext routed(context.file, context.line, context.function,
                                    lcSoundServer().categoryName());
    g_previous(QtDebugMsg, routed, message);
}
} // namespace

bool ToolkitMessages::isSoundServerLine(const QMessageLogContext &context,
                                        const QString &message)
{
    // A bare qWarning() comes in the "default" category; the client's own never start so.
    const bool uncategorised = !context.category || QByteArrayView(context.category) == "default";
    return uncategorised && message.startsWith(QLatin1String("PulseAudioService: "));
}

void ToolkitMessages::install()
{
    static std::once_flag once;
    std::call_once(once, [] { g_previous = qInstallMessageHandler(&route); });
}
