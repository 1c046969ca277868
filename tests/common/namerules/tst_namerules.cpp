#include "NameRules.h"

#include <QRandomGenerator>
#include <QtTest>

// The client's own names: what a name may hold, its length as the operator sees it, and when
// two names are one.
class TstNameRules : public QObject
{
    Q_OBJECT

private slots:
    void characters_data();
    void characters();
    void refusal_data();
    void refusal();
    void namesTheOperatorCannotTellApart_data();
    void namesTheOperatorCannotTellApart();
    void randomNamesAgainstTheRule();
};

void TstNameRules::characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("ascii") << "root" << 4;
    QTest::newRow("three emoji") << QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f\x98\x81"
                                                      "\xf0\x9f\x98\x82")
                                 << 3;
    QTest::newRow("letter and mark") << QString::fromUtf8("e\xcc\x81") << 1;
    QTest::newRow("joined family") << QString::fromUtf8("\xf0\x9f\x91\xa9\xe2\x80\x8d"
                                                        "\xf0\x9f\x91\xa7")
                                   << 1;
    QTest::newRow("flag") << QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa") << 1;
    QTest::newRow("empty") << QString() << 0;
}

void TstNameRules::characters()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(NameRules::characters(text), count);
}

void TstNameRules::refusal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("expected");
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("plain") << "Front door" << 64 << 0;
    QTest::newRow("spaces around") << "  root  " << 32 << 0;
    QTest::newRow("NUL") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << 64
                         << int(NameRules::ControlText);
    QTest::newRow("tab") << "ab\tcd" << 64 << int(NameRules::ControlText);
    QTest::newRow("C1") << QStringLiteral("ab") + QChar(0x85) + QStringLiteral("cd") << 64
                        << int(NameRules::ControlText);
    QTest::newRow("zero width") << QString::fromUtf8("ro\xe2\x80\x8bot") << 32
                                << int(NameRules::InvisibleText);
    QTest::newRow("right to left") << QString::fromUtf8("\xe2\x80\xaetoor") << 32
                                   << int(NameRules::InvisibleText);
    QTest::newRow("half a character at the end")
        << QStringLiteral("root") + QChar(0xD83D) << 32 << int(NameRules::BrokenText);
    QTest::newRow("low half alone") << QChar(0xDE00) + QStringLiteral("root") << 32
                                    << int(NameRules::BrokenText);
    QTest::newRow("64 emoji") << emoji.repeated(64) << 64 << 0;
    QTest::newRow("70 emoji") << emoji.repeated(70) << 64 << int(NameRules::TooLongText);
    QTest::newRow("300 ascii") << QString(300, QLatin1Char('a')) << 64
                               << int(NameRules::TooLongText);
    QTest::newRow("5000 ascii") << QString(5000, QLatin1Char('a')) << 64
                                << int(NameRules::TooLongText);
    QTest::newRow("64 ascii") << QString(64, QLatin1Char('a')) << 64 << 0;
    QTest::newRow("no limit") << QString(500, QLatin1Char('a')) << 0 << 0;
}

void TstNameRules::refusal()
{
    QFETCH(QString, name);
    QFETCH(int, limit);
    QFETCH(int, expected);
    QCOMPARE(NameRules::refusal(name, limit), expected);
}

void TstNameRules::namesTheOperatorCannotTellApart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("same");
    QTest::newRow("leading space") << " root" << true;
    QTest::newRow("trailing space") << "root " << true;
    QTest::newRow("tab") << "root\t" << true;
    QTest::newRow("zero width space") << QString::fromUtf8("ro\xe2\x80\x8bot") << true;
    QTest::newRow("zero width joiner") << QString::fromUtf8("ro\xe2\x80\x8dot") << true;
    QTest::newRow("byte order mark") << QString::fromUtf8("\xef\xbb\xbfroot") << true;
    QTest::newRow("left to right mark") << QString::fromUtf8("root\xe2\x80\x8e") << true;
    QTest::newRow("no-break space") << QString::fromUtf8("root\xc2\xa0") << true;
    QTest::newRow("another name") << "admin" << false;
    QTest::newRow("case") << "Root" << false;
    // Reversed for the eye, another name in the text: "toor" is not "root".
    QTest::newRow("override") << QString::fromUtf8("\xe2\x80\xaetoor") << false;
}

void TstNameRules::namesTheOperatorCannotTellApart()
{
    QFETCH(QString, name);
    QFETCH(bool, same);
    QCOMPARE(NameRules::sameName(name, QStringLiteral("root")), same);
    // The stored form is what the operator sees: the spaces around it gone.
    QCOMPARE(NameRules::stored(name), name.trimmed());
}

