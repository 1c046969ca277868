// The one door for a date and time the operator reads, and the scan that keeps every other
// formatter of dates in the sources off the screen.
#include "ShownTime.h"

#include "MediaFileNames.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QtTest>

namespace {

// What writes a date as text: a date format given to toString (literal, a named format or a
// constant), the toolkit's and the locale's date formats, printf and arg() dates.
const QRegularExpression &dateFormatter()
{
    static const QRegularExpression rx(QStringLiteral(
        R"(toString\(\s*(?:QStringLiteral\(|QLatin1String\(|u)?\s*"[^"]*(?:yy|MM|dd))"
        R"(|toString\(\s*Qt::(?:ISODate|ISODateWithMs|TextDate|RFC2822Date))"
        R"(|toString\(\s*(?:[A-Za-z_]*[Ff]ormat|k[A-Z]\w*)\s*\))"
        R"(|asprintf\(\s*"[^"]*%0?4d[-/.])"
        R"(|"%1[-/]%2[-/]%3)"
        R"(|QLocale\b[^;]*\btoString\()"
        R"(|toString\(\s*QLocale::)"));
    return rx;
}

// The sources without their comments, line breaks kept so that offsets still name lines.
QString withoutComments(QString text)
{
    static const QRegularExpression block(QStringLiteral(R"(/\*.*?\*/)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m;
    while ((m = block.match(text)).hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(),
                     QString(m.captured().count(QLatin1Char('\n')), QLatin1Char('\n')));
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    return text.replace(line, QString());
}

QStringList formattersIn(const QString &source)
{
    const QString text = withoutComments(source);
    QStringList found;
    auto it = dateFormatter().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        found << QStringLiteral("%1: %2")
                     .arg(text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1)
                     .arg(m.captured().simplified());
    }
    return found;
}

} // namespace

class tst_ShownTime : public QObject
{
    Q_OBJECT

private slots:
    void noTimeShowsAsNothing_data();
    void noTimeShowsAsNothing();
    void adapterTimes();
    void theScanFindsEveryKindOfFormatter_data();
    void theScanFindsEveryKindOfFormatter();
    void everyShownDateGoesThroughTheDoor();
};

void tst_ShownTime::noTimeShowsAsNothing_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("shown");
    const QString none;
    QTest::newRow("null") << QDateTime() << none;
    QTest::newRow("zero fields") << ShownTime::fromFields(0, 0, 0, 0, 0, 0) << none;
    QTest::newRow("no such day") << ShownTime::fromFields(2023, 2, 29, 1, 2, 3) << none;
    QTest::newRow("hour 24") << ShownTime::fromFields(2023, 2, 28, 24, 0, 0) << none;
    QTest::newRow("start of 1970 as fields") << ShownTime::fromFields(1970, 1, 1, 0, 0, 0)
                                             << none;
    QTest::newRow("start of 1970, UTC")
        << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) << none;
    // A zero device time turned into an instant shows the start of 1970 in the local zone.
    QTest::newRow("start of 1970, local")
        << QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 999), Qt::LocalTime) << none;
    QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                 << none;
    QTest::newRow("one second past 1970")
        << ShownTime::fromFields(1970, 1, 1, 0, 0, 1) << QStringLiteral("1970-01-01 00:00:01");
    QTest::newRow("fields")
        << ShownTime::fromFields(2024, 2, 29, 23, 5, 9) << QStringLiteral("2024-02-29 23:05:09");
    QTest::newRow("local time")
        << QDateTime(QDate(2020, 6, 30), QTime(23, 59, 59), Qt::LocalTime)
        << QStringLiteral("2020-06-30 23:59:59");
}

void tst_ShownTime::noTimeShowsAsNothing()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, shown);
    QCOMPARE(ShownTime::text(time, QStringLiteral("yyyy-MM-dd HH:mm:ss")), shown);
    QCOMPARE(ShownTime::isTime(time), !shown.isEmpty());
}

void tst_ShownTime::adapterTimes()
{
    // What the operator reads: nothing for the times the adapter gives when it has none.
    const QDateTime local(QDate(2020, 6, 30), QTime(23, 59, 59));
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const struct { qint64 us; const char *shown; } cases[] = {
        {0, ""}, {-1, ""}, {-5000000, ""}, {499999, ""},
        {500000, "1970-01-01 00:00:01"},
        {qint64(MediaFileNames::dateTimeToMicroseconds(local)), "2020-06-30 23:59:59"},
    };
    for (const auto &c : cases) {
        QCOMPARE(ShownTime::text(c.us, format), QString::fromLatin1(c.shown));
        QCOMPARE(ShownTime::fromAdapter(c.us).isValid(), *c.shown != '\0');
    }
}

