// Every dialog the client opens shows its texts whole at the size the client gives it, in every
// edition: the dialogs are opened as the client opens them (its menu entries, the buttons of
// its pages, and the entry points the pages call), each is checked the moment it is shown,
// every page of a dialog of several pages too, and then declined; the remote configuration
// dialog page by page for every model of the simulated fleet. Which dialogs there are is read
// from the code: a window built on the dialog frame names the class of its content, and a
// window the walk did not reach fails the test with the place that opens it.
#include "ConfigDialogWalk.h"
#include "CutTexts.h"
#include "DevicesTestEnv.h"

#include "AccountDialogs.h"
#include "AccountRegistration.h"
#include "AppNames.h"
#include "DevicePages.h"
#include "Dialog_Base.h"
#include "KVPageRegistry.h"
#include "KVSkin.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "PageRegistrations.h"
#include "RemoteConfigDialogBase.h"
#include "CAppUpdateProgress.h"
#include "CheckCurrentPassword.h"
#include "Confirm_Widget.h"
#include "FoundDeviceInfo.h"
#include "IPCAdd.h"
#include "IPCAddQuick.h"
#include "IPCEdit.h"
#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVGroupChannel.h"
#include "KVPicLable.h"
#include "KVPreviewVideoForEmap.h"
#include "KVUsersModel.h"
#include "ProgressDialog.h"
#include "UserWalk.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "Widget_Account_NewPassword.h"
#include "Widget_AddEmap.h"
#include "Widget_ChangePwd.h"
#include "Widget_Check_Password.h"
#include "Widget_DeviceManagement.h"
#include "Widget_Device_Add_Virtual.h"
#include "Widget_Device_Group_Input.h"
#include "Widget_Ftp_Upgrade.h"
#include "Widget_MainView_PTZ.h"
#include "Widget_MainView_PTZ_Patrol.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Playback_FileDownload.h"
#include "Widget_emap_addHotRegion.h"
#include "Widget_emap_modify_object.h"
#include "Window_Main.h"
#include "widget_device_modify.h"
#include "widget_mainview_ptz_preset_informatiom.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QtTest>

#include <functional>

namespace {

const char kCutDialogsLanguageFile[] = VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml";

// The places in the code that open a window of their own, by what the checker names it. A dialog
// frame by the class of the content it is given: "new Dialog_Base(new X(...)" or "Dialog_Base
// d(x, ...)" with x made by "new X" or declared "X *x" earlier in the file (a content made by
// a factory reads as the file that builds it). A dialog class of the client's own by its name,
// and a dialog of the toolkit's (a progress window, a message box) by the toolkit's class.
QMap<QString, QStringList> dialogSitesInCode()
{
    static const QRegularExpression ownDialog(
        QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+QDialog\b)"));
    static const QRegularExpression toolkitDialog(QStringLiteral(
        R"(\b(QProgressDialog|QMessageBox|QInputDialog|QColorDialog|QFontDialog)\b)"
        R"((?:\s+\w+\s*\(|\s*::\s*(?:warning|critical|information|question|get\w+)\s*\()"
        R"(|\s*>\s*\())"));
    static const QRegularExpression site(QStringLiteral(
        R"((?:\bDialog_Base\s+\w+\s*\(|\bnew\s+Dialog_Base\s*\()\s*(?:new\s+(\w+)|(\w+)))"));
    QMap<QString, QStringList> sites;
    const QDir root(QStringLiteral(VEXA_SOURCE_DIR));
    QDirIterator it(root.filePath(QStringLiteral("src")),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/Dialog_Base.")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const QString relative = root.relativeFilePath(path);
        const auto lineOf = [&text](qsizetype at) {
            return int(text.left(at).count(QLatin1Char('\n'))) + 1;
        };
        for (const QRegularExpression *window : {&ownDialog, &toolkitDialog}) {
            for (auto m = window->globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch found = m.next();
                sites[found.captured(1)]
                    << QStringLiteral("%1:%2").arg(relative).arg(lineOf(found.capturedStart()));
            }
        }
        for (auto m = site.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            QString cls = found.captured(1);
            if (cls.isEmpty()) {
                // The latest "x = new X" or "X *x" before the frame, else a member set anywhere.
                const QString v = QRegularExpression::escape(found.captured(2));
                const QString before = text.left(found.capturedStart());
                int at = -1;
                for (const QString &pattern :
                     {QStringLiteral(R"(\b%1\s*=\s*new\s+(\w+))"),
                      QStringLiteral(R"(\b(\w+)\s*\*\s*%1\s*[=;(])")}) {
                    for (auto d = QRegularExpression(pattern.arg(v)).globalMatch(before);
                         d.hasNext();) {
                        const QRegularExpressionMatch decl = d.next();
                        if (decl.capturedStart() > at
                            && decl.captured(1) != QLatin1String("auto")) {
                            at = decl.capturedStart();
                            cls = decl.captured(1);
                        }
                    }
                }
                if (cls.isEmpty()) {
                    const QRegularExpression member(
                        QStringLiteral(R"(\b%1\s*=\s*new\s+(\w+))").arg(v));
                    cls = member.match(text).captured(1);
                }
                if (cls.isEmpty() || cls == QLatin1String("QWidget"))
                    cls = relative;
            }
            sites[cls] << QStringLiteral("%1:%2").arg(relative).arg(lineOf(found.capturedStart()));
        }
    }
    return sites;
}

// The contents the code builds through a factory, by the file that puts them in a frame.
const QMap<QString, QString> &factoryContents()
{
    static const QMap<QString, QString> contents = {
        {QStringLiteral("src/mainwindow/window/Window_Base.cpp"),
         QStringLiteral("Widget_Account_Lock")},
        {QStringLiteral("src/alarms/alarm/Model_AlarmsLinkage.cpp"),
         QStringLiteral("KVPreviewVideoForEmap")},
        {QStringLiteral("src/playback/window/Widget_Playback_Video.cpp"),
         QStringLiteral("Widget_Playback_FileDownload")},
    };
    return contents;
}

// Checks every dialog the moment it is shown (once its layout has given its texts their
// widths) and declines it, so that the entry that opened it returns.
class DialogChecker : public QObject
{
public:
    DialogChecker() { qApp->installEventFilter(this); }
    ~DialogChecker() override { qApp->removeEventFilter(this); }

