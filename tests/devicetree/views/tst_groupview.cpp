/*
 * Drives the group tree view through its menus, double clicks, name dialog, deletions and
 * synthetic drags, and compares the model, the database and the toasts afterwards. ViewFixture
 * builds the device model, then the group model, then the view, and offers helpers that find rows
 * and deliver drag events. Questions and names normally asked of the user are answered through the
 * test environment, a replaceable name handler, or a timer that operates the real dialog while it
 * is open. The name handler is shared state, so tests that install one put it back to null. One
 * test uses a simulated device in place of the fixture to go through a lost session and a new
 * login.
 */
#include "RegistryTestEnv.h"

#include "Dialog_Base.h"
#include "DevMsgDistributor.h"
#include "FieldHint.h"
#include "GroupView.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVSimFleet.h"
#include "NameRules.h"
#include "QKVAdapter.h"
#include "Widget_Device_Group_Input.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDragMoveEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Delivers synthetic drag events straight to the handlers, as a drag inside the view would.
class DragView : public GroupView
{
public:
    using GroupView::dragMoveEvent;
    using GroupView::dropEvent;
};

// Devices A and B (two channels each) in G1, G2 empty, shown in an expanded management tree.
struct ViewFixture
{
    // The user type decides the rights the view works with. The default may rename and move; tests
    // of refusals pass Operator.
    explicit ViewFixture(int userType = KVUser::SuperUser)
        : env(userType)
    {
        devices = new KVDevicesModel;
        for (const char *name : {"A", "B"}) {
            auto *d = new KVDevice;
            d->Name = QString::fromLatin1(name);
            // Gives 10.0.0.A and 10.0.0.B, which are distinct address texts but not real hosts.
            d->Address = QStringLiteral("10.0.0.") + QString::fromLatin1(name);
            d->Port = 80;
            d->ChannelNum = 2;
            d->setHasZeroChannel(false); // as its login would have reported
            devices->addDevice(d, false);
        }
        model = new KVGroupsModel;
        model->addGroup("G1");
        model->addGroup("G2");
        model->addDeviceAtIndex(devices->deviceAt(0), model->index(0, 0));
        model->addDeviceAtIndex(devices->deviceAt(1), model->index(0, 0));
        // No model is handed to the view, which has to find it by itself, so both models must
        // exist before this line.
        view = new DragView;
        view->resize(300, 600);
        view->show();
        // Rows under a collapsed parent have an empty visualRect(), and at() could not aim at
        // them.
        view->expandAll();
        // Positions in the tests come from the laid-out rows, so the window has to be on screen
        // before they are read.
        QVERIFY(QTest::qWaitForWindowExposed(view));
    }
    ~ViewFixture()
    {
        // Torn down in the reverse order of creation: the view uses the groups, and the groups
        // refer to the devices.
        delete view;
        delete model;
        delete devices;
    }
    // The index helpers look a position up anew on each call. After a move or a delete the same
    // call gives whatever node stands there now.
    QModelIndex g(int row) const { return model->index(row, 0); }
    QModelIndex gd(int group, int row) const { return model->index(row, 0, g(group)); }
    QModelIndex ch(int group, int gdRow, int row) const
    {
        return model->index(row, 0, gd(group, gdRow));
    }
    // A point inside a row: fraction 0 is its top line, 1 its bottom line.
    QPoint at(const QModelIndex &idx, double fraction) const
    {
        // visualRect() is in viewport coordinates, as the event positions are. For a row 20 pixels
        // high, fraction 0.9 gives int(0.9 * 19) = 17 lines below the top, well inside the lower
        // half; fraction 1 still hits the row.
        const QRect r = view->visualRect(idx);
        return QPoint(r.center().x(), r.top() + int(fraction * (r.height() - 1)));
    }
    // Delivers one drag event of the given kind with the drag data of a node, or other data.
    template <typename Event, typename Handler>
    bool deliver(const QModelIndex &dragged, const QPoint &pos, QMimeData *data, Handler handle)
    {
        // Data made here is freed on return, after the event that points to it. Data passed in
        // stays with the caller.
        std::unique_ptr<QMimeData> own(data ? nullptr : view->mimeDataFor(dragged));
        Event ev(pos, Qt::MoveAction, data ? data : own.get(), Qt::LeftButton, Qt::NoModifier);
        handle(&ev);
        // Qt creates drop and move events ignored, so true means that the handler accepted this
        // one.
        return ev.isAccepted();
    }
    bool dragMove(const QModelIndex &dragged, const QPoint &pos, QMimeData *data = nullptr)
    {
        return deliver<QDragMoveEvent>(dragged, pos, data,
                                       [this](QDragMoveEvent *e) { view->dragMoveEvent(e); });
    }
    bool drop(const QModelIndex &dragged, const QPoint &pos, QMimeData *data = nullptr)
    {
        return deliver<QDropEvent>(dragged, pos, data,
                                   [this](QDropEvent *e) { view->dropEvent(e); });
    }
    QString names(const QModelIndex &parent) const
    {
        // An empty group gives an empty string, and an invalid parent lists the groups themselves,
        // as in "G1,G2".
        QStringList list;
        for (int r = 0; r < model->rowCount(parent); ++r)
            list << model->index(r, 0, parent).data().toString();
        return list.join(",");
    }

