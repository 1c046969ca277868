/*
 * Runs the client settings dialog: a list on the left picks one of three stacked pages, and the
 * header texts follow the choice. The list, the page table and the stack share one index, so their
 * orders must agree. Saving first checks the disk threshold, then copies the values of all pages
 * into the configuration under the settings lock and syncs them to the file. If the sync fails,
 * the settings are put back from a snapshot taken before the first write. Follow-up work, such as
 * closing sounds and the path and log signals, starts only after a successful save.
 */
#include "Widget_Config.h"

#include "DevMsgDistributor.h"
#include "EnterKey.h"
#include "KVConfig.h"
#include "KVLocalRecordTreeHooks.h"
#include "KVLogTimer.h"
#include "KVRegistryNotices.h"
#include "Widget_Account_Login.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "UserSettings.h"
#include "Widget_Config_File.h"
#include "Widget_Config_General.h"
#include "widget_config_alarmsound.h"

#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The text of our own failure toast.
const int kSettingsNotSavedText = 4955;

// The numbers are text ids resolved through getText: item labels the list entry, while title and
// subtitle fill the header once the page is chosen.
struct PageTexts
{
    const char *icon;
    int item;
    int title;
    int subtitle;
};
// The order must match the addWidget calls in the constructor. Row 1, for example, takes the
// config-file icon, the texts 881, 876 and 877, and the stack's second page. A further page also
// needs the bound of 3 in setCurrentWidget raised.
const PageTexts kPages[] = {{"config-general", 880, 872, 875},
                            {"config-file", 881, 876, 877},
                            {"config-alarmsound", 882, 878, 879}};
} // namespace

// setupForm has to come first, because the pages take the stacked widget it creates as their
// parent.
Widget_Config::Widget_Config(QWidget *parent, KVUsersModel *users)
    : Widget_DialogBase(parent),
      m_pUsers(users ? users : Model_ServiceLocator::getUsersModel())
{
    setupForm();
    m_pGeneral = new Widget_Config_General(configstackedWidget);
    m_pFile = new Widget_Config_File(configstackedWidget);
    m_pAlarmSound = new widget_config_alarmsound(configstackedWidget);
    configstackedWidget->addWidget(m_pGeneral);
    configstackedWidget->addWidget(m_pFile);
    configstackedWidget->addWidget(m_pAlarmSound);
    for (const PageTexts &p : kPages)
        configlistWidget->addItem(new QListWidgetItem(
            iconNamed(QLatin1String(p.icon)), getText(p.item)));
    // The first row is chosen before currentRowChanged is connected. Connected earlier, it would
    // run setCurrentWidget, and the later lines would have to undo its header text.
    configlistWidget->setCurrentRow(0);
    configstackedWidget->setCurrentIndex(0);
    // The opening subtitle differs from the one shown when General is chosen later.
    configlabel->setText(getText(872));
    // Text 873 appears only at opening; going back to General later shows 875 from the table.
    configlabel_2->setText(getText(873));
    const KVConfig *config = Model_ServiceLocator::getConfig();
    // The tick is derived from the stored user name: a name that is not empty means automatic
    // login is on. Without a configuration the box starts clear.
    m_pGeneral->setAutoLoginChecked(config && !config->m_autoLoginUserName.stringValue().isEmpty());

    connect(configlistWidget, &QListWidget::currentRowChanged, this,
            &Widget_Config::setCurrentWidget);
    connect(configsaveButton, &QPushButton::clicked, this, &Widget_Config::SaveSet);
    connect(configdefaultButton, &QPushButton::clicked, this, &Widget_Config::DefaultSet);
    // Without a log timer the signal simply has no receiver, and saving works as before.
    if (KVLogTimer *timer = Model_ServiceLocator::getLogTimer())
        connect(this, &Widget_Config::triggerTimer, timer, &KVLogTimer::autoDelLogs);
    connect(this, &Widget_Config::recordFilePathSwitchReq, this,
            [] { KVLocalRecordTreeHooks::recordPathChanged(); });
    configlistWidget->clearFocus();
    configdefaultButton->setText(getText(871));
    configsaveButton->setText(getText(870));
    // Enter confirms the form; Default would throw away what the operator just set.
    EnterKey::keepOff(configdefaultButton);
    EnterKey::pressWith(configsaveButton);
}