// Random names of the code points that make names hard to read (controls of each range, the
// line and paragraph separators, every invisible and direction character, halves of pairs,
// spaces of several kinds, marks, letters of other scripts and pairs) against the rule as the
// operator reads it, written here from the code points: a control first, then half a
// character, then an invisible one, then the length in characters as seen.
void TstNameRules::randomNamesAgainstTheRule()
{
    QStringList pieces = {
        QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7"), QStringLiteral(" "),
        QStringLiteral("-"), QStringLiteral("\u4e2d"), QStringLiteral("\u05E9"),
        QStringLiteral("\U0001F600"), QStringLiteral("\U0001F4F7"), QStringLiteral("e\u0301"),
        QStringLiteral("\u00A0"), QStringLiteral("\u3000"), QStringLiteral("\t"),
        QString(QChar(0xD83D)), QString(QChar(0xDE00)), QString(QChar(0xFFFD))};
    for (char16_t u : {0x00, 0x01, 0x0A, 0x0D, 0x1B, 0x1F, 0x7F, 0x80, 0x85, 0x9F, 0x2028,
                       0x2029})
        pieces << QString(QChar(u));
    const QList<char16_t> invisible = {0x00AD, 0x061C, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E,
                                       0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2060,
                                       0x2061, 0x2062, 0x2063, 0x2064, 0x2066, 0x2067, 0x2068,
                                       0x2069, 0xFEFF};
    for (char16_t u : invisible)
        pieces << QString(QChar(u));
    // Characters the rule takes that sit beside the invisible ones in the code chart.
    for (char16_t u : {0x00AC, 0x00AE, 0x2010, 0x2070, 0xFEFC, 0x1810, 0x061B})
        pieces << QString(QChar(u));

    QRandomGenerator random(5530);
    QMap<int, int> byReason;
    for (int k = 0; k < 100000; ++k) {
        QString name;
        const int count = random.bounded(2) ? random.bounded(1, 8) : random.bounded(1, 90);
        // Mostly plain names, so that the length is reached as often as the characters.
        const bool plain = random.bounded(3) == 0;
        for (int n = 0; n < count; ++n)
            name += pieces.at(random.bounded(plain ? 11 : int(pieces.size())));
        const int limit = random.bounded(2) ? 64 : random.bounded(0, 20);

        const QString t = name.trimmed();
        int expected = 0;
        bool broken = false;
        bool hidden = false;
        int seen = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t u = t.at(i).unicode();
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
                expected = NameRules::ControlText;
            if (QChar::isHighSurrogate(u)) {
                if (i + 1 < t.size() && t.at(i + 1).isLowSurrogate())
                    ++i;
                else
                    broken = true;
            } else if (QChar::isLowSurrogate(u)) {
                broken = true;
            }
            hidden = hidden || invisible.contains(u);
            // The pieces hold one mark, on a letter before it: one character with it.
            seen += u == 0x0301 ? 0 : 1;
        }
        if (expected == 0)
            expected = broken ? NameRules::BrokenText
                : hidden      ? NameRules::InvisibleText
                : limit > 0 && seen > limit ? NameRules::TooLongText
                                            : 0;
        const int got = NameRules::refusal(name, limit);
        if (got != expected) {
            QStringList units;
            for (const QChar c : name)
                units << QString::number(c.unicode(), 16);
            QFAIL(qPrintable(QStringLiteral("[%1] within %2: %3, the rule says %4")
                                 .arg(units.join(QLatin1Char(' '))).arg(limit).arg(got)
                                 .arg(expected)));
        }
        ++byReason[expected];
        // A name taken is one name with itself however many invisible characters and spaces
        // are put in it; its stored form is what the operator sees.
        if (expected == 0) {
            QString padded = name;
            for (int n = random.bounded(1, 4); n > 0; --n)
                padded.insert(random.bounded(int(padded.size()) + 1),
                              random.bounded(2) ? QChar(invisible.at(random.bounded(
                                                      int(invisible.size()))))
                                                : QChar(u' '));
            QVERIFY(NameRules::sameName(name, padded));
            QCOMPARE(NameRules::stored(name), t);
        }
    }
    qInfo("100000 names: %d taken, %d control, %d half, %d invisible, %d too long",
          byReason.value(0), byReason.value(NameRules::ControlText),
          byReason.value(NameRules::BrokenText), byReason.value(NameRules::InvisibleText),
          byReason.value(NameRules::TooLongText));
    for (const int reason : {0, int(NameRules::ControlText), int(NameRules::BrokenText),
                             int(NameRules::InvisibleText), int(NameRules::TooLongText)})
        QVERIFY2(byReason.value(reason) > 100, qPrintable(QString::number(reason)));
}

QTEST_GUILESS_MAIN(TstNameRules)
#include "tst_namerules.moc"
