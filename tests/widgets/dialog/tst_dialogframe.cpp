/*
 * Checks the frame that wraps a content widget in a title bar and border and runs it as a modal
 * dialog. The content, the title bar's close button, Escape or a window close ends the loop, and
 * the result comes back from exec() with one sendCloseReq signal. Most closing tests queue their
 * action first and then enter the loop through a shared helper. The result numbers matter: 0 is
 * the confirm box's yes, while -1 means cancelled.
 */
#include "Dialog_Base.h"
#include "Dialog_TitleBar.h"
#include "Widget_ConfirmBox.h"
#include "Widget_DialogBase.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// The least a dialog can hold: a widget of known size that ends the dialog on demand.
class Content : public Widget_DialogBase
{
public:
    Content()
    {
        resize(300, 200);
    }
    // Lets a test raise the content's own signal with any result number. The object pointer is
    // passed along as it is.
    void finish(int r, QObject *obj) { emit doneRequest(ResultType(r), obj); }
};

// Runs the action once the modal loop is running, then returns exec()'s result.
int execWith(Dialog_Base &dlg, std::function<void()> action)
{
    // exec() blocks, so the action has to be queued before it. A zero timer fires once the loop
    // handles events, and using the dialog as context drops the call if the dialog is gone. The
    // action must end the dialog, or exec() never returns.
    QTimer::singleShot(0, &dlg, [action] { action(); });
    return dlg.exec();
}

} // namespace

class TestDialogFrame : public QObject
{
    Q_OBJECT
private slots:
    void doneRequestEndsDialog_data();
    void doneRequestEndsDialog();
    void titleBarCloseIgnoresLock();
    void lockedDialogRefusesEscapeAndClose();
    void unlockedEscapeAndCloseCancel_data();
    void unlockedEscapeAndCloseCancel();
    void frameLayoutAndFlags();
    void titleCentredWhenNarrow();
    void dragMovesDialog();
    void fileDialogContent_data();
    void fileDialogContent();
    void confirmBoxAnswers_data();
    void confirmBoxAnswers();
    void confirmBoxWrapsWithoutGrowing();
};

// Of the three results, 1 alone makes the dialog keep the object sent with it.
void TestDialogFrame::doneRequestEndsDialog_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("keepsObject");
    QTest::newRow("accepted") << 1 << true;
    QTest::newRow("confirmed") << 0 << false;
    QTest::newRow("cancelled") << -1 << false;
}

void TestDialogFrame::doneRequestEndsDialog()
{
    QFETCH(int, result);
    QFETCH(bool, keepsObject);
    auto *content = new Content;
    // Lives on the stack and is declared before the dialog, so it outlives it. The dialog may hand
    // the pointer back but must not delete it.
    QObject product;
    Dialog_Base dlg(content, QStringLiteral("Title"));
    QSignalSpy closed(&dlg, &Dialog_Base::sendCloseReq);
    QCOMPARE(dlg.contentWidget(), content);
    QCOMPARE(dlg.resultObject(), nullptr);

    const int r = execWith(dlg, [&] { content->finish(result, &product); });
    QCOMPARE(r, result);
    QCOMPARE(closed.count(), 1);
    // The same object is sent in all three rows, so a null here comes from the dialog's treatment
    // of the result.
    QCOMPARE(dlg.resultObject(), keepsObject ? &product : nullptr);
}

// A close lock does not cover the title bar's button: the click still ends the dialog with -1.
void TestDialogFrame::titleBarCloseIgnoresLock()
{
    Dialog_Base dlg(new Content, QStringLiteral("Locked"));
    dlg.setCloseLocked(true);
    QSignalSpy closed(&dlg, &Dialog_Base::sendCloseReq);
    const int r = execWith(dlg, [&] { dlg.titleBar()->closeButton()->click(); });
    QCOMPARE(r, -1);
    QCOMPARE(closed.count(), 1);
}

// With closing refused, Escape and close() do nothing, while the content can still end the dialog.
// This is what lets a lock screen leave only when its content says so.
void TestDialogFrame::lockedDialogRefusesEscapeAndClose()
{
    auto *content = new Content;
    Dialog_Base dlg(content, QStringLiteral("Lock screen"));
    dlg.setRefuseClose(true);
    dlg.setCloseButtonVisible(false);
    QSignalSpy closed(&dlg, &Dialog_Base::sendCloseReq);
    bool stillOpen = false;
    const int r = execWith(dlg, [&] {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        dlg.close();
        // Read inside the loop, because after exec() returns the dialog is hidden whatever
        // happened.
        stillOpen = dlg.isVisible();
        content->finish(0, nullptr);
    });
    QVERIFY(stillOpen);
    QCOMPARE(r, 0);
    // One signal in total means the two refused attempts emitted none.
    QCOMPARE(closed.count(), 1);
    QVERIFY(dlg.titleBar()->closeButton()->isHidden());
    // setCloseLocked() was not called here, so refusing to close also counts as being locked.
    QVERIFY(dlg.isCloseLocked());
}

