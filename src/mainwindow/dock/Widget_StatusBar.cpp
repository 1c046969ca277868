/*
 * Runs the button row of the alarm dock: a click updates the bar's own flag and icon where there
 * is one, then goes out as a signal for others to act on. m_bHidden, m_bAutoHide and m_bAlarmSound
 * hold the state that the icons show. While m_bInTab is set, setAutoHide and the alarm and event
 * buttons leave m_bHidden alone. The counting indicator is reached only through the functions of
 * KVAlarmDockServices. The sound choice is kept in the user settings.
 */
#include "Widget_StatusBar.h"

#include "DevMsgDistributor.h"
#include "KVAlarmDockServices.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "UserSettings.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace {
const char AlarmSoundKey[] = "function-customize/AlarmSound";
}

Widget_StatusBar::Widget_StatusBar(bool autoHide, bool hidden, QWidget *parent)
    : QFrame(parent)
{
    m_bInTab = false;
    m_bAutoHide = autoHide;
    m_bHidden = hidden;
    m_bAlarmSound = false;

    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    // Without createIndicator an empty widget takes the place, so the layout below has something
    // to hold. The choice is made once: functions installed later do not replace it.
    m_pIndicator = services.createIndicator ? services.createIndicator(this) : new QWidget(this);
    m_pIndicator->hide();
    m_pAlarm = new QPushButton(getText(1175), this);
    m_pEvent = new QPushButton(getText(1176), this);
    m_pEvent->hide();
    m_pClear = new QToolButton(this);
    m_pAutoHide = new QToolButton(this);
    m_pMax = new QToolButton(this);
    m_pHide = new QToolButton(this);
    m_pAlarmSound = new QToolButton(this);
    m_pClear->setToolTip(getText(1177));
    m_pAutoHide->setToolTip(getText(1178));
    m_pMax->setToolTip(getText(1179));
    m_pHide->setToolTip(getText(1180));
    m_pAlarmSound->setToolTip(getText(1181));

    setIcon(m_pClear, "clearinfo");
    setIcon(m_pAlarmSound, "AlarmSoundOff");
    KVConfig *config = KVConfig::instance();
    if (config) {
        // The configuration's value is only the default, used until a choice has been stored in
        // the user settings.
        m_bAlarmSound = storedAlarmSound(config->m_alarmSound);
        if (m_bAlarmSound)
            setIcon(m_pAlarmSound, "AlarmSoundOn");
        // Hands over the stored choice at start; a later click is announced by AlarmSoundClicked
        // alone.
        if (DevMsgDistributor *distributor = Model_ServiceLocator::getDevMsgDistributor())
            distributor->setAlarmSoundEnabled(m_bAlarmSound);
    }
    setIcon(m_pAutoHide, m_bAutoHide ? "enableautohide" : "disableautohide");
    setIcon(m_pMax, "statusbarmax");
    // The icon names what a click will do: hidden content carries statusbarshow.
    setIcon(m_pHide, m_bHidden ? "statusbarshow" : "statusbarhide");

    connect(m_pAlarm, &QPushButton::clicked, this, &Widget_StatusBar::btnAlarmClicked);
    connect(m_pEvent, &QPushButton::clicked, this, &Widget_StatusBar::btnEventClicked);
    connect(m_pClear, &QToolButton::clicked, this, &Widget_StatusBar::btnClearClicked);
    connect(m_pAutoHide, &QToolButton::clicked, this, &Widget_StatusBar::btnAutoHideClicked);
    connect(m_pMax, &QToolButton::clicked, this, &Widget_StatusBar::btnMaxClicked);
    connect(m_pHide, &QToolButton::clicked, this, &Widget_StatusBar::btnHideClicked);
    connect(m_pAlarmSound, &QToolButton::clicked, this, &Widget_StatusBar::btnAlarmSoundClicked);
    // Only the button depends on this; the sound setting was loaded and passed on above either
    // way.
    if (!config || !(config->isBrenlow() || config->isStellwick()))
        m_pAlarmSound->hide();

    setObjectName(QStringLiteral("widget_statusbar"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAutoFillBackground(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pAlarm);
    buttons->addWidget(m_pEvent);
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->addLayout(buttons);
    m_pLayout->addWidget(m_pClear);
    m_pLayout->addWidget(m_pAlarmSound);
    m_pLayout->addWidget(m_pIndicator);
    // Pushes the three buttons that control the dock itself to the right edge.
    m_pLayout->addStretch(1);
    m_pLayout->addWidget(m_pAutoHide);
    m_pLayout->addWidget(m_pMax);
    m_pLayout->addWidget(m_pHide);
    m_pLayout->setSpacing(3);
    m_pLayout->setContentsMargins(5, 0, 5, 0);

    m_pAlarm->setObjectName(tr("Alarm"));
    m_pEvent->setObjectName(tr("Event"));
    m_pAlarm->setFixedSize(75, 25);
    m_pEvent->setFixedSize(75, 25);
    for (QToolButton *button : {m_pClear, m_pAutoHide, m_pMax, m_pHide, m_pAlarmSound}) {
        button->setIconSize(QSize(20, 20));
        button->setObjectName(QStringLiteral("toolbutton"));
    }
}

Widget_StatusBar::~Widget_StatusBar() = default;

// The locker lives until the function returns, so the value is both read and converted under it.
bool Widget_StatusBar::storedAlarmSound(bool defaultValue)
{
    UserSettingsLocker lock;
    return getUserSettings()->value(QLatin1String(AlarmSoundKey), defaultValue).toBool();
}

void Widget_StatusBar::setIcon(QToolButton *button, const char *name)
{
    button->setIcon(iconNamed(QLatin1String(name)));
    // The icon does not tell which name it was made from, so the name is kept as a property that
    // can be read back.
    button->setProperty("iconName", QLatin1String(name));
}

void Widget_StatusBar::paintEvent(QPaintEvent *event)
{
    // A plain widget: no frame drawn.
    QWidget::paintEvent(event);
}

// Covers only the buttons that control the dock; clear and alarm sound are left as they are.
void Widget_StatusBar::setToolButtonsVisible(bool visible)
{
    m_pAutoHide->setVisible(visible);
    m_pMax->setVisible(visible);
    m_pHide->setVisible(visible);
}

// Emits even when nothing changed: setHide(true) on hidden content sends HideClicked(true) again.
void Widget_StatusBar::setHide(bool hide)
{
    setIcon(m_pHide, hide ? "statusbarshow" : "statusbarhide");
    m_bHidden = hide;
    emit HideClicked(m_bHidden);
}

// Works only while auto-hide is on and the bar is not in a tab; otherwise nothing changes and
// nothing is emitted.
void Widget_StatusBar::setAutoHide(bool hide)
{
    if (!m_bInTab && m_bAutoHide)
        setHide(hide);
}

void Widget_StatusBar::doAlarmInserted(QObject *alarm)
{
    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    // Both functions are needed, since facts supplies the type that countAlarm takes. Null is an
    // expected argument: KVAlarmTableView announces it for a row that carries no alarm.
    if (!alarm || !services.countAlarm || !services.facts)
        return;
    services.countAlarm(m_pIndicator, services.facts(alarm).type);
}

// Toggles the content, so a second click hides it again. HideClicked goes out before AlarmClicked.
void Widget_StatusBar::btnAlarmClicked()
{
    if (!m_bInTab)
        setHide(!m_bHidden);
    emit AlarmClicked();
}

// Unlike the alarm button this one only opens: a second click leaves the content shown.
void Widget_StatusBar::btnEventClicked()
{
    if (!m_bInTab)
        setHide(false);
    emit EventClicked();
}

// Resets only the indicator; the rows of the tables are left to the receivers of ClearClicked.
void Widget_StatusBar::btnClearClicked()
{
    const KVAlarmDockServices &services = KVAlarmDockServices::get();
    if (services.clearIndicator)
        services.clearIndicator(m_pIndicator);
    emit ClearClicked();
}

// Changes the mode, not the present state: content that is hidden now stays hidden when auto-hide
// is switched off.
void Widget_StatusBar::btnAutoHideClicked()
{
    m_bAutoHide = !m_bAutoHide;
    setIcon(m_pAutoHide, m_bAutoHide ? "enableautohide" : "disableautohide");
    emit AutoHideClicked(m_bAutoHide);
}

void Widget_StatusBar::btnMaxClicked()
{
    emit MaxClicked();
}

// Has the effect of setHide(!m_bHidden), and does so without looking at m_bInTab.
void Widget_StatusBar::btnHideClicked()
{
    m_bHidden = !m_bHidden;
    setIcon(m_pHide, m_bHidden ? "statusbarshow" : "statusbarhide");
    emit HideClicked(m_bHidden);
}

void Widget_StatusBar::btnAlarmSoundClicked()
{
    // Flipped first, because the stored value, the icon and the signal are all taken from the
    // flag.
    m_bAlarmSound = !m_bAlarmSound;
    {
        // The settings' as it is chosen, written as every setting is: by the change's own
        // write, or by the shutdown's save, which says a refusal. The bar's end comes after
        // that save and writes nothing.
        UserSettingsLocker lock;
        getUserSettings()->setValue(QLatin1String(AlarmSoundKey), m_bAlarmSound);
    }
    setIcon(m_pAlarmSound, m_bAlarmSound ? "AlarmSoundOn" : "AlarmSoundOff");
    // Emitted after the block above has released the settings lock, so receivers do not run under
    // it.
    emit AlarmSoundClicked(m_bAlarmSound);
}
