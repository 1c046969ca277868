#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Reads a door's header and source as the compiler would see their shape: comments and the text
// in quotes left out, braces and parentheses counted. Finds every call the header declares at the
// namespace's level, however it is written (attributes, several lines, a trailing return type,
// defaults with parentheses, a body in the header), and every definition of each name, each
// overload on its own: a call is unsaid when one of its definitions holds no refusal step for its
// whole length in its code (a step named in a comment, or named but not held, is no step).
namespace DoorCallScan {

// The text with comments, and the insides of string and character literals, blanked (kept as
// spaces, so that positions and lines stay).
inline QString codeOnly(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, Str, Chr } state = Code;
    for (int i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = Line;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = Block;
            else if (c == QLatin1Char('"'))
                state = Str;
            else if (c == QLatin1Char('\''))
                state = Chr;
            if (state == Line || state == Block)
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
        case Str:
        case Chr:
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size())
                    out[++i] = QLatin1Char(' ');
            } else if (c == QLatin1Char(state == Str ? '"' : '\'')) {
                state = Code;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
            break;
        }
    }
    return out;
}

// The position after the parenthesis or brace that closes the one at `open`, or -1.
inline int closing(const QString &code, int open)
{
    const QChar in = code.at(open);
    const QChar out = in == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
    int depth = 0;
    for (int i = open; i < code.size(); ++i) {
        if (code.at(i) == in)
            ++depth;
        else if (code.at(i) == out && --depth == 0)
            return i + 1;
    }
    return -1;
}

struct Function
{
    QString name;
    // Empty for a declaration without a body.
    QString body;
};

// The functions declared or defined at the level of `namespaceName` (a name's definition may
// also stand outside it, qualified by it).
inline QList<Function> functions(const QString &text, const QString &namespaceName)
{
    const QString code = codeOnly(text);
    QList<Function> out;
    // Brace depth inside the namespace: 0 is its own level.
    int depth = -1000;
    int paren = 0;
    static const QRegularExpression opening(QStringLiteral("\\bnamespace\\s+(\\w+)\\s*\\{$"));
    static const QRegularExpression name(QStringLiteral("(?:(\\w+)::)?(~?\\w+)\\s*$"));
    static const QStringList notNames = {"if", "for", "while", "switch", "return", "sizeof",
                                         "static_assert", "decltype", "alignof", "noexcept",
                                         "operator"};
    int statementStart = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('{')) {
            const QString before = code.mid(statementStart, i + 1 - statementStart).trimmed();
            const QRegularExpressionMatch ns = opening.match(before);
            if (ns.hasMatch() && ns.captured(1) == namespaceName)
                depth = 0;
            else
                ++depth;
            if (paren == 0)
                statementStart = i + 1;
            continue;
        }
        if (c == QLatin1Char('}')) {
            --depth;
            if (paren == 0)
                statementStart = i + 1;
            continue;
        }
        if (c == QLatin1Char(';') && paren == 0) {
            statementStart = i + 1;
            continue;
        }
        if (c == QLatin1Char(')')) {
            --paren;
            continue;
        }
        if (c != QLatin1Char('('))
            continue;
        ++paren;
        if (paren != 1)
            continue;
        const bool atLevel = depth == 0;
        const QString head = code.mid(statementStart, i - statementStart);
        const QRegularExpressionMatch m = name.match(head);
        if (!m.hasMatch())
            continue;
        const bool qualified = m.captured(1) == namespaceName && depth < 0;
        if (!atLevel && !qualified)
            continue;
        // An alias, an initialiser or a template's argument: no call of its own.
        const QString simplified = head.simplified();
        if (simplified.startsWith(QLatin1String("using "))
            || simplified.startsWith(QLatin1String("typedef "))
            || simplified.contains(QLatin1Char('='))
            || simplified.count(QLatin1Char('<')) > simplified.count(QLatin1Char('>')))
            continue;
        // A name with a type before it: a call of the namespace, not an expression.
        if (notNames.contains(m.captured(2)) || head.left(m.capturedStart()).trimmed().isEmpty())
            continue;
        const int end = closing(code, i);
        if (end < 0)
            break;
        // After the parameters: qualifiers or a trailing return type, then a body or the end.
        int j = end;
        while (j < code.size() && code.at(j) != QLatin1Char('{') && code.at(j) != QLatin1Char(';')
               && code.at(j) != QLatin1Char('='))
            ++j;
        Function f;
        f.name = m.captured(2);
        if (j < code.size() && code.at(j) == QLatin1Char('{')) {
            const int bodyEnd = closing(code, j);
            f.body = code.mid(j, bodyEnd < 0 ? -1 : bodyEnd - j);
            // The body is walked past: what it holds is no declaration.
            i = (bodyEnd < 0 ? code.size() : bodyEnd) - 1;
            statementStart = i + 1;
        } else {
            i = end - 1;
        }
        paren = 0;
        out.append(f);
    }
    return out;
}

// Whether a body (its code only, from its opening brace) holds a refusal step for its whole
// length: a named step declared among the body's own statements (not in a block or a lambda
// inside it), before anything that could leave the call. The step's name alone, in an alias,
// a size, a pointer or a temporary, holds no step.
inline bool holdsStep(const QString &body)
{
    static const QRegularExpression step(QStringLiteral(
        "(?:\\bconst\\s+)?\\bKVFileRefusals::Step\\s+\\w+\\s*[({]"));
    static const QRegularExpression leaves(
        QStringLiteral("\\b(?:return|throw|goto|co_return)\\b"));
    QRegularExpressionMatchIterator it = step.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString before = body.left(m.capturedStart());
        if (before.count(QLatin1Char('{')) - before.count(QLatin1Char('}')) != 1)
            continue;
        const QString previous = before.trimmed();
        if (!previous.endsWith(QLatin1Char('{')) && !previous.endsWith(QLatin1Char(';'))
            && !previous.endsWith(QLatin1Char('}')))
            continue;
        return !leaves.match(before).hasMatch();
    }
    return false;
}

// The public calls of a door (`header`, `source`) whose refusals are not all said: a name the
// header declares with any of its definitions (in either file) lacking a step, or with none.
// `found` gets the number of names declared.
inline QStringList unsaid(const QString &header, const QString &source,
                          const QString &namespaceName, const QHash<QString, QString> &quiet,
                          int *found)
{
    const QList<Function> declared = functions(header, namespaceName);
    QList<Function> defined = functions(source, namespaceName);
    for (const Function &f : declared)
        if (!f.body.isEmpty())
            defined.append(f);
    QStringList names;
    for (const Function &f : declared)
        if (!names.contains(f.name))
            names.append(f.name);
    *found = int(names.size());
    QStringList out;
    for (const QString &name : names) {
        if (quiet.contains(name))
            continue;
        int bodies = 0;
        bool all = true;
        for (const Function &f : defined) {
            if (f.name != name || f.body.isEmpty())
                continue;
            ++bodies;
            all = all && holdsStep(f.body);
        }
        if (bodies == 0 || !all)
            out.append(name);
    }
    return out;
}

} // namespace DoorCallScan