void TestDialogFrame::unlockedEscapeAndCloseCancel_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("escape") << true;
    QTest::newRow("window close") << false;
}

// QDialog's usual reject code is 0, which is the confirm box's yes. Escape and a window close must
// therefore be turned into -1, or dismissing "Delete?" would count as agreeing to it.
void TestDialogFrame::unlockedEscapeAndCloseCancel()
{
    QFETCH(bool, byEscape);
    // The confirmation box is the content whose answer matters most when closed this way.
    Dialog_Base dlg(new Widget_ConfirmBox(QStringLiteral("Delete?")), QStringLiteral("Q"));
    QSignalSpy closed(&dlg, &Dialog_Base::sendCloseReq);
    const int r = execWith(dlg, [&] {
        if (byEscape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
    });
    QCOMPARE(r, -1);
    QCOMPARE(closed.count(), 1);
}

void TestDialogFrame::frameLayoutAndFlags()
{
    auto *content = new Content;
    // A fixed content size makes the outer size predictable, so the frame's own share can be
    // checked exactly.
    content->setFixedSize(300, 200);
    Dialog_Base dlg(content, QStringLiteral("My title"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Qt style sheets can select widgets by object name, so these names are checked as fixed text.
    QCOMPARE(dlg.objectName(), QStringLiteral("dialog_base"));
    QCOMPARE(dlg.titleBar()->objectName(), QStringLiteral("dialog_titlebar"));
    QCOMPARE(dlg.titleBar()->closeButton()->objectName(), QStringLiteral("toolbutton"));
    QCOMPARE(dlg.titleBar()->title(), QStringLiteral("My title"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("My title"));
    QCOMPARE(dlg.titleBar()->height(), 30);
    // One-pixel border all round, title bar above the content.
    QCOMPARE(dlg.size(), QSize(302, 232));
    // The content starts below 1 pixel of border and 30 of title bar, hence y = 31. The full
    // height is 1 + 30 + 200 + 1 = 232.
    QCOMPARE(content->geometry(), QRect(1, 31, 300, 200));

    const Qt::WindowFlags f = dlg.windowFlags();
    QVERIFY(f.testFlag(Qt::FramelessWindowHint));
    QVERIFY(f.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!f.testFlag(Qt::X11BypassWindowManagerHint));
    // Dropping stay-on-top must leave the frameless flag in place.
    dlg.setStaysOnTop(false);
    QVERIFY(!dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(dlg.windowFlags().testFlag(Qt::FramelessWindowHint));
}

// The title label does not shrink below 200 pixels. On a bar 150 wide it stays centred and hangs
// over both sides, at (150 - 200) / 2 = -25.
void TestDialogFrame::titleCentredWhenNarrow()
{
    Dialog_TitleBar bar;
    bar.resize(150, 30);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.titleLabel()->geometry(), QRect(-25, 0, 200, 30));
    // A wider bar gives the title the room between the close button and its mirror.
    bar.resize(401, 30);
    QVERIFY(bar.titleLabel()->width() > 200);
    QCOMPARE(bar.titleLabel()->x(), (401 - bar.titleLabel()->width()) / 2);
    // A minimum width of 0 keeps the title from forcing the dialog wider than its content.
    QCOMPARE(bar.minimumSizeHint(), QSize(0, 30));
    bar.setTitle(QStringLiteral("Live video - 192.168.77.21:7070 - Channel 1"));
    QCOMPARE(bar.titleLabel()->text(), bar.title());

    // A title wider than the label keeps its start and is shown whole as the tool tip.
    const QString longTitle = QStringLiteral(
        "Alarm(192.168.77.21:7070_1 Gate Camera channel 1 of the north yard by the loading bay)");
    bar.setTitle(longTitle);
    // title() returns the full text even when the label shows a cut one, so callers never read the
    // shortened form.
    QCOMPARE(bar.title(), longTitle);
    QVERIFY(bar.titleLabel()->text().startsWith(QStringLiteral("Alarm(")));
    QVERIFY(bar.titleLabel()->text().size() < longTitle.size());
    QCOMPARE(bar.titleLabel()->toolTip(), longTitle);
    // A title that fits must also clear the tool tip left by the long one.
    bar.setTitle(QStringLiteral("Short"));
    QCOMPARE(bar.titleLabel()->text(), QStringLiteral("Short"));
    QVERIFY(bar.titleLabel()->toolTip().isEmpty());
}

// Dragging takes a press first, then follows the pointer until the release.
void TestDialogFrame::dragMovesDialog()
{
    Dialog_Base dlg(new Content, QStringLiteral("Drag"));
    dlg.move(100, 100);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Read back instead of assuming 100, 100, since a window manager may place the window
    // elsewhere.
    const QPoint start = dlg.pos();
    Dialog_TitleBar *bar = dlg.titleBar();

    // sendEvent() delivers at once, so the position can be checked on the next line. The global
    // point is worked out from where the bar is at that moment, because the bar moves with the
    // dialog.
    auto send = [bar](QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, bar->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    // A move without a preceding press moves nothing.
    send(QEvent::MouseMove, QPoint(20, 10), Qt::NoButton, Qt::NoButton);
    QCOMPARE(dlg.pos(), start);

    send(QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton, Qt::LeftButton);
    // The pointer is 10 pixels right of the press point, and the dialog moves by that same
    // distance.
    send(QEvent::MouseMove, QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dlg.pos(), start + QPoint(10, 0));
    send(QEvent::MouseButtonRelease, QPoint(30, 10), Qt::LeftButton, Qt::NoButton);
    // After the release a large move has no effect, so the dialog stays at its offset of 10.
    send(QEvent::MouseMove, QPoint(60, 40), Qt::NoButton, Qt::NoButton);
    QCOMPARE(dlg.pos(), start + QPoint(10, 0));
}

// A file dialog's own codes pass through unchanged, so its cancel gives 0 and not the -1 of the
// title bar's close button.
void TestDialogFrame::fileDialogContent_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("expected");
    QTest::newRow("accept") << true << 1;
    QTest::newRow("cancel") << false << 0;
}

// Here the content is a QDialog and has no doneRequest signal, so the frame must notice it
// finishing by other means.
void TestDialogFrame::fileDialogContent()
{
    QFETCH(bool, accept);
    QFETCH(int, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto *chooser = new QFileDialog;
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setDirectory(dir.path());
    Dialog_Base dlg(chooser, QStringLiteral("Choose"));
    QSignalSpy closed(&dlg, &Dialog_Base::sendCloseReq);
    QSize seen;
    // The size is taken while the dialog is open. The cast is needed because QFileDialog makes
    // done() protected, while it is public in QDialog; the call is virtual and still reaches the
    // chooser's version.
    const int r = execWith(dlg, [&] {
        seen = chooser->size();
        // The chooser's own buttons end it through accept()/reject() (done(1)/done(0)).
        static_cast<QDialog *>(chooser)->done(accept ? QDialog::Accepted : QDialog::Rejected);
    });
    QCOMPARE(r, expected);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(seen, QSize(590, 365));
    // The chooser's 590 pixels plus 1 of border on either side.
    QCOMPARE(dlg.width(), 592);
}

// Yes gives 0 and cancel gives -1. Return and keypad Enter are separate key codes in Qt, so each
// has a row.
void TestDialogFrame::confirmBoxAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes button") << "yes" << 0;
    QTest::newRow("cancel button") << "cancel" << -1;
    QTest::newRow("return on the box") << "return" << 0;
    QTest::newRow("keypad enter on the box") << "enter" << 0;
    // Return on the cancel button must press that button and not reach the box's own handling,
    // which would answer yes.
    QTest::newRow("return on focused cancel") << "return-cancel" << -1;
    QTest::newRow("title bar close") << "close" << -1;
}

// Each way of answering ends the dialog exactly once, so a key press handled by both a button and
// the box would show in the signal count.
void TestDialogFrame::confirmBoxAnswers()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    auto *box = new Widget_ConfirmBox(QStringLiteral("Really?"));
    Dialog_Base dlg(box, QStringLiteral("Question"));
    QSignalSpy closed(&dlg, &Dialog_Base::sendCloseReq);
    const int r = execWith(dlg, [&] {
        if (how == QLatin1String("yes"))
            box->yesButton()->click();
        else if (how == QLatin1String("cancel"))
            box->cancelButton()->click();
        else if (how == QLatin1String("return"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (how == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("return-cancel"))
            QTest::keyClick(box->cancelButton(), Qt::Key_Return);
        else
            dlg.titleBar()->closeButton()->click();
    });
    QCOMPARE(r, expected);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(box->yesButton()->objectName(), QStringLiteral("pushbutton"));
    QCOMPARE(box->cancelButton()->objectName(), QStringLiteral("pushbutton"));
}

// A long question wraps inside the fixed box instead of widening the dialog.
void TestDialogFrame::confirmBoxWrapsWithoutGrowing()
{
    const QString longText = QStringLiteral("This question is far too long to fit on one line "
                                            "of the box, so it has to wrap onto several lines.");
    auto *box = new Widget_ConfirmBox(longText);
    Dialog_Base dlg(box, QStringLiteral("Question"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(box->size(), QSize(330, 120));
    QVERIFY(box->messageLabel()->wordWrap());
    // The text on one line would be wider than the label, which proves that this question really
    // needs wrapping.
    QVERIFY(box->messageLabel()->width() < box->messageLabel()->fontMetrics()
                                                .horizontalAdvance(longText));
    // The box's 330 by 120 plus borders and title bar: 330 + 2 = 332 and 120 + 30 + 2 = 152.
    QCOMPARE(dlg.size(), QSize(332, 152));
}

// The test class is declared in this source file, so the moc output is included after it to supply
// its meta-object code.
QTEST_MAIN(TestDialogFrame)
#include "tst_dialogframe.moc"
