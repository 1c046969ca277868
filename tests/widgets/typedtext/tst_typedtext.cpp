#include "FieldHint.h"
#include "NumberText.h"
#include "TestLanguageFile.h"
#include "TypedText.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <QtTest>

namespace {

// Pieces of hostile text: characters of one to four bytes, a letter with its marks, joined
// emoji, a flag, right-to-left marks and letters, and what stands in for bytes that were no
// text (a broken pair's halves, the replacement character).
const QStringList kTypedPieces = {
    QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral(" "),
    QStringLiteral("\u03a9"), QStringLiteral("\u00e9"),
    QStringLiteral("\u4e2d"), QStringLiteral("\u20ac"),
    QStringLiteral("\U0001F600"), QStringLiteral("\U0001D11E"),
    QStringLiteral("e\u0301"), QStringLiteral("a\u0308\u0323"),
    QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
    QStringLiteral("\U0001F44D\U0001F3FD"),
    QStringLiteral("\U0001F1EB\U0001F1F7"),
    QStringLiteral("\u200F"), QStringLiteral("\u202E"), QStringLiteral("\u05E9\u05DC"),
    QStringLiteral("\u0627\u0644"),
    QString(QChar(0xD83D)), QString(QChar(0xDE00)), QString(QChar(0xFFFD)),
};

QString typedRandomText(QRandomGenerator &random, int pieces)
{
    QString text;
    for (int k = 0; k < pieces; ++k)
        text += kTypedPieces.at(random.bounded(int(kTypedPieces.size())));
    return text;
}

QList<int> typedBoundaries(const QString &text)
{
    QList<int> list{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        list.append(int(finder.position()));
    return list;
}

// Where the whole character that holds position `at` begins.
int typedJoinedStart(const QString &text, int at)
{
    int start = 0;
    for (int b : typedBoundaries(text)) {
        if (b <= at)
            start = b;
    }
    return start;
}

bool typedHasStandIn(const QString &text)
{
    for (int k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c == QChar(0xFFFD))
            return true;
        if (c.isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate())
            ++k;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// The bytes decode to whole characters that begin what was typed (without its stand-ins),
// and hold as much of it as fits; an empty string where all is well.
QString typedEncodingFault(const QString &typed, int maxBytes, const QByteArray &bytes)
{
    if (bytes.size() > maxBytes)
        return QStringLiteral("%1 bytes for a field of %2").arg(bytes.size()).arg(maxBytes);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return QStringLiteral("bytes that are no UTF-8");
    if (typedHasStandIn(decoded) || bytes.contains('?') != typed.contains(QLatin1Char('?')))
        return QStringLiteral("a stand-in written");
    const QString clean = TypedText::withoutStandIns(typed);
    if (!clean.startsWith(decoded))
        return QStringLiteral("not the beginning of what was typed");
    const QList<int> bounds = typedBoundaries(clean);
    if (!bounds.contains(int(decoded.size())))
        return QStringLiteral("a character cut in two");
    // The next whole character would not have fitted.
    const int at = int(bounds.indexOf(int(decoded.size())));
    if (at + 1 < bounds.size() && clean.left(bounds.at(at + 1)).toUtf8().size() <= maxBytes)
        return QStringLiteral("less written than fits");
    return QString();
}

// As the operator pastes or types: the text put in at the cursor, told as an edit.
void typedPutIn(QLineEdit *line, const QString &text)
{
    line->insert(text);
}

} // namespace

class tst_TypedText : public QObject
{
    Q_OBJECT

private slots:
    // Texts read "t<id>", so that every tip has words to show.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(TestLanguageFile::load(m_dir.filePath(QStringLiteral("numbered.xml")),
                                       [](int n) { return QStringLiteral("t%1").arg(n); }));
    }
    void encodesWholeCharactersOfWhatWasTyped();
    void pasteAndTypingStopBetweenWholeCharacters_data();
    void pasteAndTypingStopBetweenWholeCharacters();
    void randomEditsStayWithinTheLimitsInWholeCharacters();
    void theToolkitsLimitAgainstTheRule();
    void aTextPutInLongerIsKeptWhole();
    void standInsAreLeftOutWithATip();
    void numbersAreTakenWholeOrRefused_data();
    void numbersAreTakenWholeOrRefused();
    void noInputIsLimitedButByTheRule();