    QStringList cut;
    QMap<QString, int> dialogs; // content class -> times checked
    int texts = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow())
            QMetaObject::invokeMethod(
                this, [this, d = QPointer<QDialog>(dialog)] { checkAndDecline(d); },
                Qt::QueuedConnection);
        return false;
    }

private:
    void checkAndDecline(QDialog *dialog)
    {
        if (!dialog || !dialog->isVisible())
            return;
        auto *frame = qobject_cast<Dialog_Base *>(dialog);
        const QWidget *content = frame ? frame->contentWidget() : dialog;
        const QString name = QString::fromLatin1(content ? content->metaObject()->className()
                                                         : dialog->metaObject()->className());
        ++dialogs[name];
        for (const QString &c : CutTexts::cutTexts(dialog, &texts))
            cut << QStringLiteral("%1 (\"%2\"): %3").arg(name, dialog->windowTitle(), c);
        // A dialog of several pages (a wizard's steps, a settings dialog's sections) shows
        // each of them at the same size: every page is checked as the page shown.
        for (QStackedWidget *stack : dialog->findChildren<QStackedWidget *>()) {
            if (!stack->isVisibleTo(dialog))
                continue;
            const int shown = stack->currentIndex();
            for (int page = 0; page < stack->count(); ++page) {
                if (page == shown)
                    continue;
                stack->setCurrentIndex(page);
                QCoreApplication::processEvents();
                for (const QString &c : CutTexts::cutTexts(stack->currentWidget(), &texts))
                    cut << QStringLiteral("%1 (\"%2\") page %3: %4")
                               .arg(name, dialog->windowTitle())
                               .arg(page)
                               .arg(c);
            }
            stack->setCurrentIndex(shown);
        }
        if (frame)
            frame->setRefuseClose(false);
        dialog->reject();
        dialog->close();
    }
};

// Opens dialogs as the client does; the checker sees each one.
using Opener = std::function<void(Window_Main &window)>;

struct DialogEntry
{
    const char *what;
    Opener open;
};

// The pages whose buttons open dialogs, walked with a device registered and selected.
void pressPageButtons(Window_Main &window, int kind)
{
    QWidget *page = window.openPage(kind);
    if (!page)
        return;
    if (auto *devices = qobject_cast<Widget_DeviceManagement *>(page))
        devices->table()->selectRow(0);
    UserWalk::pressEveryButton(page, &window);
}

// A content in the frame the client puts it in, run until the checker declines it.
int runFramed(QWidget *content, int titleId, QWidget *parent = nullptr, QSize fixed = QSize())
{
    Dialog_Base frame(content, getText(titleId), parent);
    if (fixed.isValid())
        frame.setFixedSize(fixed);
    return frame.exec();
}

