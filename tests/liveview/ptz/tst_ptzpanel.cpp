// The PTZ panel's commands (pad and lens presses, auto scan shared by all panels, presets with
// their confirmation, cruise), its preset marks and hidden patrol table, and the two dialogs.
#include "Dialog_Base.h"
#include "HashLanguage.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "Widget_MainView_PTZ.h"
#include "Widget_MainView_PTZ_Patrol.h"
#include "widget_mainview_ptz_preset_informatiom.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

namespace {

using Call = QList<quint32>;

// Answers the panel's dialogs without a modal loop: the confirmation by `answer`, the patrol
// editor by Yes with the given values.
class AnsweredPanel : public Widget_MainView_PTZ
{
public:
    using Widget_MainView_PTZ::Widget_MainView_PTZ;
    // Returned from every dialog, and it also decides whether the patrol editor stores its values.
    int answer = ResultAccepted;
    // Counts every dialog asked for, so a test can prove that a command asked nothing.
    int dialogs = 0;
    QStringList titles;
    // Zero-based, while the patrol table shows one-based numbers: index 2 appears there as 3.
    int presetIndex = 0;
    int interval = 1;
    QString speed = QStringLiteral("1");

protected:
    // Stands in for the modal run, so a panel command that asks a question returns at once and its
    // signals can be checked on the next line.
    int runDialog(Dialog_Base *dialog) override
    {
        ++dialogs;
        // The cast is null for the clear confirmation, which is therefore only counted and
        // answered.
        if (auto *editor = qobject_cast<Widget_MainView_PTZ_Patrol *>(dialog->contentWidget())) {
            editor->setValues(presetIndex, interval, speed);
            if (answer == ResultAccepted)
                editor->additems();
        }
        return answer;
    }
};

// Delivers one mouse event synchronously, so the spy is filled when this returns. The type is
// passed in because a double click has to be built from its separate events.
void press(QWidget *w, QEvent::Type type)
{
    const QPointF pos(5, 5);
    // The second button argument is the state after the event, so a release reports no button
    // held.
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Turns each recorded emission into a plain list of numbers, so one comparison checks the count,
// order and arguments of a whole sequence.
QList<Call> calls(const QSignalSpy &spy)
{
    QList<Call> out;
    for (const QList<QVariant> &args : spy) {
        Call c;
        for (const QVariant &v : args)
            c << v.toUInt();
        out << c;
    }
    return out;
}

// A cell without an item reads as empty text, so an emptiness check passes for a missing item as
// well as a blank one.
QString cell(const QTableWidget *t, int row, int col)
{
    return t->item(row, col) ? t->item(row, col)->text() : QString();
}

bool hasIcon(const QTableWidget *t, int row)
{
    return t->item(row, 0) && !t->item(row, 0)->icon().isNull();
}

} // namespace

// Each test builds its own panels. Only the edition flags and the auto scan state outlive a panel:
// init() clears the former, and the auto scan test leaves the latter as it found it.
class tst_PtzPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void padPressAndRelease();
    void autoScanIsSharedByAllPanels();
    void presetsAndMarks();
    void compactFace();
    void patrolPoints();
    void patrolEditor();
    void clearConfirmation();
};

void tst_PtzPanel::initTestCase()
{
    HashLanguage::load();
}

void tst_PtzPanel::init()
{
    // The flags sit in a singleton, so without this reset the edition set by compactFace() would
    // still apply in the tests after it.
    for (unsigned char &flag : KVConfig::instance()->m_editionFlags)
        flag = 0;
}

