// Where the drop-down lists open: every list box of every dialog and of every remote
// configuration page, with the dialog away from the screen's corner, opens its list under its
// field (over it where the style lays the chosen entry on the field, above it where the screen
// ends below), starting at the field's left edge unless the screen's right edge pushes a wide
// list back.
#include "ConfigDialogWalk.h"
#include "DevicesTestEnv.h"
#include "DialogMakers.h"

#include "Dialog_Base.h"
#include "KVSkin.h"
#include "KvProxyStyle.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

// Where the dialog opened (a null point), then places away from the screen's top left corner,
// the last near its right edge.
const QList<QPoint> &placementSpots()
{
    static const QList<QPoint> places = {QPoint(), QPoint(240, 110), QPoint(520, 40)};
    return places;
}

// Under a virtual X server on a loaded machine a list or a move may take seconds to show; the
// waits end as soon as it has, so a long limit costs nothing when the code is right.
constexpr int kShowWaitMs = kTestWaitMs;

// Moves a window and waits until it lies there: a window manager moves it when it gets to it,
// and the lists' places are read against where it lies.
bool moveAndWait(QWidget *window, const QPoint &place)
{
    window->move(place);
    return QTest::qWaitFor([window, place] { return window->pos() == place; }, kShowWaitMs);
}

QString placementListed(const QStringList &lines)
{
    return QStringLiteral("\n  ") + lines.join(QStringLiteral("\n  "));
}

// Opens the list of every list box the window shows and says where one lies off its field.
QStringList placementFindings(QWidget *window, const QString &at, int *opened)
{
    QStringList found;
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        if (!box->isVisible() || !box->isEnabled() || box->count() == 0)
            continue;
        box->showPopup();
        QWidget *list = box->view()->window();
        if (!QTest::qWaitFor([list] { return list->isVisible(); }, kShowWaitMs)) {
            found << at + QStringLiteral(": the list of \"%1\" did not open")
                                  .arg(box->objectName());
            continue;
        }
        ++*opened;
        // Where the field lies on the screen: its place in its window, from where the window
        // lies. (A window manager that placed the window may leave the toolkit's own mapping
        // to the screen behind: under X11 it read the window at 0,0 while it lay at 240,23.)
        const QWidget *window = box->window();
        const QRect field(window->geometry().topLeft() + box->mapTo(window, QPoint(0, 0)),
                          box->size());
        const QRect shown = list->geometry();
        const QRect screen = box->screen()->availableGeometry();
        // The left edge is the field's, or as far left as a wide list needs to end on the
        // screen.
        int left = field.left();
        if (left + shown.width() > screen.right() + 1)
            left = qMax(screen.left(), screen.right() + 1 - shown.width());
        const bool leftOk = qAbs(shown.left() - left) <= 1;
        // Under the field, over it, or above it: never away from its height.
        const bool heightOk =
            shown.top() <= field.bottom() + 2 && shown.bottom() >= field.top() - 2;
        if (!leftOk || !heightOk)
            found << at + QStringLiteral(": the list of \"%1\" (%2 entries) at %3,%4 %5x%6, its "
                                         "field at %7,%8 %9x%10")
                              .arg(box->objectName().isEmpty()
                                       ? QLatin1String(box->metaObject()->className())
                                       : box->objectName())
                              .arg(box->count())
                              .arg(shown.x()).arg(shown.y()).arg(shown.width())
                              .arg(shown.height()).arg(field.x()).arg(field.y())
                              .arg(field.width()).arg(field.height());
        box->hidePopup();
        (void)QTest::qWaitFor([list] { return !list->isVisible(); }, kShowWaitMs);
    }
    return found;
}

} // namespace

class TstListPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        // The client's own style under its style sheet, as it starts.
        QApplication::setStyle(new KvProxyStyle);
        QVERIFY(KVSkin::apply(qApp));
    }

    void cleanupTestCase() { qApp->setStyleSheet(QString()); }

    void everyDialogsListsOpenAtTheirFields_data()
    {
        addDialogRows();
    }

    void everyDialogsListsOpenAtTheirFields()
    {
        QFETCH(int, which);
        DevicesTestEnv env;
        KVDevice *device = registerWalkDevice(env);
        QVERIFY(device);
        Dialog_Base dialog(dialogMakers().at(which).second(device), QStringLiteral("dialog"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList found;
        int opened = 0;
        for (const QPoint &place : placementSpots()) {
            if (!place.isNull())
                QVERIFY2(moveAndWait(&dialog, place), qPrintable(QStringLiteral(
                             "the dialog did not reach %1,%2").arg(place.x()).arg(place.y())));
            found << placementFindings(&dialog, QStringLiteral("at %1,%2").arg(place.x())
                                               .arg(place.y()), &opened);
        }
        dialog.close();
        QVERIFY2(found.isEmpty(), qPrintable(placementListed(found)));
    }

    void everyConfigurationPagesListsOpenAtTheirFields_data()
    {
        ConfigDialogWalk::addModelRows();
    }

    void everyConfigurationPagesListsOpenAtTheirFields()
    {
        QFETCH(int, model);
        DevicesTestEnv env;
        ConfigDialogWalk::ModelPages walk(env.fleet, model);
        QVERIFY(walk.device());
        QStringList found;
        int opened = 0;
        int pagesOpened = 0;
        {
            // Over a maximised main window, run as the client runs it, where the window system
            // places it.
            QWidget mainWindow;
            mainWindow.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
            connect(&walk.pages(), &RemoteConfigPages::dialogOpened, this,
                    [&](RemoteConfigDialogBase *dialog) {
                QTimer::singleShot(0, dialog, [&, dialog] {
                    (void)QTest::qWaitForWindowExposed(dialog);
                    pagesOpened = ConfigDialogWalk::openEveryPage(dialog->frame(), [&](int index) {
                        QCoreApplication::processEvents();
                        // The parts opened by their tick box show their lists only then.
                        ConfigDialogWalk::tickEveryGroup(dialog);
                        QCoreApplication::processEvents();
                        for (const QPoint &place : placementSpots()) {
                            // A window manager moves the window when it gets to it: the lists
                            // are read only once the dialog lies where it was put.
                            if (!place.isNull() && !moveAndWait(dialog, place))
                                found << QStringLiteral("page %1: the dialog did not reach "
                                                        "%2,%3")
                                             .arg(index).arg(place.x()).arg(place.y());
                            QCoreApplication::processEvents();
                            const QString at = QStringLiteral("page %1 at %2,%3")
                                                   .arg(index).arg(dialog->x()).arg(dialog->y());
                            found << placementFindings(dialog, at, &opened);
                        }
                    });
                    dialog->doCloseDialog();
                });
            });
            walk.pages().open(walk.device(), &mainWindow);
        }
        QVERIFY(pagesOpened > 0);
        QVERIFY(opened > 0);
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(placementListed(found)));
    }
};

QTEST_MAIN(TstListPlacement)
#include "tst_listplacement.moc"