KVDevice *firstDevice()
{
    KVDevicesModel *devices = KVDevicesModel::current();
    return devices && !devices->devices().isEmpty() ? devices->devices().first() : nullptr;
}

const QList<DialogEntry> &dialogEntries()
{
    static const QList<DialogEntry> entries = {
        {"main menu", [](Window_Main &w) { UserWalk::triggerEveryMenuEntry(w); }},
        {"device page", [](Window_Main &w) { pressPageButtons(w, KVPageKind::Device); }},
        {"import page", [](Window_Main &w) { pressPageButtons(w, KVPageKind::Import); }},
        {"account page", [](Window_Main &w) { pressPageButtons(w, KVPageKind::Account); }},
        {"alarm configuration",
         [](Window_Main &w) { pressPageButtons(w, KVPageKind::AlarmConfig); }},
        {"account editor", [](Window_Main &w) { openAccountEditor(nullptr, &w); }},
        {"client settings", [](Window_Main &w) { openClientSettings(1330, &w); }},
        {"lock", [](Window_Main &) { openLockDialog(); }},
        // The entry points the pages and start-up call, with the contents and titles they give.
        {"start-up", [](Window_Main &) {
             KVUsersModel *users = Model_ServiceLocator::getUsersModel();
             runFramed(new Widget_Account_Login(nullptr, users), 884);
             runFramed(new Widget_Account_AddSupper(nullptr, users), 885);
             runFramed(new Widget_Account_NewPassword(QStringLiteral("admin"), nullptr, users),
                       2301);
         }},
        {"names", [](Window_Main &) {
             QString name;
             for (int titleId : {159, 1628, 585, 587})
                 Widget_Device_Group_Input::ask(titleId, QStringLiteral("Group 1"), &name);
         }},
        // Reached from the import page's button only in the editions that show it, and from a
        // virtual device's Modify in all of them.
        {"virtual devices", [](Window_Main &) {
             runFramed(new Widget_Device_Add_Virtual, 1200);
             runFramed(new Widget_Device_Add_Virtual, 1214);
         }},
        {"device password", [](Window_Main &) {
             Widget_ChangePwd::askForNewPassword(firstDevice(), 2110);
         }},
        {"found device", [](Window_Main &) {
             FoundDeviceInfo found;
             found.ip = QStringLiteral("10.0.0.9");
             found.port = 7070;
             found.netMask = QStringLiteral("255.255.255.0");
             runFramed(new widget_device_modify(nullptr, &found), 942);
         }},
        {"remote configuration", [](Window_Main &w) {
             QString entered;
             CheckCurrentPassword::ask(&w, &entered);
             Confirm_Widget::confirm(getText(2139), &w);
             runFramed(new Widget_Check_Password(QStringLiteral("admin123")), 0, &w);
             runFramed(new IPCAdd, 202, &w);
             runFramed(new IPCEdit(ByteRecord()), 202, &w);
             runFramed(new IPCAddQuick(nullptr, nullptr), 180, &w);
             Widget_Ftp_Upgrade::instance();
             Widget_Ftp_Upgrade::hostDialog()->show();
             QCoreApplication::processEvents();
             Widget_Ftp_Upgrade::destroy();
             auto *chooser = new QFileDialog;
             chooser->setOption(QFileDialog::DontUseNativeDialog, true);
             runFramed(chooser, 119, nullptr, QSize(600, 400));
         }},
        {"files", [](Window_Main &) {
             auto *chooser = new QFileDialog;
             chooser->setFileMode(QFileDialog::Directory);
             runFramed(chooser, 102);
             runFramed(new ProgressDialog({}, QDir::tempPath()), 111);
             runFramed(new Widget_Menu_OpenLog(nullptr), 1343);
             runFramed(new CAppUpdateProgress(nullptr), 1665);
         }},
        // The toolkit's windows as the client fills them: a read or registration under way,
        // and the questions start-up asks with a button that goes on and one that quits.
        {"progress windows", [](Window_Main &w) {
             for (const QString &label : {getText(4843).arg(120), getText(4696).arg(
                                              QDir::toNativeSeparators(QDir::homePath()
                                                                       + "/Device.xml"))}) {
                 QProgressDialog progress(label, getText(1496), 0, 1000, &w);
                 progress.setWindowModality(Qt::WindowModal);
                 progress.setAutoClose(false);
                 progress.setAutoReset(false);
                 progress.show();
                 QCoreApplication::processEvents();
             }
         }},
        {"start-up questions", [](Window_Main &) {
             const QString question = getText(4701).arg(QStringLiteral("workstation-2"))
                                          .arg(4242)
                                          .arg(QDir::toNativeSeparators(QDir::homePath()));
             for (int goOnTextId : {4702, 4443, 5123}) {
                 QMessageBox box(QMessageBox::Warning, appName(), question);
                 box.addButton(getText(goOnTextId), QMessageBox::AcceptRole);
                 box.setDefaultButton(box.addButton(getText(4444), QMessageBox::RejectRole));
                 box.exec();
             }
             QMessageBox::warning(nullptr, appName(), getText(4440));
         }},
        {"PTZ", [](Window_Main &) {
             runFramed(new Widget_MainView_PTZ, 753);
             runFramed(new Widget_MainView_PTZ_Patrol, 1056);
             runFramed(new widget_mainview_ptz_preset_informatiom(nullptr), 1059);
         }},
        {"E-map", [](Window_Main &) {
             runFramed(new Widget_AddEmap(static_cast<QWidget *>(nullptr)), 468);
             KVEmap map;
             map.Name = QStringLiteral("Ground floor");
             KVPicLable label(&map);
             runFramed(new Widget_AddEmap(&label, nullptr), 1373);
             KVEmap other;
             other.Name = QStringLiteral("First floor");
             runFramed(new Widget_emap_addHotRegion(&label, {&other}), 461);
             KVEmapObject spot;
             spot.Type = KVEmapObject::HotSpot;
             spot.Name = QStringLiteral("Gate camera");
             runFramed(new Widget_emap_modify_object(&spot), 458);
         }},
        {"channel video", [](Window_Main &) {
             KVGroupChannel channel(QStringLiteral("Walk NVR 1"), 1, nullptr);
             runFramed(new KVPreviewVideoForEmap(&channel), 1186);
             runFramed(new Widget_Playback_FileDownload(&channel, nullptr), 1155);
         }},
    };
    return entries;
}


} // namespace