private:
    QTemporaryDir m_dir;
};

// Random hostile texts over random field widths: what is written is valid UTF-8 of whole
// characters beginning what was typed, as much as fits, never a stand-in byte.
void tst_TypedText::encodesWholeCharactersOfWhatWasTyped()
{
    QRandomGenerator random(20261217);
    int faults = 0;
    int probes = 0;
    QString first;
    for (int round = 0; round < 20000; ++round) {
        const QString typed = typedRandomText(random, random.bounded(1, 16));
        const int width = random.bounded(0, 48);
        const QByteArray bytes = TypedText::encode(typed, width);
        ++probes;
        const QString fault = typedEncodingFault(typed, width, bytes);
        if (!fault.isEmpty() && faults++ == 0)
            first = fault + QStringLiteral(" (width %1)").arg(width);
    }
    qInfo("encoder: %d probes, %d faults", probes, faults);
    QVERIFY2(faults == 0, qPrintable(first));
}

void tst_TypedText::pasteAndTypingStopBetweenWholeCharacters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("chars");
    QTest::addColumn<QString>("kept");
    const QString face = QStringLiteral("\U0001F600");
    QTest::newRow("eight 4-byte characters into 31 bytes")
        << face.repeated(8) << 31 << -1 << face.repeated(7);
    QTest::newRow("eight 4-byte characters into 15 characters")
        << face.repeated(8) << -1 << 15 << face.repeated(7);
    QTest::newRow("a mark stays with its letter at a byte limit")
        << QStringLiteral("abce\u0301") << 5 << -1 << QStringLiteral("abc");
    QTest::newRow("a mark stays with its letter at a character limit")
        << QStringLiteral("abce\u0301") << -1 << 4 << QStringLiteral("abc");
    QTest::newRow("a joined family stays whole")
        << QStringLiteral("ab\U0001F468\u200D\U0001F469\u200D\U0001F467") << 12 << -1
        << QStringLiteral("ab");
    // The stand-in goes before the cut: the mark joins the letter it follows once written.
    QTest::newRow("a stand-in between a letter and its mark")
        << QStringLiteral("ae") + QChar(0xDE00) + QChar(0x0301) << -1 << 2
        << QStringLiteral("a");
    QTest::newRow("a flag stays whole")
        << QStringLiteral("x\U0001F1EB\U0001F1F7") << 6 << -1 << QStringLiteral("x");
}

// The cases, pasted at once and typed one character at a time: the input keeps the
// whole characters that fit, says so at the field, and tells that the edit was cut.
void tst_TypedText::pasteAndTypingStopBetweenWholeCharacters()
{
    QFETCH(QString, typed);
    QFETCH(int, bytes);
    QFETCH(int, chars);
    QFETCH(QString, kept);
    QWidget window;
    auto *line = new QLineEdit(&window);
    TypedText::setByteLimit(line, bytes);
    TypedText::setCharLimit(line, chars);
    window.show();
    typedPutIn(line, typed);
    QCOMPARE(line->text(), kept);
    QVERIFY(TypedText::wasCut(line));
    QVERIFY(FieldHint::shownIn(&window));
    QCOMPARE(FieldHint::shownIn(&window)->field(), line);
    QCOMPARE(line->maxLength(), 32767);

    line->clear();
    QVERIFY(!TypedText::wasCut(line));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, typed);
    // One code point at a time, until the input says it stopped: a mark typed at the limit
    // after its letter takes the letter with it, never leaves it bare.
    for (int k = 0; k < typed.size() && !TypedText::wasCut(line); ++k) {
        const int units = typed.at(k).isHighSurrogate() ? 2 : 1;
        typedPutIn(line, typed.mid(k, units));
        k += units - 1;
    }
    QVERIFY(TypedText::wasCut(line));
    QVERIFY2(kept.startsWith(line->text()) || line->text().startsWith(kept),
             qPrintable(line->text()));
    QVERIFY(!typedHasStandIn(line->text()));
    QVERIFY(typedBoundaries(typed).contains(int(line->text().size())));
    QVERIFY(line->text().toUtf8().size() <= (bytes < 0 ? 1000 : bytes));
    QVERIFY(chars < 0 || line->text().size() <= chars);
}

