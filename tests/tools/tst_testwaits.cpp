// Every wait of a test that asserts what it waited for is bounded by kTestWaitMs (or more): a
// short bound is a clock a loaded machine outruns, and the test then fails with the code right.
// Found by reading the test tree: the QTRY_* forms with a bound of their own, QTest::qWaitFor
// and QSignalSpy::wait under QVERIFY or QCOMPARE. A wait for something that must not happen
// ("QVERIFY(!spy.wait(200))"), a wait whose result only steers the test and a helper's own
// parameter are no such waits. A self-test plants each form.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The spans of the top-level arguments of the call whose "(" is at `open`.
QList<QPair<qsizetype, qsizetype>> arguments(const QString &s, qsizetype open, qsizetype *end)
{
    QList<QPair<qsizetype, qsizetype>> spans;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype j = open; j < s.size(); ++j) {
        const QChar c = s.at(j);
        if (c == u'"') {
            for (++j; j < s.size() && s.at(j) != u'"'; ++j)
                if (s.at(j) == u'\\')
                    ++j;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                spans.append({start, j});
                *end = j;
                return spans;
            }
        } else if (c == u',' && depth == 1) {
            spans.append({start, j});
            start = j + 1;
        }
    }
    *end = s.size();
    return spans;
}

// The statement around `pos` asserts its result, and not its opposite; or hands it to a caller
// ("return spy.wait(...)"), or takes its failure as the test's ("if (!spy.wait(...))"), where
// the caller or the branch fails the test.
bool assertedWait(const QString &s, qsizetype pos)
{
    qsizetype k = pos;
    while (k > 0 && s.at(k - 1) != u';' && s.at(k - 1) != u'{' && s.at(k - 1) != u'}')
        --k;
    static const QRegularExpression asserting(QStringLiteral(R"(^\s*(QVERIFY2?|QCOMPARE)\s*\()"));
    static const QRegularExpression negated(QStringLiteral(R"(!\s*(QTest::)?$)"));
    static const QRegularExpression handedOn(QStringLiteral(R"(^\s*return\s*(QTest::)?$)"));
    static const QRegularExpression failing(
        QStringLiteral(R"(^\s*(else\s+)?if\s*\([^;]*!\s*(QTest::)?$)"));
    const QString before = s.mid(k, pos - k);
    if (handedOn.match(before).hasMatch() || failing.match(before).hasMatch())
        return true;
    return asserting.match(before).hasMatch() && !negated.match(before).hasMatch();
}

// Why the bound is too short for a wait of work, or empty when it is not.
QString shortBound(const QString &bound, const QHash<QString, qint64> &constants)
{
    const QString b = bound.trimmed();
    static const QRegularExpression number(QStringLiteral(R"(^\d+$)"));
    // A helper's parameter ("ms", "timeoutMs"), not a constant ("kShowMs").
    static const QRegularExpression parameter(QStringLiteral(R"(^(?!k[A-Z])[a-z]\w*$)"));
    // The tree's bound cut down ("kTestWaitMs / 10", "qMin(kTestWaitMs, 2000)") is no longer it.
    static const QRegularExpression cut(QStringLiteral(R"([/%-]|>>|\bq?[mM]in\b)"));
    if (b.contains(QLatin1String("kTestWaitMs")) && !cut.match(b).hasMatch())
        return QString();
    qint64 ms = -1;
    if (number.match(b).hasMatch())
        ms = b.toLongLong();
    else if (constants.contains(b))
        ms = constants.value(b);
    else if (parameter.match(b).hasMatch())
        return QString();
    if (ms >= kTestWaitMs)
        return QString();
    return b.isEmpty() ? QStringLiteral("no bound (QtTest's 5 s)") : b;
}

// The named bounds a text defines ("constexpr int kWaitMs = 30000;", "int waitMs{2000};",
// "#define WAIT_MS 2000"), added to `constants`; a name defined twice keeps its smaller value.
void addConstants(const QString &text, QHash<QString, qint64> *constants)
{
    static const QRegularExpression constant(QStringLiteral(
        R"(\b(?:int|qint64|auto|long|unsigned)\s+(\w+)\s*(?:=\s*|\{\s*)(\d+|kTestWaitMs))"
        R"(\s*\}?\s*;|^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+\(?(\d+|kTestWaitMs)\)?[ \t]*$)"),
        QRegularExpression::MultilineOption);
    for (auto m = constant.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch c = m.next();
        const bool macro = c.captured(1).isEmpty();
        const QString name = c.captured(macro ? 3 : 1);
        const QString value = c.captured(macro ? 4 : 2);
        const qint64 ms = value == QLatin1String("kTestWaitMs") ? qint64(kTestWaitMs)
                                                                : value.toLongLong();
        constants->insert(name, qMin(ms, constants->value(name, ms)));
    }
}

