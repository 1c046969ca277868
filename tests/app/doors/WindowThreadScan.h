#pragma once

// A scan of the sources for the work the window's thread must never run: every function that
// walks a record file (a loop reading its units to the end), trims the heap or reads a log file
// whole states the rule by calling KVWindowThread::offWindowThread(). The scan cuts each file
// into its outermost code blocks (function bodies, lambdas at file scope) after blanking
// comments and literals, and looks for the kinds of work in each.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace WindowThreadScan {

struct Unit
{
    QString file;
    QString name;
    QString body;
};

// Comments, string and character literals as blanks (line ends kept).
inline QString blanked(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = Line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = Block;
            else if (c == QLatin1Char('"'))
                state = String;
            else if (c == QLatin1Char('\'') && !(i > 0 && out.at(i - 1).isLetterOrNumber()))
                state = Char; // not a digit separator
            else
                continue;
            out[i] = QLatin1Char(' ');
            break;
        case Line:
            if (c == QLatin1Char('\n'))
                state = Code;
            else
                out[i] = QLatin1Char(' ');
            break;
        case Block:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        case String:
        case Char:
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size())
                    out[++i] = QLatin1Char(' ');
            } else {
                if ((state == String && c == QLatin1Char('"'))
                    || (state == Char && c == QLatin1Char('\'')))
                    state = Code;
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return out;
}

// The outermost code blocks of a source: a block at the file's, a namespace's or a class's
// level that is not itself a namespace, class, struct, union or enum.
inline QList<Unit> units(const QString &file, const QString &text)
{
    static const QRegularExpression scope(
        QStringLiteral("(^|\\s)(namespace|class|struct|union|enum|extern)(\\s|$)"));
    static const QRegularExpression preprocessor(QStringLiteral("^\\s*#.*$"),
                                                 QRegularExpression::MultilineOption);
    QString code = blanked(text);
    code.replace(preprocessor, QString());
    QList<Unit> found;
    QList<bool> scopes; // the open blocks: true for a scope
    qsizetype headFrom = 0;
    qsizetype unitFrom = -1;
    QString unitHead;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('{')) {
            const bool inUnit = unitFrom >= 0;
            const QString head = code.mid(headFrom, i - headFrom).simplified();
            const bool isScope = !inUnit && !head.contains(QLatin1Char('('))
                                 && head.contains(scope);
            if (!inUnit && !isScope) {
                unitFrom = i;
                unitHead = head;
            }
            scopes.append(isScope);
            headFrom = i + 1;
        } else if (c == QLatin1Char('}')) {
            if (!scopes.isEmpty())
                scopes.removeLast();
            if (unitFrom >= 0 && !scopes.contains(false)) {
                // The unit's name: the (qualified) name before its first parenthesis.
                static const QRegularExpression named(
                    QStringLiteral("([A-Za-z_~][\\w:~]*(?:operator\\S*)?)\\s*\\("));
                const QRegularExpressionMatch m = named.match(unitHead);
                found.append({file, m.hasMatch() ? m.captured(1) : unitHead,
                              code.mid(unitFrom, i - unitFrom + 1)});
                unitFrom = -1;
            }
            headFrom = i + 1;
        } else if (c == QLatin1Char(';')) {
            if (unitFrom < 0)
                headFrom = i + 1;
        }
    }
    return found;
}

// The kind of work a unit does that the window's thread must not run, or an empty string.
inline QString workOf(const Unit &unit)
{
    static const QRegularExpression trim(QStringLiteral("\\bmalloc_trim\\s*\\("));
    static const QRegularExpression readToEnd(
        QStringLiteral("\\bwhile\\s*\\(\\s*av_read_frame\\s*\\("));
    static const QRegularExpression nextToEnd(
        QStringLiteral("\\bwhile\\s*\\(\\s*(?:(\\w+)\\s*(?:\\.|->)\\s*)?next\\s*\\("));
    static const QRegularExpression logWhole(
        QStringLiteral("\\b(?:decodeGbk|GuardedFileReader::read)\\s*\\(|\\.readAll\\s*\\("));
    if (unit.body.contains(trim))
        return QStringLiteral("trims the heap");
    if (unit.body.contains(readToEnd))
        return QStringLiteral("walks a record file");
    QRegularExpressionMatchIterator it = nextToEnd.globalMatch(unit.body);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString reader = m.captured(1);
        const bool own = reader.isEmpty() && unit.name.startsWith(QLatin1String("KVRecordReader::"));
        const bool local = !reader.isEmpty()
                           && unit.body.contains(QRegularExpression(
                               QStringLiteral("\\bKVRecordReader\\s*&?\\s*%1\\b").arg(reader)));
        if (own || local)
            return QStringLiteral("walks a record file");
    }
    const QString base = QFileInfo(unit.file).fileName();
    if (base.contains(QLatin1String("Log")) && unit.body.contains(logWhole))
        return QStringLiteral("reads a log file whole");
    if (unit.name.endsWith(QLatin1String("decodeGbk")))
        return QStringLiteral("reads a log file whole");
    return QString();
}

struct Finding
{
    QString where; // file: unit
    QString work;
    bool states;   // calls offWindowThread()
};

// Every unit of the C++ sources under `roots` that does such work.
inline QList<Finding> scan(const QStringList &roots)
{
    static const QRegularExpression states(QStringLiteral("\\boffWindowThread\\s*\\("));
    QList<Finding> out;
    for (const QString &root : roots) {
        QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (const Unit &u : units(path, text)) {
                const QString work = workOf(u);
                if (!work.isEmpty())
                    out.append({QDir(root).relativeFilePath(path) + QStringLiteral(": ")
                                    + u.name,
                                work, u.body.contains(states)});
            }
        }
    }
    return out;
}

} // namespace WindowThreadScan