// Random pastes, keystrokes and deletions at random places: the text stays within its limits,
// never holds half a character, and each edit keeps what was there with a whole-character
// beginning of what it put in; a cut edit says so.
void tst_TypedText::randomEditsStayWithinTheLimitsInWholeCharacters()
{
    QRandomGenerator random(103);
    QLineEdit line;
    int probes = 0;
    int faults = 0;
    int cuts = 0;
    QString first;
    for (int round = 0; round < 3000; ++round) {
        if (round % 40 == 0) {
            line.clear();
            TypedText::setByteLimit(&line, random.bounded(2) ? random.bounded(1, 40) : -1);
            TypedText::setCharLimit(&line, random.bounded(2) ? random.bounded(1, 30) : -1);
        }
        const QString before = line.text();
        const QList<int> places = typedBoundaries(before);
        const int at = places.at(random.bounded(int(places.size())));
        line.setCursorPosition(at);
        QString fault;
        if (random.bounded(5) == 0) {
            line.backspace();
        } else {
            const QString typed = TypedText::withoutStandIns(
                typedRandomText(random, random.bounded(1, 6)));
            typedPutIn(&line, typed);
            ++probes;
            // What was meant: the text with all of it put in at the cursor. Kept: a beginning
            // of that in whole characters, up to what followed the cursor, which stays; or the
            // text as it was.
            const QString meant = before.left(at) + typed;
            const QString now = line.text();
            const QString rest = before.mid(at);
            const QString head = now.left(now.size() - rest.size());
            if (!now.endsWith(rest))
                fault = QStringLiteral("what followed the cursor changed");
            else if (head != before.left(at)
                     && (!meant.startsWith(head)
                         || !typedBoundaries(meant + rest).contains(int(head.size()))))
                fault = QStringLiteral("not whole characters beginning what was meant");
            else if (head != before.left(at) && head.size() < typedJoinedStart(meant + rest, at))
                fault = QStringLiteral("more taken away than the character it joined");
            else if (TypedText::wasCut(&line) != (head != meant))
                fault = QStringLiteral("a cut not told, or one told that was not made");
            cuts += head != meant;
        }
        const QString now = line.text();
        const int bytes = TypedText::byteLimit(&line);
        const int chars = TypedText::charLimit(&line);
        if (typedHasStandIn(now))
            fault = QStringLiteral("half a character");
        else if ((bytes >= 0 && now.toUtf8().size() > bytes)
                 || (chars >= 0 && now.size() > chars))
            fault = QStringLiteral("past the limits");
        if (!fault.isEmpty() && faults++ == 0)
            first = fault + QStringLiteral(": '%1' -> '%2'").arg(before, now);
    }
    qInfo("line edits: %d pastes and keystrokes, %d cut, %d faults", probes, cuts, faults);
    QVERIFY(cuts > 0);
    QVERIFY2(faults == 0, qPrintable(first));
}

