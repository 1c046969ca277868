#include "CloseInWait.h"
#include "HashLanguage.h"
#include "OutsideFileCauses.h"

#include "AppNames.h"
#include "KvFileComboBox.h"
#include "LogLinesModel.h"
#include "LogLinesView.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Menu_OpenPicture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using namespace OutsideFileCauses;

namespace {

enum Viewer { LogViewer, PictureViewer };

// What the viewer shows in place of the file: the reason it gives.
QString shownReason(Viewer viewer, const QString &path)
{
    if (viewer == LogViewer) {
        Widget_Menu_OpenLog log;
        // The file chosen is read once the combo's signal is over.
        QSignalSpy shown(&log, &Widget_Menu_OpenLog::textShown);
        log.fileCombo()->addItem(path);
        if (!shown.wait(60000))
            return QStringLiteral("<nothing shown>");
        if (log.linesModel()->rowCount() > 0)
            return QStringLiteral("<the file's text is shown>");
        return log.textView()->placeholderText();
    }
    Widget_Menu_OpenPicture picture(nullptr, nullptr);
    picture.setPictureFile(path);
    if (!picture.pictureLabel()->pixmap().isNull())
        return QStringLiteral("<a picture is shown>");
    return picture.pictureLabel()->text();
}

} // namespace

// The viewers of files the operator chooses look at a file before they read it: a link to a
// device, a FIFO, a folder or a file over the viewer's limit is refused with its reason on the
// viewer, without waiting for a writer or reading without end.
class TstGuardedViewers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refused_data();
    void refused();
    void regularFileShown();
    void closedWhileItsFileIsRead_data();
    void closedWhileItsFileIsRead();
};

void TstGuardedViewers::initTestCase()
{
    // The refusal's words with their place-holders, to see the file and the reason in them.
    HashLanguage::load({{4689, QStringLiteral("#4689 %1")},
                        {4952, QStringLiteral("#4952 %1: %2")},
                        {4953, QStringLiteral("#4953 %1: %2")}});
}

void TstGuardedViewers::refused_data()
{
    QTest::addColumn<int>("viewer");
    QTest::addColumn<int>("cause");
    for (const Viewer viewer : {LogViewer, PictureViewer})
        for (const Cause cause : {LinkToDevZero, Fifo, Folder, OverLimit})
            QTest::addRow("%s, %s", viewer == LogViewer ? "open log" : "open picture",
                          name(cause))
                << int(viewer) << int(cause);
}

void TstGuardedViewers::refused()
{
    QFETCH(int, viewer);
    QFETCH(int, cause);
    QTemporaryDir dir;
    const bool log = viewer == LogViewer;
    const qint64 limit = log ? Widget_Menu_OpenLog::MaxFileBytes
                             : Widget_Menu_OpenPicture::MaxFileBytes;
    const QString path = make(Cause(cause), dir.path(), log ? ".log" : ".jpg", limit);
    QVERIFY(!path.isEmpty());
    QString reason;
    bool stuck = false;
    {
        FifoRelease release(path, 20000);
        reason = shownReason(Viewer(viewer), path);
        stuck = cause == Fifo && release.stuck();
    }
    QVERIFY2(!stuck, "the viewer waited for a writer of the FIFO");
    const QString why = cause == OverLimit
                            ? QStringLiteral("#4689 %1").arg(QLocale().formattedDataSize(limit))
                            : QStringLiteral("#4950");
    QCOMPARE(reason, QStringLiteral("#%1 %2: %3").arg(log ? 4952 : 4953).arg(path, why));
}

void TstGuardedViewers::regularFileShown()
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("a.log"));
    QFile file(logPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Line ONE\n");
    file.close();
    Widget_Menu_OpenLog log;
    QSignalSpy shown(&log, &Widget_Menu_OpenLog::textShown);
    log.fileCombo()->addItem(logPath);
    QVERIFY(shown.wait(60000));
    QCOMPARE(log.linesModel()->text(), QStringLiteral("line one\n"));

    const QString picturePath = dir.filePath(QStringLiteral("a.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(picturePath));
    Widget_Menu_OpenPicture picture(nullptr, nullptr);
    picture.setPictureFile(picturePath);
    QVERIFY(!picture.pictureLabel()->pixmap().isNull());
}

void TstGuardedViewers::closedWhileItsFileIsRead_data()
{
    QTest::addColumn<int>("viewer");
    QTest::newRow("open log") << int(LogViewer);
    QTest::newRow("open picture") << int(PictureViewer);
}

// The file is read under a wait that serves the window's events: the viewer closed meanwhile
// is deleted inside it, and what was read is shown nowhere.
void TstGuardedViewers::closedWhileItsFileIsRead()
{
    QFETCH(int, viewer);
    QTemporaryDir dir;
    QWidget *shown = nullptr;
    std::function<void()> open;
    if (viewer == LogViewer) {
        const QString path = dir.filePath(QStringLiteral("a.log"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Line ONE\n");
        file.close();
        auto *log = new Widget_Menu_OpenLog;
        shown = log;
        open = [log, path] { log->fileCombo()->addItem(path); };
    } else {
        const QString path = dir.filePath(QStringLiteral("a.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path));
        auto *picture = new Widget_Menu_OpenPicture(nullptr, nullptr);
        shown = picture;
        open = [picture, path] { picture->setPictureFile(path); };
    }
    const QPointer<QWidget> watched(shown);
    shown->show();
    CloseInWait close(shown);
    open();
    QTRY_VERIFY(close.closed);
    QVERIFY(!watched);
}

int main(int argc, char **argv)
{
    homeDirOverride() = QDir::tempPath();
    QApplication app(argc, argv);
    TstGuardedViewers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedviewers.moc"
