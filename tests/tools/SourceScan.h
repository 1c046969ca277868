#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// Reads the client's sources as statements and finds the calls that open, make or write files.
// What a scan lets through is named call by call: a file and the exact call (the callee with
// all its arguments, or the whole statement when the match stands in no call), never a word, so
// a second call of the same kind in the same file is found like any other.
namespace SourceScan {

// Where a rule found something: [start, end) in a statement's text.
struct Span
{
    qsizetype start;
    qsizetype end;
};

// A kind of call to find: a pattern, or a function for what a pattern cannot judge.
struct Rule
{
    const char *what;
    QRegularExpression pattern;
    std::function<QList<Span>(const QString &statement, const QString &shape)> find;
    // Calls of the kind that touch no file, known by their form alone.
    QRegularExpression spared = {};
};

// A call let through, once: the file, the call as the scan shows it, and why.
struct Allowance
{
    const char *file;
    const char *call;
    const char *why;
};

struct Statement
{
    QString text;
    int line;
};

struct Finding
{
    QString file;
    int line;
    QString what;
    QString call;
    bool allowed;

    QString toString() const
    {
        return QStringLiteral("%1:%2: %3: %4").arg(file).arg(line).arg(what, call);
    }
};

// The text with comments blanked (newlines kept), string and character literals kept as they
// stand; `shape` receives the same text with the literals' insides blanked too, so that a
// bracket or a semicolon in quotes is no bracket.
inline QString withoutComments(const QString &text, QString *shape)
{
    QString out = text;
    QString blank = text;
    enum { Code, Line, Block, Str, Chr, Raw } state = Code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                out[i] = blank[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = Block;
                out[i] = blank[i] = out[i + 1] = blank[i + 1] = u' ';
                ++i;
            } else if (c == u'R' && next == u'"'
                       && (i == 0 || !out.at(i - 1).isLetterOrNumber())) {
                const qsizetype open = out.indexOf(u'(', i + 2);
                if (open < 0)
                    break;
                rawEnd = u')' + out.mid(i + 2, open - i - 2) + u'"';
                state = Raw;
                i = open;
            } else if (c == u'"') {
                state = Str;
            } else if (c == u'\''
                       && !(i > 0 && out.at(i - 1).isDigit() && next.isLetterOrNumber())) {
                // (A quote between digits separates them.)
                state = Chr;
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = blank[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = blank[i] = out[i + 1] = blank[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = blank[i] = u' ';
            }
            break;
        case Raw:
            if (QStringView(out).mid(i).startsWith(rawEnd)) {
                i += rawEnd.size() - 1;
                state = Code;
            } else if (c != u'\n') {
                blank[i] = u' ';
            }
            break;
        case Str:
        case Chr:
            if (c == u'\\') {
                blank[i] = u' ';
                if (i + 1 < out.size())
                    blank[++i] = u' ';
            } else if (c == (state == Str ? u'"' : u'\'')) {
                state = Code;
            } else if (c != u'\n') {
                blank[i] = u' ';
            }
            break;
        }
    }
    if (shape)
        *shape = blank;
    return out;
}

// The statements of a source: the text between semicolons and braces (in code, not in quotes),
// whitespace collapsed, includes, pragmas and access labels left out.
inline QList<Statement> statements(const QString &text)
{
    QString shape;
    QString code = withoutComments(text, &shape);
    // An include or a pragma is no statement (it names a header, not a call); a macro's body is.
    qsizetype lineStart = 0;
    while (lineStart < code.size()) {
        qsizetype lineEnd = code.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = code.size();
        static const QRegularExpression directive(
            QStringLiteral("^\\s*#\\s*(include|pragma)\\b"));
        if (directive.match(QStringView(shape).mid(lineStart, lineEnd - lineStart)).hasMatch())
            for (qsizetype i = lineStart; i < lineEnd; ++i)
                code[i] = shape[i] = u' ';
        lineStart = lineEnd + 1;
    }
    static const QRegularExpression label(QStringLiteral(
        "^(?:(?:public|protected|private)(?:\\s+(?:slots|Q_SLOTS))?|signals|Q_SIGNALS)\\s*:(?!:)"
        "\\s*"));
    QList<Statement> out;
    int line = 1;
    int startLine = 1;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        QString piece = code.mid(start, end - start).simplified();
        piece.remove(label);
        if (!piece.isEmpty())
            out.append(Statement{piece, startLine});
    };
    for (qsizetype i = 0; i < shape.size(); ++i) {
        const QChar c = shape.at(i);
        if (c == u';' || c == u'{' || c == u'}') {
            flush(c == u';' ? i + 1 : i);
            start = i + 1;
            startLine = line;
        } else if (c == u'\n') {
            ++line;
            if (code.mid(start, i - start).trimmed().isEmpty())
                startLine = line;
        }
    }
    flush(shape.size());
    return out;
}