void tst_PtzPanel::padPressAndRelease()
{
    Widget_MainView_PTZ panel;
    QSignalSpy normal(&panel, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    QWidget *up = panel.control(QStringLiteral("left_top_above"));
    press(up, QEvent::MouseButtonPress);
    press(up, QEvent::MouseButtonRelease);
    // The arguments are the control's code, 0 for press or 1 for release, and the slider's value,
    // 50 on a new panel.
    QCOMPARE(calls(normal), QList<Call>({{1, 0, 50}, {1, 1, 50}}));

    // A double click: press, release, and the second release only.
    normal.clear();
    press(up, QEvent::MouseButtonPress);
    press(up, QEvent::MouseButtonRelease);
    // Qt delivers the second press of a double click as this event type. The panel sends nothing
    // for it, hence three calls below and not four.
    press(up, QEvent::MouseButtonDblClick);
    press(up, QEvent::MouseButtonRelease);
    QCOMPARE(calls(normal), QList<Call>({{1, 0, 50}, {1, 1, 50}, {1, 1, 50}}));

    // Focus + sends the higher code; the slider moved between press and release counts.
    normal.clear();
    QWidget *focusPlus = panel.control(QStringLiteral("right_middle_plus"));
    press(focusPlus, QEvent::MouseButtonPress);
    // The press has already gone out with 50. slot_4() at the lower end must leave the slider at
    // 0, and the release then carries that 0.
    panel.speedSlider()->setValue(0);
    panel.slot_4();
    QCOMPARE(panel.speedSlider()->value(), 0);
    press(focusPlus, QEvent::MouseButtonRelease);
    QCOMPARE(calls(normal), QList<Call>({{14, 0, 50}, {14, 1, 0}}));
    QCOMPARE(panel.codeOf(panel.control(QStringLiteral("right_middle_minus"))), 13u);
    QCOMPARE(panel.codeOf(panel.control(QStringLiteral("right_bottom_plus"))), 15u);

    // Turned off between press and release: the release sends nothing.
    normal.clear();
    panel.speedSlider()->setValue(100);
    panel.slot_5();
    QCOMPARE(panel.speedSlider()->value(), 100);
    press(up, QEvent::MouseButtonPress);
    panel.setPtzControlEnabled(false);
    press(up, QEvent::MouseButtonRelease);
    QCOMPARE(calls(normal), QList<Call>({{1, 0, 100}}));
}

void tst_PtzPanel::autoScanIsSharedByAllPanels()
{
    Widget_MainView_PTZ a;
    Widget_MainView_PTZ b;
    QSignalSpy fromA(&a, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    QSignalSpy fromB(&b, &Widget_MainView_PTZ::ptzNormalCtrlReq);
    // Read first because the state is static; the expectations are relative to it and hold
    // whichever way it starts.
    const bool wasOn = Widget_MainView_PTZ::autoScanOn();
    static_cast<QPushButton *>(a.control(QStringLiteral("left_middle_middle")))->click();
    static_cast<QPushButton *>(b.control(QStringLiteral("left_middle_middle")))->click();
    // Starting from off, the first panel sends 1 and the second sends 0. With a state per panel,
    // both would send 1.
    QCOMPARE(calls(fromA), QList<Call>({{21, wasOn ? 0u : 1u, 50}}));
    QCOMPARE(calls(fromB), QList<Call>({{21, wasOn ? 1u : 0u, 50}}));
    QCOMPARE(Widget_MainView_PTZ::autoScanOn(), wasOn);
}

void tst_PtzPanel::presetsAndMarks()
{
    AnsweredPanel panel;
    QSignalSpy preset(&panel, &Widget_MainView_PTZ::ptzPresetCtrlReq);
    QSignalSpy cruise(&panel, &Widget_MainView_PTZ::ptzCruiseCtrlReq);
    QTableWidget *table = panel.presetTable();
    QCOMPARE(table->rowCount(), 255);
    QCOMPARE(cell(table, 0, 0), QStringLiteral("01"));
    QCOMPARE(cell(table, 9, 0), QStringLiteral("10"));
    QCOMPARE(cell(table, 254, 0), QStringLiteral("255"));
    QCOMPARE(table->currentRow(), 0);

    // Clear on a row that was never set asks nothing and sends nothing.
    panel.presetDelete();
    QCOMPARE(panel.dialogs, 0);
    QVERIFY(preset.isEmpty());

    panel.presetedit();
    QCOMPARE(calls(preset), QList<Call>({{0, 91}}));
    // Once marked, the row gets past the check that made the earlier clear do nothing.
    panel.markPresetSet();
    QCOMPARE(cell(table, 0, 1), QStringLiteral("Preset completed"));

    panel.answer = ResultCancelled;
    panel.presetDelete();
    QCOMPARE(panel.dialogs, 1);
    // Still only the set request: a refused confirmation sends nothing.
    QCOMPARE(preset.size(), 1);
    panel.answer = ResultAccepted;
    panel.presetDelete();
    QCOMPARE(calls(preset).last(), Call({0, 92}));
    panel.markPresetCleared();
    QVERIFY(cell(table, 0, 1).isEmpty());

    // Requests carry the zero-based row, so the preset labelled 255 goes out as 254.
    table->setCurrentCell(254, 0);
    panel.presetPlay();
    QCOMPARE(calls(preset).last(), Call({254, 93}));

    panel.patternplay();
    panel.patternstop();
    QCOMPARE(calls(cruise), QList<Call>({{0, 0}, {1, 0}}));
}

void tst_PtzPanel::compactFace()
{
    KVConfig::instance()->m_editionFlags[KVConfig::Stellwick] = 1;
    AnsweredPanel panel;
    // isVisible() is false for children of a window not yet shown, so without this the check on
    // the pages would pass for the wrong reason.
    panel.show();
    QVERIFY(!panel.pages()->isVisible());
    QVERIFY(panel.presetCombo()->isVisible());
    QCOMPARE(panel.presetCombo()->count(), 255);
    QSignalSpy preset(&panel, &Widget_MainView_PTZ::ptzPresetCtrlReq);
    panel.presetCombo()->setCurrentIndex(4);
    panel.presetedit();
    panel.markPresetSet();
    QVERIFY(cell(panel.presetTable(), 0, 1).isEmpty());
    // The compact face asks before every clear.
    panel.presetDelete();
    QCOMPARE(panel.dialogs, 1);
    // Both requests carry the combo's index 4, not the table's row.
    QCOMPARE(calls(preset), QList<Call>({{4, 91}, {4, 92}}));
}

void tst_PtzPanel::patrolPoints()
{
    AnsweredPanel panel;
    QTableWidget *t = panel.patrolTable();
    // The add row is always present and last, so the row count is the number of points plus one.
    QCOMPARE(t->rowCount(), 1);
    // Clicks elsewhere on the add row do nothing.
    panel.patrolitemopen(0, 2);
    QCOMPARE(panel.dialogs, 0);

    for (int i = 0; i < 3; ++i) {
        panel.presetIndex = i;
        panel.interval = 5 + i;
        panel.patrolitemopen(t->rowCount() - 1, 0);
    }
    QCOMPARE(t->rowCount(), 4);
    // The third round used index 2 and interval 5 + 2, giving 3 and 7 here.
    QCOMPARE(cell(t, 2, 2), QStringLiteral("#1063") + QStringLiteral("3"));
    QCOMPARE(cell(t, 2, 3), QStringLiteral("7#1058"));
    QVERIFY(!hasIcon(t, 0));
    QVERIFY(hasIcon(t, 2));

    // Only the last point goes.
    panel.patrolitemopen(0, 0);
    QCOMPARE(t->rowCount(), 4);
    panel.patrolitemopen(2, 0);
    // Two points and the add row remain. The icon moves to row 1, now the last point, so points
    // come off from the end.
    QCOMPARE(t->rowCount(), 3);
    QVERIFY(hasIcon(t, 1));
    QVERIFY(!hasIcon(t, 0));
    QCOMPARE(t->currentRow(), 1);

    // The cruise tab and back empties the points.
    panel.slot_2();
    panel.slot_1();
    QCOMPARE(t->rowCount(), 1);
}

void tst_PtzPanel::patrolEditor()
{
    Widget_MainView_PTZ_Patrol fresh;
    QSignalSpy done(&fresh, &Widget_DialogBase::doneRequest);
    fresh.yesButton()->click();
    QCOMPARE(fresh.presetValue(), QStringLiteral("#10631"));
    QCOMPARE(fresh.intervalValue(), QStringLiteral("1"));
    QCOMPARE(fresh.speedValue(), QStringLiteral("1"));
    QCOMPARE(done.first().first().value<ResultType>(), ResultAccepted);

    Widget_MainView_PTZ_Patrol clamped;
    clamped.setValues(0, 0, QStringLiteral("50"));
    // The spin boxes limit what is set: interval 0 becomes 1 and speed 50 becomes 40.
    QCOMPARE(clamped.intervalSpin()->value(), 1);
    QCOMPARE(clamped.speedSpin()->value(), 40);

    Widget_MainView_PTZ_Patrol cancelled;
    cancelled.setValues(3, 9, QStringLiteral("9"));
    cancelled.cancelButton()->click();
    // The getters give what Yes stored, not what the inputs hold, so values entered before Cancel
    // do not show.
    QVERIFY(cancelled.presetValue().isEmpty());
    QVERIFY(cancelled.intervalValue().isEmpty());
}

void tst_PtzPanel::clearConfirmation()
{
    {
        Dialog_Base dialog(new widget_mainview_ptz_preset_informatiom, QStringLiteral("t"));
        auto *content =
            static_cast<widget_mainview_ptz_preset_informatiom *>(dialog.contentWidget());
        // exec() blocks, so the click is queued beforehand and fires once the dialog's own event
        // loop runs.
        QTimer::singleShot(0, content->yesButton(), &QPushButton::click);
        QCOMPARE(dialog.exec(), 1);
    }
    {
        Dialog_Base dialog(new widget_mainview_ptz_preset_informatiom, QStringLiteral("t"));
        auto *content =
            static_cast<widget_mainview_ptz_preset_informatiom *>(dialog.contentWidget());
        QTimer::singleShot(0, content->cancelButton(), &QPushButton::click);
        // Cancel gives -1, not 0, so a caller testing only for non-zero would take it as a yes.
        QCOMPARE(dialog.exec(), -1);
    }
}

QTEST_MAIN(tst_PtzPanel)
#include "tst_ptzpanel.moc"