class TstCutDialogs : public QObject
{
    Q_OBJECT

    QMap<QString, int> m_reached; // content classes checked, over every edition

private slots:
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        loadLanguage(QString::fromLatin1(kCutDialogsLanguageFile));
        QCOMPARE(getText(1200), QStringLiteral("Add Virtual Device"));
        QVERIFY(KVSkin::apply(qApp));
    }

    void dialogsShowTextsWhole_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("flag");
        for (const auto &[name, flag] : CutTexts::editions())
            QTest::newRow(qPrintable(name)) << name << int(flag);
    }

    // Each edition builds every dialog once, at the size and in the look the client gives it.
    void dialogsShowTextsWhole()
    {
        QFETCH(QString, edition);
        QFETCH(int, flag);
        DevicesTestEnv env;
        DevicesTestEnv::setEdition(edition);
        QVERIFY(KVConfig::instance()->isEdition(KVConfig::Edition(flag)));
        DevicePages::install();
        registerAccountPages();
        registerPages();
        env.addSim(KVSimDevice::Nvr32, QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9"));
        QVERIFY(env.registerDevice(QStringLiteral("Walk NVR"), QStringLiteral("10.0.0.9")));
        DialogChecker checker;
        {
            Window_Main window;
            window.setAskBeforeClose(false);
            window.resize(window.minimumSizeHint().expandedTo(QSize(1024, 640)));
            window.show();
            for (const DialogEntry &entry : dialogEntries()) {
                const QMap<QString, int> before = checker.dialogs;
                entry.open(window);
                QCoreApplication::processEvents();
                UserWalk::closeFramesBeside(&window);
                QCoreApplication::processEvents();
                QStringList opened;
                for (auto it = checker.dialogs.cbegin(); it != checker.dialogs.cend(); ++it) {
                    if (it.value() > before.value(it.key()))
                        opened << it.key();
                }
                qInfo("%s: %s", entry.what, qPrintable(opened.join(QLatin1Char(' '))));
            }
            window.close();
        }
        int shown = 0;
        for (auto it = checker.dialogs.cbegin(); it != checker.dialogs.cend(); ++it) {
            m_reached[it.key()] += it.value();
            shown += it.value();
        }
        qInfo("%s: %lld dialog classes, %d dialogs shown, %d texts checked", qPrintable(edition),
              qlonglong(checker.dialogs.size()), shown, checker.texts);
        checker.cut.removeDuplicates();
        QVERIFY2(checker.cut.isEmpty(), qPrintable(checker.cut.join(QLatin1String("\n"))));
    }

    // The remote configuration dialog of every model of the simulated fleet, in every edition:
    // every page it lists, once the page shows what its query read.
    void everyConfigurationPage_data()
    {
        QTest::addColumn<QString>("edition");
        QTest::addColumn<int>("model");
        for (const auto &edition : CutTexts::editions()) {
            for (int m = KVSimDevice::Dvr4; m <= KVSimDevice::OtherCamera; ++m)
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2")
                        .arg(edition.first, KVSimDevice::modelName(KVSimDevice::Model(m)))))
                    << edition.first << m;
        }
    }

    void everyConfigurationPage()
    {
        QFETCH(QString, edition);
        QFETCH(int, model);
        DevicesTestEnv env;
        DevicesTestEnv::setEdition(edition);
        ConfigDialogWalk::ModelPages pages(env.fleet, model);
        QVERIFY(pages.device());
        QStringList cut;
        int checked = 0;
        int opened = 0;
        {
            RemoteConfigDialogBase dialog(pages.device());
            dialog.show();
            opened = ConfigDialogWalk::openEveryPage(dialog.frame(), [&](int index) {
                for (const QString &c : CutTexts::cutTexts(&dialog, &checked))
                    cut << QStringLiteral("page %1: %2").arg(index).arg(c);
            });
            dialog.doCloseDialog();
        }
        qInfo("%d pages, %d texts checked", opened, checked);
        QVERIFY(opened > 0);
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The checker finds a cut text in a dialog frame the moment it is shown, names the content
    // and the dialog, and declines the dialog so that its runner returns.
    void theCheckerFindsACutDialog()
    {
        DialogChecker checker;
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("planted"));
        content->setFixedSize(260, 60);
        auto *cutLabel = new QLabel(getText(1200), content);
        cutLabel->setObjectName(QStringLiteral("cutLabel"));
        cutLabel->setGeometry(0, 0, 40, 20);
        auto *wholeButton = new QPushButton(QStringLiteral("OK"), content);
        wholeButton->setGeometry(0, 30, 100, 26);
        // Room for the words alone, not for the icon drawn beside them and the skin's padding.
        auto *iconButton = new QPushButton(getText(1200), content);
        iconButton->setObjectName(QStringLiteral("iconButton"));
        iconButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
        iconButton->setIconSize(QSize(18, 18));
        iconButton->ensurePolished();
        iconButton->setGeometry(110, 30, iconButton->fontMetrics().horizontalAdvance(
                                                getText(1200)) + 4, 26);
        QCOMPARE(runFramed(content, 1200), int(ResultCancelled));
        QCOMPARE(checker.dialogs.value(QStringLiteral("QWidget")), 1);
        QVERIFY2(checker.texts >= 4, qPrintable(QString::number(checker.texts)));
        QCOMPARE(checker.cut.size(), 2);
        const QString joined = checker.cut.join(QLatin1Char('\n'));
        QVERIFY2(joined.contains(QStringLiteral("cutLabel \"%1\" 40 px").arg(getText(1200))),
                 qPrintable(joined));
        QVERIFY2(joined.contains(QStringLiteral("iconButton \"%1\"").arg(getText(1200))),
                 qPrintable(joined));
    }

    // Every dialog the code builds was reached by the walk above: a new one that no entry opens
    // is named here with the place that builds it.
    void everyDialogInTheCodeWasChecked()
    {
        QVERIFY2(!m_reached.isEmpty(), "runs after the walk over the editions");
        const QMap<QString, QStringList> sites = dialogSitesInCode();
        // The scan reads every kind of place: a frame's content by its class, one made by a
        // factory, a dialog class of the client's own and the toolkit's windows.
        for (const char *known : {"Widget_Device_Add_Virtual", "Widget_Device_Group_Input",
                                  "src/mainwindow/window/Window_Base.cpp",
                                  "RemoteConfigDialogBase", "QProgressDialog", "QMessageBox"})
            QVERIFY2(sites.contains(QLatin1String(known)), known);
        int places = 0;
        for (const QStringList &at : sites)
            places += int(at.size());
        qInfo("%lld windows in the code, opened from %d places", qlonglong(sites.size()), places);
        QStringList missed;
        for (auto it = sites.cbegin(); it != sites.cend(); ++it) {
            const QString cls = factoryContents().value(it.key(), it.key());
            if (!m_reached.contains(cls))
                missed << QStringLiteral("%1 (%2)").arg(cls, it.value().join(QLatin1String(", ")));
        }
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char('\n'))));
    }
};

DEVICES_TEST_MAIN(TstCutDialogs)
#include "tst_cutdialogs.moc"