// The statement's text with the insides of its literals blanked.
inline QString shapeOf(const QString &statement)
{
    QString shape;
    withoutComments(statement, &shape);
    return shape;
}

// The position of the bracket that closes the one at `open` (of `in`/`out`), or -1.
inline qsizetype closing(const QString &shape, qsizetype open, QChar in, QChar out)
{
    int depth = 0;
    for (qsizetype i = open; i < shape.size(); ++i) {
        if (shape.at(i) == in)
            ++depth;
        else if (shape.at(i) == out && --depth == 0)
            return i;
    }
    return -1;
}

// Where the type of a declaration ending just before `at` starts (`at` itself when what stands
// before is no type: an operator, or a word such as return or new).
inline qsizetype typeBefore(const QString &shape, qsizetype at)
{
    static const QStringList notTypes = {"return", "new",   "delete",    "else",    "case",
                                         "throw",  "goto",  "co_return", "co_await", "co_yield",
                                         "and",    "or",    "not"};
    qsizetype k = at;
    while (k > 0 && shape.at(k - 1) == u' ')
        --k;
    if (k == at || k == 0)
        return at;
    qsizetype t = k;
    while (t > 0) {
        const QChar c = shape.at(t - 1);
        if (c.isLetterOrNumber() || c == u'_' || c == u':') {
            --t;
        } else if (c == u'>') {
            int depth = 0;
            while (t > 0) {
                const QChar d = shape.at(--t);
                if (d == u'>')
                    ++depth;
                else if (d == u'<' && --depth == 0)
                    break;
            }
        } else {
            break;
        }
    }
    const QString type = shape.mid(t, k - t);
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_]"));
    if (type.isEmpty() || !word.match(type).hasMatch() || notTypes.contains(type))
        return at;
    return t;
}

// The call the span stands in: the innermost `callee(arguments)` holding all of it (the callee
// a name, qualified or a member's, with its template arguments), or the whole statement.
inline QString callAt(const QString &statement, const QString &shape, Span span)
{
    static const QStringList notCallees = {"if",     "for",      "while",     "switch",
                                           "return", "sizeof",   "alignof",   "decltype",
                                           "catch",  "noexcept", "static_assert"};
    qsizetype bestStart = -1;
    qsizetype bestEnd = -1;
    for (qsizetype open = 0; open < shape.size(); ++open) {
        if (shape.at(open) != u'(')
            continue;
        qsizetype close = closing(shape, open, u'(', u')');
        close = close < 0 ? shape.size() : close + 1;
        qsizetype k = open;
        while (k > 0 && shape.at(k - 1) == u' ')
            --k;
        // Template arguments of the callee.
        if (k > 0 && shape.at(k - 1) == u'>') {
            int depth = 0;
            while (k > 0) {
                const QChar c = shape.at(--k);
                if (c == u'>')
                    ++depth;
                else if (c == u'<' && --depth == 0)
                    break;
            }
        }
        qsizetype s = k;
        while (s > 0) {
            const QChar c = shape.at(s - 1);
            if (c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'.' || c == u'~')
                --s;
            else if (c == u'>' && s > 1 && shape.at(s - 2) == u'-')
                s -= 2;
            else
                break;
        }
        const QString callee = shape.mid(s, k - s);
        static const QRegularExpression last(QStringLiteral("(\\w+)$"));
        const QString name = last.match(callee).captured(1);
        if (name.isEmpty() || notCallees.contains(name))
            continue;
        // An object made by its declaration: the call is its type with its name.
        if (!callee.contains(u':') && !callee.contains(u'.') && !callee.contains(u'>'))
            s = typeBefore(shape, s);
        if (s > span.start || close < span.end)
            continue;
        if (bestStart < 0 || close - s < bestEnd - bestStart) {
            bestStart = s;
            bestEnd = close;
        }
    }
    if (bestStart < 0)
        return statement;
    return statement.mid(bestStart, bestEnd - bestStart);
}

// The arguments of the call whose parenthesis opens at `open`, split at its own commas.
inline QStringList arguments(const QString &statement, const QString &shape, qsizetype open)
{
    QStringList out;
    qsizetype close = closing(shape, open, u'(', u')');
    if (close < 0)
        close = shape.size();
    int depth = 0;
    qsizetype from = open + 1;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = shape.at(i);
        if (c == u'(' || c == u'{' || c == u'[' || c == u'<')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']' || (c == u'>' && depth > 0))
            --depth;
        else if (c == u',' && depth == 0) {
            out << statement.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    out << statement.mid(from, close - from).trimmed();
    return out;
}