// Only builds and arranges the widgets; texts, pages and connections come from the constructor.
// The object names are set by hand, so style sheets or lookups by name depend on these strings.
void Widget_Config::setupForm()
{
    setObjectName(QStringLiteral("Widget_Config"));
    setFixedSize(800, 560);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    configlistWidget = new QListWidget(this);
    configlistWidget->setObjectName(QStringLiteral("configlistWidget"));
    configlistWidget->setFixedWidth(200);
    configlistWidget->setFrameShape(QFrame::NoFrame);
    configlistWidget->setTabKeyNavigation(false);
    configlistWidget->setDragEnabled(false);
    configlistWidget->setFocusPolicy(Qt::NoFocus);
    configlistWidget->setIconSize(QSize(32, 32));
    QFont listFont(QStringLiteral("宋体"));
    listFont.setPointSize(9);
    configlistWidget->setFont(listFont);
    configlistWidget->setStyleSheet(QStringLiteral(" QListWidget{ font: 15px; }"));
    configlistWidget->setItemDelegate(new KvItemDelegate(configlistWidget));
    configlistWidget->setSpacing(1);
    outer->addWidget(configlistWidget);

    // This layout has no parent until outer takes it at the end. The widgets placed in it are
    // given their parents explicitly, so they are owned from the start.
    auto *right = new QVBoxLayout;
    configframe = new QFrame(this);
    configframe->setObjectName(QStringLiteral("configframe"));
    // Two labels of 16 px take 32 of the 56, which leaves 24 px for the margins and the gap
    // between them.
    configframe->setFixedHeight(56);
    configframe->setFrameShape(QFrame::StyledPanel);
    configframe->setFrameShadow(QFrame::Raised);
    auto *header = new QVBoxLayout(configframe);
    configlabel = new QLabel(configframe);
    configlabel->setObjectName(QStringLiteral("configlabel"));
    configlabel->setFixedHeight(16);
    // The header's width less its margins: a fixed 599 px ran past the frame's right edge.
    configlabel_2 = new QLabel(configframe);
    configlabel_2->setObjectName(QStringLiteral("configlabel_2"));
    configlabel_2->setFixedHeight(16);
    for (QLabel *l : {configlabel, configlabel_2}) {
        l->setStyleSheet(QStringLiteral("QLabel{ font: 13px; }"));
        header->addWidget(l);
    }
    right->addWidget(configframe);
    configstackedWidget = new QStackedWidget(this);
    configstackedWidget->setObjectName(QStringLiteral("configstackedWidget"));
    configstackedWidget->setMinimumSize(30, 30);
    // The stretch gives the pages all the height the fixed bars leave: at most 560 - 56 - 45 = 459
    // px, less the layout's spacing.
    right->addWidget(configstackedWidget, 1);
    configframe_2 = new QFrame(this);
    configframe_2->setObjectName(QStringLiteral("configframe_2"));
    configframe_2->setFixedHeight(45);
    configframe_2->setFrameShape(QFrame::StyledPanel);
    configframe_2->setFrameShadow(QFrame::Raised);
    // Right-aligned by a layout: at fixed positions measured from the whole dialog both
    // buttons lay past the right pane's edge, where nobody could press Save.
    auto *buttons = new QHBoxLayout(configframe_2);
    buttons->setContentsMargins(9, 0, 9, 0);
    // The row needs 9 + 180 + 6 + 90 + 9 = 294 px, well within the 600 px at most that remain
    // beside the 200 px list.
    buttons->setSpacing(6);
    buttons->addStretch(1);
    configdefaultButton = new QPushButton(configframe_2);
    configdefaultButton->setObjectName(QStringLiteral("configdefaultButton"));
    configdefaultButton->setFixedSize(180, 25);
    buttons->addWidget(configdefaultButton);
    configsaveButton = new QPushButton(configframe_2);
    configsaveButton->setObjectName(QStringLiteral("configsaveButton"));
    configsaveButton->setFixedSize(90, 25);
    buttons->addWidget(configsaveButton);
    right->addWidget(configframe_2);
    outer->addLayout(right, 1);
}

// The list reports -1 when no row is current. The header then keeps its texts, and the stack
// ignores an index it has no page for.
void Widget_Config::setCurrentWidget(int index)
{
    if (index >= 0 && index < 3) {
        configlabel->setText(getText(kPages[index].title));
        configlabel_2->setText(getText(kPages[index].subtitle));
    }
    configstackedWidget->setCurrentIndex(index);
}

// The page is found by comparing objects, not by index, so this choice does not depend on the
// stack's order. Saving is not started from here.
void Widget_Config::DefaultSet()
{
    QWidget *shown = configstackedWidget->currentWidget();
    if (shown == m_pGeneral)
        m_pGeneral->setDefault();
    else if (shown == m_pFile)
        m_pFile->setDefault();
    else if (shown == m_pAlarmSound)
        m_pAlarmSound->setDefault();
}

