// The log viewer's rows: a log cut into rows off the window's thread, a view that lays out only
// the rows on screen whatever the file's size, selection and copy over rows, and the text freed
// off the window's thread when the viewer closes.
#include "HashLanguage.h"

#include "AppNames.h"
#include "KvFileComboBox.h"
#include "LogLinesModel.h"
#include "LogLinesView.h"
#include "LogTextRead.h"
#include "Widget_Menu_OpenLog.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace LogViewerFixture {

QStringList rowsOf(const LogTextRead::Lines &lines)
{
    LogLinesModel model;
    model.setLines(lines);
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows << model.rowText(r).toString();
    return rows;
}

// A model of `rows` numbered rows, made here rather than read.
LogTextRead::Lines numberedRows(int rows)
{
    LogTextRead::Lines lines;
    for (int r = 0; r < rows; ++r) {
        if (r > 0)
            lines.text += QLatin1Char('\n');
        lines.starts.append(quint32(lines.text.size()));
        lines.text += QStringLiteral("row %1").arg(r);
    }
    lines.widestColumns = 12;
    return lines;
}

} // namespace LogViewerFixture

using namespace LogViewerFixture;

class TstLogViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cut_data();
    void cut();
    void markNonText_data();
    void markNonText();
    void textBetweenRows();
    void onlyTheRowsOnScreenAreLaidOut();
    void selectAndCopy();
    void refusalShownInPlaceOfTheText();
    void textLetGoWhenAnotherFileIsChosen();
};

void TstLogViewer::initTestCase()
{
    HashLanguage::load({{4952, QStringLiteral("#4952 %1: %2")}});
}

void TstLogViewer::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("widest");
    const QString x450(450, QLatin1Char('x'));
    // A pair of halves astride the 200th character: the row breaks before it.
    const QString pair = QString(199, QLatin1Char('a')) + QString::fromUtf16(u"\U0001F600b");
    QTest::newRow("empty") << QString() << QStringList() << 0;
    QTest::newRow("one line") << QStringLiteral("abc") << QStringList{"abc"} << 3;
    QTest::newRow("line end at the end")
        << QStringLiteral("a\nbc\n") << QStringList{"a", "bc", ""} << 2;
    QTest::newRow("empty lines") << QStringLiteral("\n\n") << QStringList{"", "", ""} << 0;
    QTest::newRow("carriage returns")
        << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b", ""} << 1;
    QTest::newRow("long line over rows")
        << x450 + QStringLiteral("\nz")
        << QStringList{x450.left(200), x450.left(200), x450.left(50), "z"} << 200;
    QTest::newRow("pair not split")
        << pair << QStringList{pair.left(199), pair.mid(199)} << 199;
    QTest::newRow("wide characters") << QString::fromUtf8("ab 中文") << QStringList{"ab 中文"}
                                     << 7;
}

void TstLogViewer::cut()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(int, widest);
    const LogTextRead::Lines lines = LogTextRead::cut(text);
    QCOMPARE(rowsOf(lines), rows);
    QCOMPARE(lines.widestColumns, widest);
}

void TstLogViewer::markNonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString a40(40, QLatin1Char('a'));
    QTest::newRow("text") << QStringLiteral("abc\tdef\r\n")
                          << QStringLiteral("abc\tdef\r\n");
    QTest::newRow("chinese") << QString::fromUtf8("日志 中文") << QString::fromUtf8("日志 中文");
    QTest::newRow("a pair") << QString::fromUtf16(u"a\U0001F600b")
                            << QString::fromUtf16(u"a\U0001F600b");
    QTest::newRow("one control byte") << QStringLiteral("a\x01" "b") << QStringLiteral("a<1>b");
    // A short stretch among such bytes is part of their run: 1 + 2 + 2 (a wide one) + 1 bytes.
    QTest::newRow("short stretch inside")
        << QString::fromUtf8("x\x01" "ab中\x7f" "y") << QStringLiteral("x<6>y");
    QTest::newRow("invalid and private use")
        << QString::fromUtf16(u"\uFFFD\uE000.") << QStringLiteral("<3>.");
    QTest::newRow("text between two runs")
        << QStringLiteral("\x01") + a40 + QStringLiteral("\x02")
        << QStringLiteral("<1>") + a40 + QStringLiteral("<1>");
    QTest::newRow("a line end ends a run")
        << QStringLiteral("\x01" "a\n\x02") << QStringLiteral("<1>a\n<1>");
    QTest::newRow("half a pair") << QString(QChar(0xD83D)) + QStringLiteral("z")
                                 << QStringLiteral("<2>z");
}

// Runs of what is no text become one marker each, with the bytes they held in the file.
void TstLogViewer::markNonText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(LogTextRead::markNonText(text, QStringLiteral("<%1>")), shown);
}