    // The first member, so it is set up before the constructor body makes the models, and it
    // outlives the view and models that the destructor deletes.
    RegistryTestEnv env;
    KVDevicesModel *devices = nullptr;
    KVGroupsModel *model = nullptr;
    DragView *view = nullptr;
};

// What the name dialog did with a name set into it and Yes: whether it stayed open, with the
// hint at its field. One that stays is cancelled.
struct NameAnswer
{
    bool stayed = false;
    QString hint;
};

// Must be called before the dialog is opened, since opening blocks until the dialog closes. The
// timer then fires inside the dialog's own event loop. The result is written through seen, which
// has to live until then.
void answerNameDialog(NameAnswer *seen, const QString &name)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    // Captures by value, because this function has returned long before the timer finds the
    // dialog.
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        auto *input = frame ? qobject_cast<Widget_Device_Group_Input *>(frame->contentWidget())
                            : nullptr;
        // The dialog is not up yet, so the next tick looks again.
        if (!input || !frame->isVisible())
            return;
        // Stopped before the clicks, so that a further tick cannot type and click a second time.
        // It is deleted later because its own signal is still being delivered.
        timer->stop();
        timer->deleteLater();
        input->nameEdit()->setText(name);
        QTest::mouseClick(input->yesButton(), Qt::LeftButton);
        // Read right after the Yes click and before any cancel: a dialog still visible has refused
        // the name.
        seen->stayed = frame->isVisible();
        const FieldHint *hint = FieldHint::shownIn(frame);
        seen->hint = hint && hint->isVisible() ? hint->text() : QString();
        // Without this click a refused dialog would stay open and the blocked call in the test
        // would not return.
        if (seen->stayed)
            QTest::mouseClick(input->cancelButton(), Qt::LeftButton);
    });
    timer->start();
}

class TestGroupView : public QObject
{
    Q_OBJECT

private slots:
    void menusFollowTheNodeKind()
    {
        ViewFixture f;
        QMenu *groupMenu = f.view->menuFor(f.g(0));
        // The separator counts as an entry: expand is at 0, collapse at 1, the separator at 2 and
        // modify at 3. The triggers below rely on these positions.
        QCOMPARE(groupMenu->actions().size(), 5);
        QVERIFY(groupMenu->actions().at(2)->isSeparator());
        QCOMPARE(groupMenu->actions().at(0)->text(), getText(1625));
        // Modify, delete, and "log in again", shown only for a device that ended its session.
        QCOMPARE(f.view->menuFor(f.gd(0, 0))->actions().size(), 3);
        QVERIFY(!f.view->loginAgainAction()->isVisible());
        QCOMPARE(f.view->menuFor(f.ch(0, 0, 0))->actions().size(), 2);
        QVERIFY(!f.view->menuFor(QModelIndex()));

        // The entries carry no index, so the group they are to act on is made current first.
        f.view->setCurrentIndex(f.g(0));
        groupMenu->actions().at(1)->trigger();
        QVERIFY(!f.view->isExpanded(f.g(0)));
        // Collapsing closes the devices as well as the group. A hidden node keeps its own expanded
        // state, so this has to be checked separately.
        QVERIFY(!f.view->isExpanded(f.gd(0, 1)));
        groupMenu->actions().at(0)->trigger();
        QVERIFY(f.view->isExpanded(f.gd(0, 1)));

        // Modify from the menu renames through the dialog.
        KVRegistryNotices::setNameHandler([](int title, const QString &initial, QString *name) {
            *name = initial + "x";
            // True accepts the new name. With a title other than 1628 the name is refused, and the
            // check for "G1x" fails.
            return title == 1628;
        });
        groupMenu->actions().at(3)->trigger();
        QCOMPARE(f.g(0).data().toString(), QString("G1x"));
        // The handler is shared by the whole program, so it is cleared before the next test runs.
        KVRegistryNotices::setNameHandler(nullptr);
    }

