// The name dialog of the device trees as an operator meets it: its label and buttons speak the
// language file, the style sheet finds its controls, and Yes, Return and Cancel end it once.
#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Widget_Device_Group_Input.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {
// Runs the action on the name dialog once the opener's modal loop shows it.
void whenNameDialogShows(const std::function<void(Widget_Device_Group_Input *)> &action)
{
    // The poll has to be started before the modal call, because that call blocks until the dialog
    // ends. Until then each tick that finds no visible frame simply returns and waits for the
    // next.
    auto *timer = new QTimer;
    timer->setInterval(5);
    // The timer and the action are captured by value, since this function has returned by the time
    // the first tick comes.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        if (!frame || !frame->isVisible())
            return;
        // Stopping first keeps a later tick from running the action twice if the action itself
        // processes events. The deletion is deferred because this lambda still runs inside the
        // timer's own signal.
        timer->stop();
        timer->deleteLater();
        action(qobject_cast<Widget_Device_Group_Input *>(frame->contentWidget()));
    });
    timer->start();
}
} // namespace

// Qt Test runs initTestCase before the other slots, so the language table is filled when the first
// dialog is built.
class TestNameInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    }

    void textsAndNamesComeFromTheLanguageFileAndTheForm()
    {
        Widget_Device_Group_Input input(QStringLiteral("Yard"));
        QCOMPARE(input.objectName(), QStringLiteral("Widget_Device_Group_Input"));
        QCOMPARE(input.size(), QSize(315, 125));
        // Without this check a missing text would pass the next comparison as empty against empty.
        QVERIFY(!getText(976).isEmpty());
        QCOMPARE(input.nameLabel()->text(), getText(976));
        QCOMPARE(input.nameLabel()->objectName(), QStringLiteral("Namelabel"));
        QCOMPARE(input.yesButton()->text(), getText(1498));
        QCOMPARE(input.cancelButton()->text(), getText(1496));
        QCOMPARE(input.nameEdit()->objectName(), QStringLiteral("lineedit"));
        // Both buttons carry the same object name, so one style sheet rule by that name matches
        // the two of them.
        QCOMPARE(input.yesButton()->objectName(), QStringLiteral("pushbutton"));
        QCOMPARE(input.cancelButton()->objectName(), QStringLiteral("pushbutton"));
        QCOMPARE(input.yesButton()->width(), 75);
        QCOMPARE(input.nameEdit()->text(), QStringLiteral("Yard"));
        // QLineEdit clears this flag on setText and sets it on typing, so the preset name does not
        // count as an edit.
        QVERIFY(!input.nameEdit()->isModified());
    }

    void answersReturnTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        QTest::newRow("yes on an empty field") << "" << "" << "yes" << true << "";
        QTest::newRow("return keeps the blanks") << "" << " a b " << "return" << true << " a b ";
        QTest::newRow("enter of the keypad") << "Gate" << "_2" << "enter" << true << "Gate_2";
        // The field holds "Gatex" when Cancel is pressed, yet the caller's string is expected to
        // stay empty.
        QTest::newRow("cancel of a rename") << "Gate" << "x" << "cancel" << false << "";
        QTest::newRow("closing the frame") << "Gate" << "" << "close" << false << "";
    }

    void answersReturnTheTextAsTyped()
    {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        // Neither 0 nor 1, so the last check fails if the action never ran.
        int answers = -1;
        QString shown;
        whenNameDialogShows([&](Widget_Device_Group_Input *input) {
            QVERIFY(input);
            shown = input->nameEdit()->text();
            QSignalSpy done(input, &Widget_DialogBase::doneRequest);
            QLineEdit *edit = input->nameEdit();
            // Typing then appends: "Gate" with "_2" gives "Gate_2" whatever the dialog selected or
            // where it put the cursor.
            edit->setCursorPosition(edit->text().size());
            QTest::keyClicks(edit, typed);
            if (how == "yes")
                QTest::mouseClick(input->yesButton(), Qt::LeftButton);
            else if (how == "return")
                QTest::keyClick(edit, Qt::Key_Return);
            else if (how == "enter")
                QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
            else if (how == "cancel")
                QTest::mouseClick(input->cancelButton(), Qt::LeftButton);
            else
                input->window()->close();
            // The count is copied out because the spy ends with this lambda.
            answers = done.size();
        });
        QString result;
        QCOMPARE(Widget_Device_Group_Input::ask(159, initial, &result), accepted);
        QCOMPARE(shown, initial);
        QCOMPARE(result, name);
        // One answer a press: the frame does not click a button for the same Return.
        QCOMPARE(answers, how == "close" ? 0 : 1);
    }
};

QTEST_MAIN(TestNameInput)
#include "tst_nameinput.moc"
