#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

// Collects, while it lives, the messages of the client's logging categories whose names start
// with a prefix ("vexa.recording", "vexa."), traces included: what a test checks the client said
// is what it logs, not a copy of it. The traces switched on here stay out of the test's output;
// every other message goes on to the handler that was there before. One at a time.
class LogCapture
{
public:
    LogCapture(const QByteArray &categoryPrefix, QStringList *into)
    {
        s_prefix = categoryPrefix;
        s_into = into;
        QLoggingCategory::setFilterRules(QString::fromLatin1(categoryPrefix)
                                         + QStringLiteral("*.debug=true"));
        s_previous = qInstallMessageHandler(&LogCapture::take);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
        s_into = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

private:
    static void take(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        const bool captured = s_into && context.category
                              && QByteArray(context.category).startsWith(s_prefix);
        if (captured)
            s_into->append(text);
        if (!(captured && type == QtDebugMsg) && s_previous)
            s_previous(type, context, text);
    }

    static inline QByteArray s_prefix;
    static inline QStringList *s_into = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};