void tst_ShownTime::theScanFindsEveryKindOfFormatter_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("found");
    QTest::newRow("printf date") << R"(QString::asprintf("%04d-%02d-%02d", y, m, d);)" << 1;
    QTest::newRow("literal format") << R"(t.toString(QStringLiteral("yyyy-MM-dd"));)" << 1;
    QTest::newRow("format on the next line")
        << "t.toString(QStringLiteral(\n    \"dd/MM hh:mm\"));" << 1;
    QTest::newRow("bare literal") << R"(d.toString("MM/dd");)" << 1;
    QTest::newRow("toolkit format") << "t.toString(Qt::ISODate);" << 1;
    QTest::newRow("named format") << "t.toString(format); t.toString(kStamp);" << 2;
    QTest::newRow("locale") << "QLocale().toString(t, QLocale::ShortFormat);" << 1;
    QTest::newRow("arg date") << R"(QStringLiteral("%1/%2/%3").arg(d).arg(m).arg(y);)" << 1;
    QTest::newRow("through the door")
        << R"(ShownTime::text(t, QStringLiteral("yyyy-MM-dd"));)" << 0;
    QTest::newRow("time of day") << R"(t.toString(QStringLiteral("hh:mm:ss"));)" << 0;
    QTest::newRow("address") << R"(QStringLiteral("%1.%2.%3.%4").arg(a, b, c, d);)" << 0;
    QTest::newRow("comments")
        << "// t.toString(Qt::ISODate)\n/* asprintf(\"%04d-%02d\") */ x = 1;" << 0;
}

void tst_ShownTime::theScanFindsEveryKindOfFormatter()
{
    QFETCH(QString, source);
    QFETCH(int, found);
    QCOMPARE(formattersIn(source).size(), found);
}

void tst_ShownTime::everyShownDateGoesThroughTheDoor()
{
    // The formatters that put no time on the screen, and why. Any other formatter of a date in
    // the sources is one the operator would read a zero or the start of 1970 from: it goes
    // through ShownTime::text instead. A count that no longer matches means a formatter came
    // or went: look at it before changing the count.
    const struct { const char *file; int count; const char *why; } notShown[] = {
        {"common/ShownTime.cpp", 1, "the door itself"},
        {"common/MediaFileNames.cpp", 4, "media file names and their day folders"},
        {"recording/files/KVLocalRecordFileInfo.cpp", 1, "the record index's stored text"},
        {"recording/store/KVTreeModel.cpp", 2, "day folder names"},
        {"recording/store/SavePathChecks.cpp", 1, "the day folder's name"},
        {"frame/RegularFile.cpp", 1, "the name a damaged file is set aside under"},
        {"model/DevMsgDistributorReport.cpp", 1, "a report file's name"},
        {"app/CSingleApp.cpp", 1, "a runtime file's name, no date"},
        {"frame/KVLogStruct.cpp", 1, "a log row's stored time, from the client's clock"},
        {"model/KVUser.cpp", 1, "the stored last login, from the client's clock"},
        {"config/frame/protocol/RecordEdits.cpp", 1, "a key comparing edits"},
        {"localplayback/page/widget_local_playbackPlay.cpp", 1, "the debug log"},
        {"localplayback/timectrl/LocalRecTimeLabel.cpp", 1, "the debug log"},
        {"liveview/page/Widget_MainView_Date.cpp", 1, "today's year, from the client's clock"},
        {"widgets/KvCalendar.cpp", 1, "a date picked in the calendar"},
        {"widgets/KvDateTimeEditPopup.cpp", 1, "a date picked in the calendar"},
    };
    QHash<QString, int> allowed;
    for (const auto &n : notShown)
        allowed.insert(QString::fromLatin1(n.file), n.count);

    const QString root = QStringLiteral(VEXA_SOURCE_DIR "/src/");
    QStringList offending;
    QStringList standIns;
    QHash<QString, int> seen;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QString name = path.mid(root.size());
        // No stand-in time for a label either: a time not known shows as none.
        for (const char *standIn : {"\"0000-00-00 00:00:00\"", "\"1970-01-01 00:00:00\""}) {
            if (text.contains(QLatin1String(standIn)))
                standIns << name;
        }
        const QStringList found = formattersIn(text);
        if (found.isEmpty())
            continue;
        seen.insert(name, int(found.size()));
        if (allowed.value(name, 0) != found.size()) {
            for (const QString &f : found)
                offending << name + QLatin1Char(':') + f;
        }
    }
    QVERIFY2(standIns.isEmpty(), qPrintable(standIns.join(QLatin1Char(' '))));
    QVERIFY2(offending.isEmpty(), qPrintable(offending.join(QLatin1Char('\n'))));
    // The list stays true: a file that no longer formats dates leaves it.
    for (auto a = allowed.cbegin(); a != allowed.cend(); ++a)
        QVERIFY2(seen.value(a.key()) == a.value(), qPrintable(a.key()));
}

QTEST_GUILESS_MAIN(tst_ShownTime)
#include "tst_showntime.moc"