// The system's opens by name: `::open(` and its kin, or a bare one with the path and the flags
// at least (a member's own open, or its declaration, is none).
inline QList<QPair<Span, QStringList>> systemOpens(const QString &statement, const QString &shape)
{
    static const QRegularExpression open(QStringLiteral(
        "(?:(?<![\\w:])(::)|(?<![\\w.>:]))(open|open64|openat|openat64|openat2)\\s*\\("));
    QList<QPair<Span, QStringList>> out;
    QRegularExpressionMatchIterator it = open.globalMatch(shape);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringList args = arguments(statement, shape, m.capturedEnd() - 1);
        if (m.captured(1).isEmpty()
            && (args.size() < 2 || typeBefore(shape, m.capturedStart()) != m.capturedStart()))
            continue;
        out.append({Span{m.capturedStart(), m.capturedEnd()}, args});
    }
    return out;
}

// Every finding of `rules` in one file's text. An allowance lets one call through: the same
// call twice needs two, so a copy of an allowed call is found like any other. Each allowance
// that let one through is added to *used (by its index).
inline QList<Finding> scan(const QString &file, const QString &text, const QList<Rule> &rules,
                           const QList<Allowance> &allowances, QSet<int> *used = nullptr)
{
    QList<Finding> out;
    QSet<int> taken;
    for (const Statement &st : statements(text)) {
        const QString shape = shapeOf(st.text);
        QStringList calls;
        QStringList whats;
        for (const Rule &rule : rules) {
            QList<Span> spans;
            if (rule.find) {
                spans = rule.find(st.text, shape);
            } else {
                QRegularExpressionMatchIterator it = rule.pattern.globalMatch(st.text);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    spans.append(Span{m.capturedStart(), m.capturedEnd()});
                }
            }
            for (const Span &span : std::as_const(spans)) {
                const QString call = callAt(st.text, shape, span);
                if (rule.spared.isValid() && !rule.spared.pattern().isEmpty()
                    && rule.spared.match(call).hasMatch())
                    continue;
                if (calls.contains(call))
                    continue;
                calls << call;
                whats << QLatin1String(rule.what);
            }
        }
        for (int c = 0; c < calls.size(); ++c) {
            int allowedBy = -1;
            for (int a = 0; a < allowances.size() && allowedBy < 0; ++a)
                if (!taken.contains(a) && file == QLatin1String(allowances.at(a).file)
                    && calls.at(c) == QLatin1String(allowances.at(a).call))
                    allowedBy = a;
            if (allowedBy >= 0) {
                taken.insert(allowedBy);
                if (used)
                    used->insert(allowedBy);
            }
            out.append(Finding{file, st.line, whats.at(c), calls.at(c), allowedBy >= 0});
        }
    }
    return out;
}

// The sources a scan reads, relative to `root`: every C++ file under `trees`.
inline QStringList sources(const QString &root, const QStringList &trees,
                           const QStringList &skipped = {})
{
    QStringList out;
    for (const QString &tree : trees) {
        QDirIterator it(QDir(root).filePath(tree), {"*.cpp", "*.h", "*.c"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(root).relativeFilePath(it.next());
            if (std::none_of(skipped.cbegin(), skipped.cend(),
                             [&](const QString &s) { return relative.startsWith(s); }))
                out.append(relative);
        }
    }
    out.sort();
    return out;
}

inline QString textOf(const QString &root, const QString &file)
{
    QFile f(QDir(root).filePath(file));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The allowances no call used, as "file: call": one whose call is gone is taken off, or it would
// let the next such call in.
inline QStringList staleAllowances(const QList<Allowance> &allowances, const QSet<int> &used)
{
    QStringList stale;
    for (int a = 0; a < allowances.size(); ++a)
        if (!used.contains(a))
            stale << QStringLiteral("%1: %2").arg(QLatin1String(allowances.at(a).file),
                                                  QLatin1String(allowances.at(a).call));
    return stale;
}

// The self-test of a scan: each form planted, in a scratch copy of the text, at the end of
// every file an allowance names and of one file on no list; a form is caught when the scan
// finds a call it does not allow in the planted lines. The forms missed, as "file: form";
// *planted gets the number of plantings.
inline QStringList missedPlants(const QString &root, const QList<Rule> &rules,
                                const QList<Allowance> &allowances, const QStringList &forms,
                                const QString &fileOnNoList, int *planted)
{
    QStringList files{fileOnNoList};
    for (const Allowance &a : allowances)
        files << QLatin1String(a.file);
    files.removeDuplicates();
    QStringList missed;
    *planted = 0;
    for (const QString &file : std::as_const(files)) {
        const QString text = textOf(root, file);
        const int lines = int(text.count(u'\n')) + 1;
        for (const QString &form : forms) {
            ++*planted;
            const QString scratch = text + QStringLiteral("\nvoid planted()\n{\n    ") + form
                                    + QStringLiteral("\n}\n");
            const QList<Finding> found = scan(file, scratch, rules, allowances);
            if (std::none_of(found.cbegin(), found.cend(), [&](const Finding &f) {
                    return !f.allowed && f.line > lines;
                }))
                missed << file + QStringLiteral(": ") + form;
        }
    }
    return missed;
}

} // namespace SourceScan