// Every short bound of the file's asserted waits, as "line: bound"; `shared` holds the named
// bounds of the headers it may take.
QStringList shortWaits(const QString &text, const QHash<QString, qint64> &shared = {})
{
    QHash<QString, qint64> constants = shared;
    addConstants(text, &constants);
    QSet<QString> spies;
    // Made in place, through a pointer or a smart pointer.
    static const QRegularExpression spy(QStringLiteral(
        R"(QSignalSpy\s*>?\s*[*&]?\s*(\w+)\s*[({=;]|(\w+)\s*=\s*(?:new\s+QSignalSpy|)"
        R"(std::make_(?:unique|shared)\s*<\s*QSignalSpy))"));
    for (auto m = spy.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch s = m.next();
        spies.insert(s.captured(1).isEmpty() ? s.captured(2) : s.captured(1));
    }

    QStringList found;
    const auto note = [&](qsizetype at, const QString &why) {
        if (!why.isEmpty())
            found << QStringLiteral("%1: %2").arg(text.left(at).count(u'\n') + 1).arg(why);
    };
    qsizetype end = 0;
    static const QRegularExpression tryForm(QStringLiteral(R"(\bQTRY_\w+_WITH_TIMEOUT\s*\()"));
    for (auto m = tryForm.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        const auto args = arguments(text, t.capturedEnd() - 1, &end);
        if (!args.isEmpty())
            note(t.capturedStart(), shortBound(text.mid(args.last().first, args.last().second
                                                                             - args.last().first),
                                               constants));
    }
    static const QRegularExpression waitFor(QStringLiteral(R"(\b(?:QTest::)?qWaitFor\s*\()"));
    for (auto m = waitFor.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (!assertedWait(text, w.capturedStart()))
            continue;
        const auto args = arguments(text, w.capturedEnd() - 1, &end);
        note(w.capturedStart(),
             shortBound(args.size() > 1 ? text.mid(args.at(1).first,
                                                   args.at(1).second - args.at(1).first)
                                        : QString(),
                        constants));
    }
    static const QRegularExpression spyWait(QStringLiteral(R"(\b(\w+)(?:\.|->)wait\s*\()"));
    for (auto m = spyWait.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (!spies.contains(w.captured(1)) || !assertedWait(text, w.capturedStart()))
            continue;
        const auto args = arguments(text, w.capturedEnd() - 1, &end);
        note(w.capturedStart(),
             shortBound(args.isEmpty() ? QString()
                                       : text.mid(args.first().first,
                                                  args.first().second - args.first().first),
                        constants));
    }
    return found;
}

} // namespace

class TstTestWaits : public QObject
{
    Q_OBJECT

private slots:
    void eachFormIsFound_data();
    void eachFormIsFound();
    void theDefaultBoundIsTheTreesOwn();
    void noTestWaitsOnAShortClock();
};