// The same hostile pastes and keystrokes into a line held by the toolkit's own maximum length
// (as every limited input was) and into one held by the rule: the figures show what the rule
// mends; only the rule's are checked.
void tst_TypedText::theToolkitsLimitAgainstTheRule()
{
    QRandomGenerator random(81372);
    int probes = 0;
    int toolkitBroken = 0;
    int ruleBroken = 0;
    for (int round = 0; round < 4000; ++round) {
        const int limit = random.bounded(1, 32);
        const QString typed =
            TypedText::withoutStandIns(typedRandomText(random, random.bounded(1, 24)));
        const bool oneByOne = random.bounded(2);
        QLineEdit toolkit;
        toolkit.setMaxLength(limit);
        QLineEdit rule;
        TypedText::setCharLimit(&rule, limit);
        for (QLineEdit *line : {&toolkit, &rule}) {
            if (!oneByOne) {
                typedPutIn(line, typed);
                continue;
            }
            // The operator stops where the rule says the input stopped; the toolkit says
            // nothing, and takes what it takes.
            for (int k = 0; k < typed.size() && !TypedText::wasCut(line); ++k) {
                const int units = typed.at(k).isHighSurrogate() ? 2 : 1;
                typedPutIn(line, typed.mid(k, units));
                k += units - 1;
            }
        }
        ++probes;
        const auto broken = [&typed](const QLineEdit &line) {
            const QByteArray bytes = line.text().toUtf8();
            return typedHasStandIn(line.text()) || bytes.contains('?')
                || !typedBoundaries(typed).contains(int(line.text().size()))
                || !typed.startsWith(line.text());
        };
        toolkitBroken += broken(toolkit);
        ruleBroken += broken(rule);
    }
    qInfo("limits of characters: %d texts pasted or typed; broken by the toolkit's limit %d, "
          "by the rule %d", probes, toolkitBroken, ruleBroken);
    QCOMPARE(ruleBroken, 0);
}

// A text the page puts in past the limits (a device's longer text) shows whole, and an edit
// may bring it back to its length, but not past it.
void tst_TypedText::aTextPutInLongerIsKeptWhole()
{
    QLineEdit line;
    TypedText::setByteLimit(&line, 4);
    line.setText(QStringLiteral("abcdefgh"));
    QCOMPARE(line.text(), QStringLiteral("abcdefgh"));
    // The last character replaced: as long as before, taken.
    line.end(false);
    line.cursorBackward(true);
    typedPutIn(&line, QStringLiteral("x"));
    QCOMPARE(line.text(), QStringLiteral("abcdefgx"));
    QVERIFY(!TypedText::wasCut(&line));
    typedPutIn(&line, QStringLiteral("y"));
    QCOMPARE(line.text(), QStringLiteral("abcdefgx"));
    QVERIFY(TypedText::wasCut(&line));
}

// A device's bytes that were no text show as stand-ins: an edit leaves them out, with a tip,
// so that what the input shows is what a Save writes.
void tst_TypedText::standInsAreLeftOutWithATip()
{
    QWidget window;
    auto *line = new QLineEdit(&window);
    TypedText::setByteLimit(line, 31);
    window.show();
    line->setText(QString::fromUtf8("ab\xff\xfe" "c"));
    QVERIFY(line->text().contains(QChar(0xFFFD)));
    line->end(false);
    typedPutIn(line, QStringLiteral("d"));
    QCOMPARE(line->text(), QStringLiteral("abcd"));
    QVERIFY(FieldHint::shownIn(&window));
    QCOMPARE(TypedText::encode(QString::fromUtf8("x\xff") + QChar(0xD800), 8),
             QByteArray("x"));
}