// What is copied: from one place to another over the rows, whichever way it was selected.
void TstLogViewer::textBetweenRows()
{
    LogLinesModel model;
    model.setLines(LogTextRead::cut(QStringLiteral("first\nsecond\nthird")));
    QCOMPARE(model.textBetween(0, 2, 2, 3), QStringLiteral("rst\nsecond\nthi"));
    QCOMPARE(model.textBetween(2, 3, 0, 2), QStringLiteral("rst\nsecond\nthi"));
    QCOMPARE(model.textBetween(1, 0, 1, 99), QStringLiteral("second"));
    QCOMPARE(model.textBetween(1, 3, 1, 3), QString());
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.textBetween(0, 0, 5, 5), QString());
}

// A million rows: each paint lays out a screenful, at the top as at the end.
void TstLogViewer::onlyTheRowsOnScreenAreLaidOut()
{
    constexpr int kRows = 1000000;
    LogLinesModel model;
    model.setLines(numberedRows(kRows));
    LogLinesView view;
    view.setModel(&model);
    view.resize(770, 510);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int page = view.rowsPerPage();
    QVERIFY(page > 1 && page < 100);
    for (const bool end : {false, true}) {
        if (end)
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        const qint64 before = view.rowsLaidOut();
        view.viewport()->repaint();
        QVERIFY2(view.rowsLaidOut() - before <= page + 1,
                 qPrintable(QString::number(view.rowsLaidOut() - before)));
        QVERIFY(view.rowsLaidOut() > before);
    }
    // The last rows are reachable.
    QCOMPARE(view.firstVisibleRow() + page, kRows);
}

void TstLogViewer::selectAndCopy()
{
    LogLinesModel model;
    model.setLines(LogTextRead::cut(QStringLiteral("alpha\nbravo\ncharlie\n")));
    LogLinesView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int height = view.fontMetrics().lineSpacing();
    // From the start of the first row to past the end of the second, Shift extending.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(1, height / 2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(380, height + height / 2));
    QCOMPARE(view.selectedText(), QStringLiteral("alpha\nbravo"));
    // Dragged from the second row's end back to the first's start: the same text.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(380, height + height / 2));
    QTest::mouseMove(view.viewport(), QPoint(1, height / 2));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(1, height / 2));
    QCOMPARE(view.selectedText(), QStringLiteral("alpha\nbravo"));
    QTest::keySequence(&view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbravo"));
    QTest::keySequence(&view, QKeySequence::SelectAll);
    QTest::keySequence(&view, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbravo\ncharlie\n"));
    // Another text: nothing of the old selection stays.
    model.setLines(LogTextRead::cut(QStringLiteral("delta")));
    QCOMPARE(view.selectedText(), QString());
}

void TstLogViewer::refusalShownInPlaceOfTheText()
{
    QTemporaryDir dir;
    Widget_Menu_OpenLog viewer;
    // The file chosen is read once the combo's signal is over.
    QSignalSpy shown(&viewer, &Widget_Menu_OpenLog::textShown);
    const QString folder = dir.path();
    viewer.fileCombo()->addItem(folder);
    QVERIFY(shown.wait(60000));
    QCOMPARE(viewer.linesModel()->rowCount(), 0);
    QVERIFY(viewer.textView()->placeholderText().startsWith(
        QStringLiteral("#4952 %1: ").arg(QDir::toNativeSeparators(folder))));
    // A readable file next: its text, and the refusal gone.
    const QString path = dir.filePath(QStringLiteral("a.log"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("One\nTwo");
    file.close();
    viewer.fileCombo()->insertItem(0, path);
    viewer.fileCombo()->setCurrentIndex(0);
    QVERIFY(shown.wait(60000));
    QCOMPARE(viewer.linesModel()->text(), QStringLiteral("one\ntwo"));
    QVERIFY(viewer.textView()->placeholderText().isEmpty());
}

// The text read is let go when another file is chosen: the viewer holds only the file shown.
void TstLogViewer::textLetGoWhenAnotherFileIsChosen()
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"a.log", "b.log"}) {
        paths << dir.filePath(QLatin1String(name));
        QFile file(paths.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64 * 1024, 'x') + "\n" + name);
    }
    auto viewer = std::make_unique<Widget_Menu_OpenLog>();
    QSignalSpy shown(viewer.get(), &Widget_Menu_OpenLog::textShown);
    viewer->fileCombo()->addItem(paths.at(0));
    QVERIFY(shown.wait(60000));
    QCOMPARE(viewer->linesModel()->rowCount(), 64 * 1024 / 200 + 2);
    viewer->fileCombo()->addItem(paths.at(1));
    viewer->fileCombo()->setCurrentIndex(1);
    QVERIFY(shown.wait(60000));
    QVERIFY(viewer->linesModel()->text().endsWith(QLatin1String("b.log")));
    QVERIFY(!viewer->linesModel()->text().contains(QLatin1String("a.log")));
    QCOMPARE(viewer->linesModel()->rowCount(), 64 * 1024 / 200 + 2);
}

int main(int argc, char **argv)
{
    homeDirOverride() = QDir::tempPath();
    QApplication app(argc, argv);
    TstLogViewer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logviewer.moc"