void TstTestWaits::eachFormIsFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("found");
    QTest::newRow("QTRY bound") << QStringLiteral("QTRY_VERIFY_WITH_TIMEOUT(done(), 5000);") << 1;
    QTest::newRow("QTRY bound over lines")
        << QStringLiteral("QTRY_COMPARE_WITH_TIMEOUT(rows(f(1, 2)),\n    3, 10000);") << 1;
    QTest::newRow("QTRY named bound")
        << QStringLiteral("constexpr int kShowMs = 10000;\nQTRY_VERIFY_WITH_TIMEOUT(x, kShowMs);")
        << 1;
    QTest::newRow("qWaitFor bound")
        << QStringLiteral("QVERIFY(QTest::qWaitFor([&] { return a(1, 2); }, 3000));") << 1;
    QTest::newRow("qWaitFor without a bound")
        << QStringLiteral("QVERIFY2(QTest::qWaitFor([&] { return a; }), \"a\");") << 1;
    QTest::newRow("spy without a bound")
        << QStringLiteral("QSignalSpy done(&w, &W::done);\nQVERIFY(done.count() == 1 || "
                          "done.wait());")
        << 1;
    QTest::newRow("spy bound") << QStringLiteral(
        "QSignalSpy *x = nullptr;\nQSignalSpy read(&w, &W::read);\nQVERIFY(read.wait(2000));")
                               << 1;
    QTest::newRow("the tree's bound")
        << QStringLiteral("QSignalSpy s(&w, &W::s);\nQVERIFY(s.wait(kTestWaitMs));\n"
                          "QTRY_VERIFY_WITH_TIMEOUT(a, 3 * kTestWaitMs);\n"
                          "QVERIFY(QTest::qWaitFor(p, 600000));")
        << 0;
    QTest::newRow("must not happen")
        << QStringLiteral("QSignalSpy s(&w, &W::s);\nQVERIFY(!s.wait(200));\n"
                          "QVERIFY(!QTest::qWaitFor([&] { return a; }, 1500));")
        << 0;
    QTest::newRow("steers the test only")
        << QStringLiteral("(void)QTest::qWaitFor(settled, 300);\n"
                          "if (QTest::qWaitFor([&] { return a; }, 3000))\n    more();")
        << 0;
    // A helper's failure is its caller's: the caller asserts what it returns.
    QTest::newRow("a failed wait fails the test") << QStringLiteral(
        "if (!QTest::qWaitFor([&] { return a; }, 3000))\n    return false;\n"
        "QSignalSpy s(&w, &W::s);\nif (!ready || !s.wait(2000)) {\n    QFAIL(\"late\");\n}\n"
        "return QTest::qWaitFor([&] { return b; }, 5000);") << 3;
    QTest::newRow("a bound in a variable or a macro")
        << QStringLiteral("int waitMs = 2000;\nQTRY_VERIFY_WITH_TIMEOUT(a, waitMs);\n"
                          "qint64 bound{3000};\nQVERIFY(QTest::qWaitFor(p, bound));\n"
                          "#define WAIT_MS 4000\nQTRY_COMPARE_WITH_TIMEOUT(a, 1, WAIT_MS);\n"
                          "#define LONG_MS 600000\nQTRY_COMPARE_WITH_TIMEOUT(a, 1, LONG_MS);")
        << 3;
    QTest::newRow("the tree's bound cut down")
        << QStringLiteral("QTRY_VERIFY_WITH_TIMEOUT(a, kTestWaitMs / 20);\n"
                          "QTRY_VERIFY_WITH_TIMEOUT(a, qMin(kTestWaitMs, 500));\n"
                          "QTRY_VERIFY_WITH_TIMEOUT(a, kTestWaitMs - 59000);\n"
                          "QTRY_VERIFY_WITH_TIMEOUT(a, 2 * kTestWaitMs);")
        << 3;
    QTest::newRow("a spy through a pointer")
        << QStringLiteral("std::unique_ptr<QSignalSpy> m_told;\nQSignalSpy *p = nullptr;\n"
                          "auto q = std::make_unique<QSignalSpy>(&w, &W::s);\n"
                          "QVERIFY(m_told->wait(1000));\nQVERIFY(p->wait(1000));\n"
                          "QVERIFY(q->wait());")
        << 3;
    QTest::newRow("a helper's parameter")
        << QStringLiteral("QVERIFY(QTest::qWaitFor(pred, timeoutMs));") << 0;
    QTest::newRow("a named bound of the tree's")
        << QStringLiteral("constexpr int kWaitMs = kTestWaitMs;\n"
                          "QTRY_VERIFY_WITH_TIMEOUT(a, kWaitMs);")
        << 0;
    QTest::newRow("a thread's wait")
        << QStringLiteral("QThread worker;\nQVERIFY(worker.wait(100));") << 0;
}

void TstTestWaits::eachFormIsFound()
{
    QFETCH(QString, source);
    QFETCH(int, found);
    const QStringList waits = shortWaits(source);
    QVERIFY2(waits.size() == found, qPrintable(waits.join(u'\n')));
}

void TstTestWaits::theDefaultBoundIsTheTreesOwn()
{
    // The QTRY_* forms given no bound take the tree's, through the header every test file
    // takes first.
    const QStringList expanded = {
        QStringLiteral(QT_STRINGIFY(QTRY_VERIFY(a))),
        QStringLiteral(QT_STRINGIFY(QTRY_VERIFY2(a, m))),
        QStringLiteral(QT_STRINGIFY(QTRY_COMPARE(a, b))),
        QStringLiteral(QT_STRINGIFY(QTRY_COMPARE_EQ(a, b))),
        QStringLiteral(QT_STRINGIFY(QTRY_COMPARE_GE(a, b))),
    };
    for (const QString &form : expanded) {
        QVERIFY2(form.contains(QLatin1String("kTestWaitMs")), qPrintable(form));
        QVERIFY2(!form.contains(QLatin1String("5000")), qPrintable(form));
    }
}

void TstTestWaits::noTestWaitsOnAShortClock()
{
    const QDir root(QStringLiteral(VEXA_SOURCE_DIR));
    QHash<QString, QString> files;
    QDirIterator it(root.filePath(QStringLiteral("tests")),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // This file plants the forms it looks for.
        if (!path.endsWith(QLatin1String("/tst_testwaits.cpp")) && f.open(QIODevice::ReadOnly))
            files.insert(root.relativeFilePath(path), QString::fromUtf8(f.readAll()));
    }
    QVERIFY(files.size() > 300);
    QHash<QString, qint64> headers;
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        if (f.key().endsWith(QLatin1String(".h")))
            addConstants(f.value(), &headers);
    QStringList found;
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        for (const QString &wait : shortWaits(f.value(), headers))
            found << f.key() + QStringLiteral(":") + wait;
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_GUILESS_MAIN(TstTestWaits)
#include "tst_testwaits.moc"