void tst_TypedText::numbersAreTakenWholeOrRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("value");
    const auto port = [](const char *name, const QString &text, bool taken, qint64 value) {
        QTest::newRow(name) << text << qint64(1) << qint64(65535) << taken << value;
    };
    port("a port", QStringLiteral("32768"), true, 32768);
    port("the highest port", QStringLiteral("65535"), true, 65535);
    port("leading zeros within the digits", QStringLiteral("0080"), true, 80);
    port("a digit too many", QStringLiteral("032768"), false, 0);
    port("a plus sign", QStringLiteral("+32768"), false, 0);
    port("a minus sign", QStringLiteral("-1"), false, 0);
    port("past the range", QStringLiteral("655350"), false, 0);
    port("one past the top", QStringLiteral("65536"), false, 0);
    port("a decimal", QStringLiteral("32768.5"), false, 0);
    port("a comma", QStringLiteral("32,768"), false, 0);
    port("a space before", QStringLiteral(" 80"), false, 0);
    port("a space after", QStringLiteral("80 "), false, 0);
    port("a space inside", QStringLiteral("8 0"), false, 0);
    port("Arabic-Indic digits", QStringLiteral("\u0668\u0660"), false, 0);
    port("full-width digits", QStringLiteral("\uFF18\uFF10"), false, 0);
    port("an exponent", QStringLiteral("1e3"), false, 0);
    port("hexadecimal", QStringLiteral("0x50"), false, 0);
    port("past any number", QStringLiteral("99999999999999999999999"), false, 0);
    port("zero below the range", QStringLiteral("0"), false, 0);
    port("empty is 0, below the range", QString(), false, 0);
    port("a letter", QStringLiteral("8o"), false, 0);
    port("a mark on a digit", QStringLiteral("8\u0301"), false, 0);
    QTest::newRow("the system id") << QStringLiteral("499") << qint64(0) << qint64(999)
                                   << true << qint64(499);
    QTest::newRow("the system id, a digit too many")
        << QStringLiteral("0499") << qint64(0) << qint64(999) << false << qint64(0);
    QTest::newRow("empty where 0 is taken") << QString() << qint64(0) << qint64(999) << true
                                            << qint64(0);
    QTest::newRow("a minus where the range goes below zero")
        << QStringLiteral("-5") << qint64(-10) << qint64(10) << true << qint64(-5);
    QTest::newRow("a lone minus") << QStringLiteral("-") << qint64(-10) << qint64(10) << false
                                  << qint64(0);
    QTest::newRow("the lowest 64-bit number")
        << QStringLiteral("-9223372036854775808") << std::numeric_limits<qint64>::min()
        << qint64(0) << true << std::numeric_limits<qint64>::min();
}

void tst_TypedText::numbersAreTakenWholeOrRefused()
{
    QFETCH(QString, text);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(bool, taken);
    QFETCH(qint64, value);
    qint64 read = -42;
    QCOMPARE(NumberText::parse(text, minimum, maximum, &read), taken);
    QCOMPARE(read, taken ? value : qint64(-42));
}

// The door: no line of the client limits its text by the toolkit's maximum length (which cuts
// a character in two), and no input of a device's page or dialog drops a number's keystrokes
// by a validator (a number is taken whole and refused at the Save): each would bypass the
// rule above.
void tst_TypedText::noInputIsLimitedButByTheRule()
{
    const QString root = QStringLiteral(VEXA_SOURCE_DIR "/src");
    QStringList bypasses;
    int files = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(root.size() + 1);
        if (name.startsWith(QLatin1String("widgets/TypedText.")))
            continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        ++files;
        const QList<QByteArray> lines = file.readAll().split('\n');
        const bool devicePart = name.startsWith(QLatin1String("config/"))
            || name.startsWith(QLatin1String("devices/"));
        for (int k = 0; k < lines.size(); ++k) {
            const QByteArray &line = lines.at(k);
            if (line.trimmed().startsWith("//"))
                continue;
            if (line.contains("setMaxLength(")
                || (devicePart && (line.contains("QIntValidator(")
                                   || line.contains("QDoubleValidator("))))
                bypasses << QStringLiteral("%1:%2: %3").arg(name).arg(k + 1)
                                .arg(QString::fromUtf8(line.trimmed()));
        }
    }
    qInfo("sources: %d files, %d inputs limited past the rule", files, int(bypasses.size()));
    for (const QString &b : std::as_const(bypasses))
        qInfo("%s", qPrintable(b));
    QVERIFY(files > 100);
    QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_TypedText)
#include "tst_typedtext.moc"