    void doubleClickRenamesOnlyWithTheRight()
    {
        for (int type : {int(KVUser::Operator), int(KVUser::SuperUser)}) {
            ViewFixture f(type);
            QStringList asked;
            // Records the name offered and then refuses, so the test learns whether the user was
            // asked without anything being renamed.
            KVRegistryNotices::setNameHandler([&asked](int, const QString &initial, QString *) {
                asked << initial;
                return false;
            });
            const QModelIndex channel = f.ch(0, 0, 0);
            // An item view takes its mouse events on the viewport, and at() gives positions in the
            // same coordinates.
            QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, f.at(channel, 0.5));
            if (type == KVUser::Operator) {
                QVERIFY(asked.isEmpty());
                // The context menu's modify does nothing either.
                f.view->setCurrentIndex(channel);
                f.view->modifyItem();
                QVERIFY(asked.isEmpty());
            } else {
                // Comparing the whole list also shows that one double click asks exactly once,
                // with the present name filled in.
                QCOMPARE(asked, QStringList{channel.data().toString()});
            }
            KVRegistryNotices::setNameHandler(nullptr);
        }
    }

    void renamingAGroupDeviceRenamesItsDevice()
    {
        ViewFixture f;
        QSignalSpy refresh(f.view, &GroupView::refresh);
        KVRegistryNotices::setNameHandler([](int, const QString &, QString *name) {
            *name = QStringLiteral("B");
            return true;
        });
        f.view->modifyItem(f.gd(0, 0));
        // The handler here is a plain function with no dialog to show the refusal in, so it
        // arrives as a toast.
        QCOMPARE(f.env.toasts.last(), getText(488));
        QCOMPARE(f.devices->deviceAt(0)->Name, QString("A"));
        // A refused rename must not announce a refresh. The count goes to 1 only after the rename
        // to "Gate" succeeds.
        QCOMPARE(refresh.count(), 0);

        KVRegistryNotices::setNameHandler([](int, const QString &, QString *name) {
            *name = QStringLiteral("Gate");
            return true;
        });
        f.view->modifyItem(f.gd(0, 0));
        QCOMPARE(f.devices->deviceAt(0)->Name, QString("Gate"));
        QCOMPARE(refresh.count(), 1);
        // The rename was made on a node in the tree, yet the device's own row in the registry has
        // to change too.
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT Name FROM TDevice WHERE ID = %1")
                                             .arg(f.devices->deviceAt(0)->ID))
                     .toString(),
                 QString("Gate"));
        KVRegistryNotices::setNameHandler(nullptr);
    }

    // A taken name is refused in the name dialog's own line: the dialog stays for another name,
    // no toast passes, and the name typed next is the one added or given.
    void takenGroupNamesAreRefusedInTheDialog()
    {
        ViewFixture f;
        KVRegistryNotices::setNameHandler(&Widget_Device_Group_Input::ask);
        // A failing check returns from the test early. The guard clears the handler on that path
        // as well.
        const auto guard = qScopeGuard([] { KVRegistryNotices::setNameHandler(nullptr); });
        // Kept as a baseline, so toasts raised before this point do not count in the comparisons
        // below.
        const qsizetype toasts = f.env.toasts.size();
        struct Seen { bool stayed = false; QString hint; };
        // Types the taken name, notes how the dialog refuses it, then types the free name into the
        // same dialog. Like answerNameDialog() it is started before the blocking call, and seen
        // must outlive the dialog.
        const auto answer = [](Seen *seen, const QString &taken, const QString &free) {
            auto *timer = new QTimer;
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, [=] {
                auto *frame = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
                auto *input = frame ? qobject_cast<Widget_Device_Group_Input *>(
                                          frame->contentWidget())
                                    : nullptr;
                if (!input || !frame->isVisible())
                    return;
                timer->stop();
                timer->deleteLater();
                input->nameEdit()->setText(taken);
                QTest::mouseClick(input->yesButton(), Qt::LeftButton);
                seen->stayed = frame->isVisible();
                const FieldHint *hint = FieldHint::shownIn(frame);
                seen->hint = hint && hint->isVisible() ? hint->text() : QString();
                // The second name goes in only if the first was refused. Otherwise the dialog is
                // closed already, and stayed remains false for the test to report.
                if (seen->stayed) {
                    input->nameEdit()->setText(free);
                    QTest::mouseClick(input->yesButton(), Qt::LeftButton);
                }
            });
            timer->start();
        };

        Seen added;
        answer(&added, QStringLiteral("G2"), QStringLiteral("G3"));
        f.view->addGroup();
        QVERIFY(added.stayed);
        QVERIFY(!added.hint.isEmpty());
        QCOMPARE(added.hint, getText(475));
        QCOMPARE(f.env.toasts.size(), toasts);
        // G1, G2 and the new G3: the refused "G2" left no group behind.
        QCOMPARE(f.model->rowCount(), 3);
        QCOMPARE(f.g(2).data().toString(), QStringLiteral("G3"));

        Seen renamed;
        // G3 was added by the step above and now serves as the taken name for renaming G1.
        answer(&renamed, QStringLiteral("G3"), QStringLiteral("G1 east"));
        f.view->modifyItem(f.g(0));
        QVERIFY(renamed.stayed);
        QCOMPARE(renamed.hint, getText(475));
        QCOMPARE(f.env.toasts.size(), toasts);
        QCOMPARE(f.g(0).data().toString(), QStringLiteral("G1 east"));
    }

    // Every name of the tree the operator gives (a new group's, a group's, a device's through
    // its node, a channel's) is judged by the rule of names in the dialog: refused at its field
    // with the rule's reason, or kept as the tree then shows it, trimmed, in the database too.
    void namesOfTheTreeFollowTheNameRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("verdict"); // a NameRules text id, -1: taken, 0: kept
        // Five characters with the NUL in the middle. It is joined in as a QChar so that the text
        // after it is kept.
        const QString nul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
        QTest::newRow("NUL") << nul << int(NameRules::ControlText);
        QTest::newRow("tab inside") << QStringLiteral("a\tb") << int(NameRules::ControlText);
        QTest::newRow("line feed") << QStringLiteral("a\nb") << int(NameRules::ControlText);
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << int(NameRules::ControlText);
        QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x85) + QStringLiteral("b")
                                    << int(NameRules::ControlText);
        QTest::newRow("direction mark") << QStringLiteral("\u202Etoor")
                                        << int(NameRules::InvisibleText);
        QTest::newRow("zero width") << QStringLiteral("ro\u200Bot")
                                    << int(NameRules::InvisibleText);
        // 0xD83D is the first half of a surrogate pair. Without its second half it is not a valid
        // character in UTF-16.
        QTest::newRow("half a character") << QStringLiteral("ab") + QChar(0xD83D)
                                          << int(NameRules::BrokenText);
        QTest::newRow("5,000 characters") << QString(5000, QLatin1Char('x'))
                                          << int(NameRules::TooLongText);
        // A placeholder, because the limit differs with the kind of node. The test body replaces
        // it with a name of the right length.
        QTest::newRow("one over the limit") << QStringLiteral("<limit+1>")
                                            << int(NameRules::TooLongText);
        QTest::newRow("emoji at the limit") << QStringLiteral("<limit>") << 0;
        QTest::newRow("blank") << QStringLiteral("   ") << int(NameRules::EmptyText);
        // The space must be trimmed before the comparison with the siblings; otherwise " B" would
        // pass as a name different from "B".
        QTest::newRow("a sibling's with a space before") << QStringLiteral(" <sibling>") << -1;
        QTest::newRow("a sibling's with a tab after") << QStringLiteral("<sibling>\t") << -1;
        QTest::newRow("spaces around") << QStringLiteral("  Yard  ") << 0;
    }

    void namesOfTheTreeFollowTheNameRule()
    {
        QFETCH(QString, typed);
        QFETCH(int, verdict);
        struct Kind
        {
            const char *what;
            int limit;
            int takenText;
            int emptyText;
        };
        // Per kind: the length limit and the texts for a taken and for an empty name. Only the
        // device has its own text for an empty name, 958.
        const Kind kinds[] = {{"new group", NameRules::GroupNameLimit, 475, NameRules::EmptyText},
                              {"group", NameRules::GroupNameLimit, 475, NameRules::EmptyText},
                              {"device", NameRules::DeviceNameLimit, 488, 958},
                              {"channel", NameRules::ChannelNameLimit, 586,
                               NameRules::EmptyText}};
        for (const Kind &kind : kinds) {
            // As a QByteArray, the comparisons below test the characters; two const char pointers
            // would compare addresses.
            const QByteArray what(kind.what);
            // A new fixture for each kind, so a name kept in one round cannot be a taken name in
            // the next.
            ViewFixture f;
            KVRegistryNotices::setNameHandler(&Widget_Device_Group_Input::ask);
            const auto guard = qScopeGuard([] { KVRegistryNotices::setNameHandler(nullptr); });
            QModelIndex node;
            QString sibling;
            QString table;
            if (what == "group" || what == "new group") {
                // A new group has no node yet. The invalid index also switches off the check of
                // the old name further down.
                node = what == "group" ? f.g(0) : QModelIndex();
                sibling = f.g(1).data().toString();
                table = QStringLiteral("TGroup");
            } else if (what == "device") {
                node = f.gd(0, 0);
                sibling = f.gd(0, 1).data().toString();
                table = QStringLiteral("TGroupDevice");
            } else {
                node = f.ch(0, 0, 0);
                sibling = f.ch(0, 0, 1).data().toString();
                table = QStringLiteral("TGroupChannel");
            }
            QString name = typed;
            name.replace(QStringLiteral("<sibling>"), sibling);
            if (typed == QStringLiteral("<limit>") || typed == QStringLiteral("<limit+1>")) {
                name.clear();
                const int count = kind.limit + (typed == QStringLiteral("<limit>") ? 0 : 1);
                // One emoji is a single character but two QChars. Were the limit 10, the name at
                // the limit would have size() 20 and still have to be kept, so the rule may not
                // count QChars.
                for (int k = 0; k < count; ++k)
                    name += QStringLiteral("\U0001F600");
            }
            const QString before = node.isValid() ? node.data().toString() : QString();
            const int groups = f.model->rowCount();
            const qsizetype toasts = f.env.toasts.size();
            NameAnswer seen;
            answerNameDialog(&seen, name);
            if (what == "new group")
                f.view->addGroup();
            else
                f.view->modifyItem(node);
            // A new group is appended, so its row equals the count before: with two groups it is
            // row 2.
            const QModelIndex shown = what == "new group" ? f.g(groups) : node;
            if (verdict != 0) {
                // Turns the verdict into the text of this kind. For a channel -1 becomes 586, for
                // a device EmptyText becomes 958, and the other ids are used as they are.
                const int id = verdict == -1 ? kind.takenText
                    : verdict == NameRules::EmptyText ? kind.emptyText
                                                      : verdict;
                // The text for a name that is too long has a place for the limit, which differs by
                // kind, so it is filled in before comparing.
                const QString reason = verdict == NameRules::TooLongText
                    ? getText(id).arg(kind.limit)
                    : getText(id);
                QVERIFY2(seen.stayed, what);
                QCOMPARE(seen.hint, reason);
                QCOMPARE(f.model->rowCount(), groups);
                if (node.isValid())
                    QCOMPARE(node.data().toString(), before);
                // The refusal shows in the dialog alone, without a toast passing as well.
                QCOMPARE(f.env.toasts.size(), toasts);
                continue;
            }
            QVERIFY2(!seen.stayed, what);
            // "  Yard  " is stored as "Yard", while a name without outer spaces is stored as
            // typed.
            const QString stored = name.trimmed();
            QVERIFY2(shown.isValid(), what);
            QCOMPARE(shown.data().toString(), stored);
            // Exactly one row carries the name: it was written, and the sibling next to it was not
            // renamed along with it.
            QCOMPARE(RegistryTestEnv::scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE "
                                                            "Name = '%2'")
                                                 .arg(table, stored))
                         .toInt(),
                     1);
            // A device's name lives in two places, its node in the group and the device itself,
            // and both have to change.
            if (what == "device")
                QCOMPARE(f.devices->deviceAt(0)->Name, stored);
        }
    }

    // A device's node takes no name another device of the registry holds, in whatever group.
    void aDeviceNodeTakesNoNameOfAnotherDevice()
    {
        ViewFixture f;
        auto *other = new KVDevice;
        other->Name = QStringLiteral("Gate");
        other->Address = QStringLiteral("10.0.0.9");
        other->Port = 80;
        // A result of 0 means the device was added. It is put in no group, so the tree alone would
        // not reveal the name clash.
        QCOMPARE(f.devices->addDevice(other, false), 0);
        KVRegistryNotices::setNameHandler(&Widget_Device_Group_Input::ask);
        const auto guard = qScopeGuard([] { KVRegistryNotices::setNameHandler(nullptr); });
        NameAnswer seen;
        // The space inside is not trimmed, yet the name is refused next to "Gate". The reason is
        // text 959, where a name equal to a sibling's gives 488.
        answerNameDialog(&seen, QStringLiteral("Ga te"));
        f.view->modifyItem(f.gd(0, 0));
        QVERIFY(seen.stayed);
        QCOMPARE(seen.hint, getText(959));
        QCOMPARE(f.devices->deviceAt(0)->Name, QStringLiteral("A"));
    }

    void deletingAsksAboutChannelsInUse()
    {
        ViewFixture f;
        DevMsgDistributor distributor;
        auto *channel = static_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(f.ch(0, 0, 0)));
        // The state is set by hand, so the channel counts as being viewed without a stream.
        channel->m_previewState = KVGroupChannel::Playing;
        f.view->setCurrentIndex(f.ch(0, 0, 0));
        // Stands for a No to the question that follows, so nothing may be deleted until it is set
        // to true.
        f.env.answer = false;
        f.view->deleteItem();
        QCOMPARE(f.env.questions, QStringList{getText(157)});
        QCOMPARE(f.model->rowCount(f.gd(0, 0)), 2);
        // The group and the group device holding the viewed channel ask the same question.
        for (const QModelIndex &holder : {f.g(0), f.gd(0, 0)}) {
            f.view->setCurrentIndex(holder);
            f.view->deleteItem();
            // Both holders get text 156, while the channel itself was asked about with 157.
            QCOMPARE(f.env.questions.last(), getText(156));
        }
        QCOMPARE(f.names(QModelIndex()), QString("G1,G2"));
        QCOMPARE(f.names(f.g(0)), QString("A,B"));
        // The loop left the group device current. Without this line the next delete would remove
        // the whole device.
        f.view->setCurrentIndex(f.ch(0, 0, 0));

        f.env.answer = true;
        f.view->deleteItem();
        QCOMPARE(f.model->rowCount(f.gd(0, 0)), 1);
        // Two devices with two channels gave 4 rows, and one channel is gone.
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupChannel").toInt(), 3);

        f.view->setCurrentIndex(f.gd(0, 1));
        f.view->deleteItem();
        // No channel of B is being viewed, so the question is another one, 158.
        QCOMPARE(f.env.questions.last(), getText(158));
        QCOMPARE(f.names(f.g(0)), QString("A"));
        QCOMPARE(RegistryTestEnv::scalar("SELECT COUNT(*) FROM TGroupDevice").toInt(), 1);

        // With no node current there is nothing to ask about, and the user gets a toast in place
        // of a question.
        f.view->setCurrentIndex(QModelIndex());
        f.view->deleteItem();
        QCOMPARE(f.env.toasts.last(), getText(155));
    }

    void dragsMoveWithinTheRules()
    {
        ViewFixture f;
        // A group device over the lower half of an empty group marks below that group.
        const QModelIndex b = f.gd(0, 1);
        // The first move event folds the tree for a group-device drag.
        f.dragMove(b, f.at(f.g(1), 0.9));
        // dragFold() tells which fold is in force: 1 for a dragged group device, 2 for a dragged
        // group, and -1 again after a drop that moved something.
        QCOMPARE(f.view->dragFold(), 1);
        QVERIFY(!f.view->isExpanded(f.gd(0, 0)));
        // The same move is sent again because the fold has shifted the rows. at() takes the
        // position from the new layout.
        QVERIFY(f.dragMove(b, f.at(f.g(1), 0.9)));
        // The mark is a row plus a side: here G2, with dropAbove() false for below it.
        QCOMPARE(f.model->dropIndicatorIndex(), QPersistentModelIndex(f.g(1)));
        QVERIFY(!f.model->dropAbove());
        QCOMPARE(f.view->dragFold(), 1);
        QVERIFY(f.drop(f.gd(0, 1), f.at(f.g(1), 0.9)));
        QCOMPARE(f.names(f.g(0)), QString("A"));
        QCOMPARE(f.names(f.g(1)), QString("B"));
        // The node must have moved in the database as well, to the id of the group now holding it.
        QCOMPARE(RegistryTestEnv::scalar(QString("SELECT GroupID FROM TGroupDevice WHERE Name = "
                                                 "'B'"))
                     .toLongLong(),
                 f.model->groups().at(1)->ID);

        // Above the first group nothing is marked and nothing moves.
        QVERIFY(!f.dragMove(f.gd(0, 0), f.at(f.g(0), 0.1)));
        QVERIFY(!f.model->dropIndicatorIndex().isValid());
        QVERIFY(!f.drop(f.gd(0, 0), f.at(f.g(0), 0.1)));
        QCOMPARE(f.names(f.g(0)), QString("A"));

        // A channel over a channel of another group device marks nothing.
        f.view->expandAll();
        // B sits in G2 by now, so the target is one of its channels while the dragged channel
        // belongs to A.
        QVERIFY(!f.dragMove(f.ch(0, 0, 0), f.at(f.ch(1, 0, 0), 0.2)));
        // Within its own group device it reorders.
        const QString first = f.ch(0, 0, 0).data().toString();
        QVERIFY(f.drop(f.ch(0, 0, 0), f.at(f.ch(0, 0, 1), 0.9)));
        // Dropped on the lower part of row 1, the channel lands after it, so the former first
        // channel is now at position 1.
        QCOMPARE(f.ch(0, 0, 1).data().toString(), first);
    }

    void groupDragsMarkBelowTheGroupRow()
    {
        ViewFixture f;
        // The position does not matter here. The first move event is sent to fold the tree, and
        // its result is ignored.
        f.dragMove(f.g(1), QPoint(1, 1));
        QCOMPARE(f.view->dragFold(), 2);
        // A group drag closes the groups themselves, where a group-device drag was seen to close
        // the devices.
        QVERIFY(!f.view->isExpanded(f.g(0)));
        QVERIFY(f.dragMove(f.g(1), f.at(f.g(0), 0.9)));
        QCOMPARE(f.model->dropIndicatorIndex(), QPersistentModelIndex(f.g(0)));
        QVERIFY(!f.model->dropAbove());
        // Over one of the group's devices the mark still lands below the group row.
        f.view->expand(f.g(0));
        QVERIFY(f.dragMove(f.g(1), f.at(f.gd(0, 1), 0.5)));
        QCOMPARE(f.model->dropIndicatorIndex(), QPersistentModelIndex(f.g(0)));
        QVERIFY(!f.model->dropAbove());
        // The upper part of G1 puts G2 in front of it, which gives "G2,G1".
        QVERIFY(f.drop(f.g(1), f.at(f.g(0), 0.1)));
        QCOMPARE(f.names(QModelIndex()), QString("G2,G1"));
        QCOMPARE(f.view->dragFold(), -1);
    }

    void deviceDragsSkipCollapsedGroups()
    {
        ViewFixture f;
        f.model->addGroup("G3");
        // A device may stand in several groups: A is now in both G1 and G3.
        f.model->addDeviceAtIndex(f.devices->deviceAt(0), f.g(2));
        // The first move event folds the tree and changes what is expanded, so G3 is collapsed
        // only after it.
        f.dragMove(f.gd(0, 0), QPoint(1, 1));
        f.view->collapse(f.g(2));
        // A collapsed group that has devices takes no mark. The empty G2 in the test above did,
        // having nothing to expand.
        QVERIFY(!f.dragMove(f.gd(0, 0), f.at(f.g(2), 0.9)));
        QVERIFY(!f.model->dropIndicatorIndex().isValid());
        f.view->expand(f.g(2));
        QVERIFY(f.dragMove(f.gd(0, 0), f.at(f.g(2), 0.9)));
        // With G3 open, its lower half means the place before its first device, so the mark is
        // above that device and not below the group.
        QCOMPARE(f.model->dropIndicatorIndex(), QPersistentModelIndex(f.gd(2, 0)));
        QVERIFY(f.model->dropAbove());
    }

    void dragsScrollWithTheCursor()
    {
        ViewFixture f;
        // Adds G3 to G8, each holding A, so that the tree grows far taller than the 150 pixels it
        // is given below.
        for (int g = 2; g < 8; ++g) {
            f.model->addGroup(QString("G%1").arg(g + 1));
            f.model->addDeviceAtIndex(f.devices->deviceAt(0), f.g(g));
        }
        // The hosting page scrolls by pixels.
        f.view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        f.view->resize(300, 150);
        f.view->expandAll();
        QScrollBar *bar = f.view->verticalScrollBar();
        // The scroll range follows the layout with a delay. It must also exceed the expected
        // values 60 and 90, or the bar would stop short of them.
        QTRY_VERIFY(bar->maximum() > 300);
        // A group-device drag keeps the cursor 40 pixels below the top of the scroll range.
        f.dragMove(f.gd(0, 0), QPoint(20, 100));
        QCOMPARE(f.view->dragFold(), 1);
        // The cursor is at 100, and 100 - 40 = 60.
        QCOMPARE(bar->value(), 60);

        // A channel drag keeps it 10 pixels below, over a channel of its own group device...
        f.view->expandAll();
        QTRY_VERIFY(bar->maximum() > 300);
        // Scrolls a row to the given distance from the viewport's top. Going to 0 first makes
        // visualRect() give the row's place in the whole tree; subtracting the offset then leaves
        // its top at that height. The result tells whether the row really lies under the cursor at
        // 100, which needs a row reaching from 90 past 100.
        const auto scrollUnder = [&](const QModelIndex &row, int offset) {
            bar->setValue(0);
            bar->setValue(f.view->visualRect(row).top() - offset);
            return f.view->indexAt(QPoint(20, 100)) == row;
        };
        QVERIFY(scrollUnder(f.ch(0, 1, 1), 90));
        f.dragMove(f.ch(0, 1, 0), QPoint(20, 100));
        // 100 - 10 = 90, where the bar already stood, so the row under the cursor stays the same.
        QCOMPARE(bar->value(), 90);
        // ...and leaves the view where it is over a channel of another group device.
        QVERIFY(scrollUnder(f.ch(2, 0, 0), 95));
        const int before = bar->value();
        // If the bar stood at 90 here, a view that did scroll would end at the same value and the
        // last check would prove nothing.
        QVERIFY(before != 90);
        QVERIFY(!f.dragMove(f.ch(0, 1, 0), QPoint(20, 100)));
        QCOMPARE(bar->value(), before);
    }

    void dropLineLeavesTheMiddleOfAnOddRow()
    {
        ViewFixture f;
        f.dragMove(f.g(0), QPoint(1, 1));
        QCOMPARE(f.view->dragFold(), 2);
        const QRect r = f.view->visualRect(f.g(1));
        QVERIFY(r.height() > 2);
        const QPoint middle(r.center().x(), r.top() + r.height() / 2);
        const bool odd = r.height() % 2 == 1;
        // Row height depends on style and font, so one line states both outcomes: refused for an
        // odd height, accepted for an even one.
        QCOMPARE(f.dragMove(f.g(0), middle), !odd);
        QVERIFY(f.dragMove(f.g(0), QPoint(middle.x(), r.top())));
        QVERIFY(f.model->dropAbove());
        QVERIFY(f.dragMove(f.g(0), QPoint(middle.x(), r.bottom())));
        QVERIFY(!f.model->dropAbove());
    }

    void dropsNeedTheRightAndOurOwnDrag()
    {
        {
            ViewFixture f(KVUser::Operator);
            // The very drop that moves B to G2 for a super user has to be refused for an operator.
            QVERIFY(!f.drop(f.gd(0, 1), f.at(f.g(1), 0.9)));
            QCOMPARE(f.names(f.g(0)), QString("A,B"));
        }
        ViewFixture f;
        // Drag data of another view carries another token.
        GroupView other;
        QMimeData *foreign = other.mimeDataFor(f.gd(0, 1));
        QVERIFY(foreign);
        QVERIFY(!f.drop(f.gd(0, 1), f.at(f.g(1), 0.9), foreign));
        // deliver() leaves data passed to it with the caller, so it is freed here.
        delete foreign;
        // Plain text carries none of the view's own drag data, a different case from data with the
        // wrong token.
        QMimeData plain;
        plain.setText("B");
        QVERIFY(!f.drop(f.gd(0, 1), f.at(f.g(1), 0.9), &plain));
        QCOMPARE(f.names(f.g(0)), QString("A,B"));
        QCOMPARE(f.names(f.g(1)), QString());
    }

    void sessionEndedDeviceLogsInAgainFromItsMenu()
    {
        RegistryTestEnv env;
        KVSimFleet *fleet = KVSimFleet::instance();
        // The adapter is released before the simulated devices are replaced and started again once
        // the new fleet is ready.
        QKVAdapterRelease();
        fleet->clearDevices();
        fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Shop"),
                                            QStringLiteral("127.0.0.1"), 7361,
                                            QStringLiteral("00:1A:7E:00:09:61")));
        fleet->resetControls();
        fleet->clearJournal();
        fleet->setLoginDelay(1);
        fleet->setRetryInterval(40);
        QKVAdapterInit();
        // Created before the models and the view, so it runs after they are gone and the adapter
        // outlasts the devices that use it.
        const auto release = qScopeGuard([] { QKVAdapterRelease(); });
        DevMsgDistributor distributor;
        KVDevicesModel devices;
        // Address and port match the simulated device above, which is how the login can reach it.
        auto *shop = new KVDevice;
        shop->Name = "Shop";
        shop->Address = "127.0.0.1";
        shop->Port = 7361;
        shop->User = "admin";
        shop->Password = "admin123";
        shop->ChannelNum = 4;
        QCOMPARE(devices.addDevice(shop, false), 0);
        KVGroupsModel model;
        model.addGroup("G");
        model.addDeviceAtIndex(shop, model.index(0, 0));
        GroupView view;
        const QModelIndex gd = model.index(0, 0, model.index(0, 0));
        view.setCurrentIndex(gd);
        // The login runs in the background, so the status is waited for and not read at once.
        QTRY_COMPARE(shop->status(), int(KVDevice::LoggedIn));
        // Called for its effect: the action's visibility is read after the menu has been prepared
        // for this node.
        view.menuFor(gd);
        QVERIFY(!view.loginAgainAction()->isVisible());

        fleet->deviceDown("Shop", 106);
        QTRY_VERIFY(shop->sessionEnded());
        // The device answers again before the action is triggered; otherwise the new login would
        // have nothing to connect to.
        fleet->deviceUp("Shop");
        QCOMPARE(view.menuFor(gd)->actions().last(), view.loginAgainAction());
        QVERIFY(view.loginAgainAction()->isVisible());
        QCOMPARE(view.loginAgainAction()->text(), getText(2500));
        view.loginAgainAction()->trigger();
        QTRY_COMPARE(shop->status(), int(KVDevice::LoggedIn));
        // One call for the first login and one for the action. An automatic retry in between would
        // have made it three.
        QCOMPARE(fleet->calls("ConnectionStartEx").size(), 2);
        view.menuFor(gd);
        QVERIFY(!view.loginAgainAction()->isVisible());
    }

    // The name dialog of the trees words its label and buttons from the language texts.
    void nameDialogTakesItsWordsFromTheTexts()
    {
        Widget_Device_Group_Input input(QStringLiteral("Lobby"));
        auto *label = input.findChild<QLabel *>(QStringLiteral("Namelabel"));
        QVERIFY(label);
        QCOMPARE(label->text(), getText(976));
        QStringList buttons;
        for (QPushButton *button : input.findChildren<QPushButton *>())
            buttons << button->text();
        // Comparing the full list fixes the order of the buttons and shows that there are just
        // these two.
        QCOMPARE(buttons, QStringList({getText(1498), getText(1496)}));
        QCOMPARE(input.name(), QStringLiteral("Lobby"));
    }
};

REGISTRY_TEST_MAIN(TestGroupView)
#include "tst_groupview.moc"
