// The client's own questions in the yes/cancel box, whose size is fixed: every line of each,
// its places filled with the longest values they take, drawn inside the box's message label at
// the box's own font, above its buttons.
#include "Dialog_Base.h"
#include "KVSkin.h"
#include "LanguageTable.h"
#include "ModelTestEnv.h"
#include "TextFit.h"
#include "Widget_ConfirmBox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// A question as its caller words it: the text, its places filled, and what goes before it.
struct BoxText
{
    int id;
    QStringList values;
    QString before;
};

QString worded(const BoxText &t)
{
    QString text = getText(t.id);
    for (const QString &v : t.values)
        text = text.arg(v);
    return t.before + text;
}

} // namespace

class tst_BoxTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appendedQuestionsFitTheBox_data();
    void appendedQuestionsFitTheBox();
};

void tst_BoxTexts::initTestCase()
{
    QVERIFY(!getText(4817).isEmpty());
    // The look the client ships with.
    QVERIFY(KVSkin::apply(qApp));
}

void tst_BoxTexts::appendedQuestionsFitTheBox_data()
{
    QTest::addColumn<QString>("text");
    // Every text after the first issue's that a caller puts in the box (Widget_ConfirmBox,
    // PageQuestion, KVRegistryNotices::ask, ShellPageAccess::askYes), with the longest values
    // of its places: a clock reading, the longest keeping time, a log of ten million rows; the
    // network page's longest label before its range refusal.
    const QList<BoxText> table{
        {4817, {QStringLiteral("2026-12-28 23:58:58"), QStringLiteral("30"),
                QStringLiteral("10000000")}, QString()},
        {4572, {}, QString()},
        {4140, {}, QString()},
        {2700, {}, getText(353) + QLatin1Char(' ')},
        {2700, {}, getText(354) + QLatin1Char(' ')},
        {2700, {}, getText(366) + QLatin1Char(' ')},
    };
    for (const BoxText &t : table)
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(t.id).arg(t.before.trimmed())))
            << worded(t);
}

void tst_BoxTexts::appendedQuestionsFitTheBox()
{
    QFETCH(QString, text);
    QVERIFY(!text.isEmpty());
    auto *box = new Widget_ConfirmBox(text);
    Dialog_Base dialog(box, QStringLiteral("Question"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The box keeps its size, whatever it says.
    QCOMPARE(box->size(), QSize(330, 120));
    QLabel *label = box->messageLabel();
    const QString spill = TextFit::spill(label, text);
    QVERIFY2(spill.isEmpty(), qPrintable(spill));
    QVERIFY2(TextFit::coveringButtons(label).isEmpty(),
             qPrintable(TextFit::coveringButtons(label).join(QLatin1String(", "))));
    const QRect onBox(label->mapTo(box, QPoint(0, 0)), label->size());
    QVERIFY(box->rect().contains(onBox));
}

int main(int argc, char **argv)
{
    ModelTestEnv::prepareHome(QStringLiteral("vexaboxtexts"));
    QApplication app(argc, argv);
    tst_BoxTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_boxtexts.moc"