namespace {
// The settings as they are in memory, the client's reading of them.
QHash<QString, QVariant> settingsNow(const SettingsFile *s)
{
    // The values are copied out, so later writes to the settings do not alter the snapshot.
    QHash<QString, QVariant> values;
    for (const QString &key : s->allKeys())
        values.insert(key, s->value(key));
    return values;
}

// A Save the file refused: the settings go back to what they held, so nothing of it is acted
// on this run nor written by a later sync.
void restoreSettings(SettingsFile *s, const QHash<QString, QVariant> &before)
{
    // Undoing takes two passes: keys the save added are removed, then changed or lost ones are put
    // back. From a=1, b=2 before and a=5, c=3 now, c goes, a returns to 1 and b is added again as
    // 2.
    for (const QString &key : s->allKeys()) {
        if (!before.contains(key))
            s->remove(key);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Presence is asked separately because a missing key reads as an invalid value, which
        // could compare equal to a stored invalid one. Keys that still hold their old value are
        // not written again.
        if (!s->contains(it.key()) || s->value(it.key()) != it.value())
            s->setValue(it.key(), it.value());
    }
}
} // namespace

// Takes every value from the pages' controls, including pages never opened. On failure it returns
// false with the reason in why, after putting the settings back.
bool Widget_Config::writeSettings(QString *why)
{
    KVConfig *c = Model_ServiceLocator::getConfig();
    // The lock is held until the method returns. It covers the snapshot, the writes, the sync and
    // the undo, so a change by another holder of the lock cannot slip in after the snapshot and be
    // reverted with ours.
    UserSettingsLocker lock;
    const QHash<QString, QVariant> before = settingsNow(getUserSettings());
    c->m_languageCurrent.setUInt(m_pGeneral->getLanguage());
    c->m_logKeepingTime.setInt(m_pGeneral->getLogKeepingTime());
    // The start-up logs in silently only with a token: the tick issues one as the login dialog
    // does, and no tick withdraws it. Without the accounts nothing can be issued.
    if (m_pUsers) {
        Widget_Account_Login::storeAutoLogin(*c, *m_pUsers, m_pGeneral->isAutoLoginChecked());
    } else {
        // Name, token and switch are cleared together. A name left behind would make the
        // constructor show the tick again the next time the dialog opens.
        c->m_autoLoginUserName.setString(QString());
        c->m_autoLoginToken.setString(QString());
        c->m_autoLogin.setBool(false);
    }
    c->m_enableMultiSound.setBool(m_pGeneral->isMultiSoundChecked());
    c->m_autoOpenSound.setBool(m_pGeneral->isAutoOpenSoundChecked());
    c->m_liveViewStatus.setBool(m_pGeneral->isLiveViewStatusChecked());

    c->m_videoPath.setString(m_pFile->getVideoSavePath());
    // The threshold is stored whether or not its box is ticked, so the number is kept while the
    // check is off.
    c->m_diskFree.setInt(m_pFile->getDiskFree());
    c->m_isSetDiskFree.setBool(m_pFile->isDiskFreeChecked());
    c->m_picturePath.setString(m_pFile->getPictureSavePath());
    c->m_recordType.setInt(m_pFile->getRecordType());
    c->m_reportPath.setString(m_pFile->getReportSavePath());

    c->m_soundMotionDetection.setString(m_pAlarmSound->getMotionSound());
    c->m_soundVideoException.setString(m_pAlarmSound->getVideoExceptionSound());
    c->m_soundAlarmInput.setString(m_pAlarmSound->getAlarmInputSound());

    // The settings object keeps writes in memory until it syncs: sync now and ask how it went.
    if (syncUserSettings(why))
        return true;
    restoreSettings(getUserSettings(), before);
    return false;
}

// Both threshold checks stand before writeSettings, so a refused number leaves all settings as
// they were and saved is not emitted. The minimum applies even when the disk check is not ticked.
void Widget_Config::SaveSet()
{
    if (m_pFile->getDiskFree() < Widget_Config_File::MinDiskFreeMB) {
        m_pFile->showDiskFreeTip();
        return;
    }
    // A threshold no drive of the video folder could reach would warn for ever.
    if (const int refusal = m_pFile->thresholdRefusal(m_pFile->diskFreeEdit()->text())) {
        m_pFile->refuseThreshold(refusal);
        return;
    }
    QString why;
    if (!writeSettings(&why)) {
        // The reason filled in by the sync replaces the placeholder in the failure text.
        KVRegistryNotices::showText(getText(kSettingsNotSavedText).arg(why));
        emit saved(false);
        return;
    }
    // Live sounds are closed only once the setting is stored, so a failed save does not silence
    // them. A handler that was set takes the place of the distributor; with neither, nothing is
    // closed.
    if (!m_pGeneral->isMultiSoundChecked()) {
        if (m_closeSound)
            m_closeSound();
        else if (DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor())
            distributor->requestCloseSound();
    }
    // Both signals go out after each successful save, even if the path and the log time did not
    // change, so what they start must bear repeating. They come after the sync, when the new
    // values are already in place.
    emit recordFilePathSwitchReq();
    emit triggerTimer();
    KVRegistryNotices::showTextId(874);
    emit saved(true);
}
