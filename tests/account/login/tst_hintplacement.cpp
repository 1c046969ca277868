// Where the start-up dialogs say why they refused an input: near the field concerned, hiding
// no label or control, inside the dialog, wherever the dialog stands on a screen of 1366 x 768.
#include "UsersTestEnv.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "WidgetGeometry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace UsersTestEnv;

namespace {

// The widget that shows the hint now, whatever kind of widget or window it is; the login form's
// own line at its top aside.
QLabel *shownHint(const QString &text, const QWidget *besides)
{
    QLabel *found = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label != besides && label->isVisible() && label->text() == text)
            found = label;
    }
    return found;
}

QRect rectIn(const QWidget *widget, const QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The hint stands inside the dialog, under, above or to the right of its field, and hides no
// label or control of the dialog (a hint over a field's caption hid "Password:"); the same
// after the dialog moved.
void checkBeside(Dialog_Base &dialog, const QString &text, QWidget *field,
                 const QWidget *besides = nullptr)
{
    for (const QPoint step : {QPoint(0, 0), QPoint(-380, -150), QPoint(520, 260)}) {
        dialog.move(dialog.pos() + step);
        QLabel *hint = shownHint(text, besides);
        QVERIFY2(hint, qPrintable(text));
        QCOMPARE(hint->window(), &dialog);
        const QRect at = rectIn(hint, &dialog);
        const QRect of = rectIn(field, &dialog);
        QVERIFY(dialog.rect().contains(at));
        const bool under = at.top() > of.bottom();
        const bool over = at.bottom() < of.top();
        const bool right = at.left() > of.right();
        QVERIFY2(under || over || right,
                 qPrintable(QStringLiteral("hint %1,%2 %3x%4, field %5,%6 %7x%8")
                                .arg(at.left()).arg(at.top()).arg(at.width()).arg(at.height())
                                .arg(of.left()).arg(of.top()).arg(of.width()).arg(of.height())));
        const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, field);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QStringLiteral(", "))));
    }
}

} // namespace

class TestHintPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1366, 768));
        // The English wording: the hints at their real widths.
        loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
        QVERIFY(!getText(809).isEmpty());
    }

    void init()
    {
        QVERIFY(freshDatabase());
        KVConfig::instance()->m_autoCreateSuper.setBool(false);
        KVConfig::instance()->setEdition("tarvelon", "1.0.0", false);
    }

    void createSuperUserHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("no name") << "" << "secret1" << "secret1";
        QTest::newRow("too short") << "admin" << "abc" << "abc";
        QTest::newRow("no match") << "admin" << "secret1" << "secret2";
    }

    void createSuperUserHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        KVUsersModel model;
        auto *form = new Widget_Account_AddSupper(nullptr, &model);
        Dialog_Base dialog(form, getText(804));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        form->userNameEdit()->setText(name);
        form->passwordEdit()->setText(password);
        form->confirmEdit()->setText(confirm);
        form->registerButton()->click();
        QVERIFY(!form->lastHint().isEmpty());
        checkBeside(dialog, form->lastHint(), form->lastHintField());
        // Put right by the operator, the field takes the hint away.
        QTest::keyClick(form->lastHintField(), Qt::Key_X);
        QVERIFY(!shownHint(form->lastHint(), nullptr));
        // So does going on to another field, which the hint may cover.
        QLineEdit *field = form->lastHintField();
        field->setText(field == form->userNameEdit() ? name
                       : field == form->passwordEdit() ? password
                                                       : confirm);
        form->registerButton()->click();
        QVERIFY(shownHint(form->lastHint(), nullptr));
        QLineEdit *other =
            field == form->userNameEdit() ? form->passwordEdit() : form->userNameEdit();
        other->setFocus(Qt::TabFocusReason);
        QVERIFY(!shownHint(form->lastHint(), nullptr));
    }

    void logInHint()
    {
        KVUsersModel model;
        auto *root = new KVUser;
        root->Name = "root";
        root->Password = "rootpass";
        root->Type = KVUser::SuperUser;
        QCOMPARE(model.addUser(root), 0);
        auto *form = new Widget_Account_Login(nullptr, &model);
        Dialog_Base dialog(form, getText(884));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        form->userNameBox()->setCurrentText("root");
        form->passwordEdit()->setText("wrongpw");
        form->loginButton()->click();
        QVERIFY(!form->lastHint().isEmpty());
        checkBeside(dialog, form->lastHint(), form->passwordEdit());
    }
};

QTEST_MAIN(TestHintPlacement)
#include "tst_hintplacement.moc"
