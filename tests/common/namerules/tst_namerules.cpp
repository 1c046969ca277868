#include "NameRules.h"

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

QTEST_GUILESS_MAIN(TstNameRules)
#include "tst_namerules.moc"
