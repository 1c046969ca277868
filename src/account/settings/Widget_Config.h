#pragma once

#include "Widget_DialogBase.h"

#include <functional>

class KVAlarmSoundPlayer;
class KVUsersModel;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class Widget_Config_File;
class Widget_Config_General;
class widget_config_alarmsound;

// The client settings dialog: General, File and Alarm-sound pages beside a list. Save writes
// every setting of the three pages at once; Default resets only the page shown.
class Widget_Config : public Widget_DialogBase
{
    Q_OBJECT
public:
    // users: the accounts that issue the automatic login's token (default: the registry's).
    explicit Widget_Config(QWidget *parent = nullptr, KVUsersModel *users = nullptr);

    // How a save with multi-channel audio off closes the live sounds; by default through the
    // device message distributor. Tests replace it.
    using CloseSound = std::function<void()>;
    void setCloseSoundHandler(const CloseSound &handler) { m_closeSound = handler; }

    Widget_Config_General *generalPage() const { return m_pGeneral; }
    Widget_Config_File *filePage() const { return m_pFile; }
    widget_config_alarmsound *alarmSoundPage() const { return m_pAlarmSound; }
    QListWidget *pageList() const { return configlistWidget; }
    QStackedWidget *pages() const { return configstackedWidget; }
    QLabel *titleLabel() const { return configlabel; }
    QLabel *subtitleLabel() const { return configlabel_2; }
    QPushButton *saveButton() const { return configsaveButton; }
    QPushButton *defaultButton() const { return configdefaultButton; }

public slots:
    void setCurrentWidget(int index);
    void SaveSet();
    void DefaultSet();

signals:
    void triggerTimer();
    void recordFilePathSwitchReq();
    // Emitted with the outcome of every save past the threshold check (tests and the shell).
    void saved(bool ok);

private:
    void setupForm();
    bool writeSettings(QString *why = nullptr);

    CloseSound m_closeSound;
    KVUsersModel *m_pUsers = nullptr;
    Widget_Config_General *m_pGeneral = nullptr;
    Widget_Config_File *m_pFile = nullptr;
    widget_config_alarmsound *m_pAlarmSound = nullptr;
    QListWidget *configlistWidget = nullptr;
    QFrame *configframe = nullptr;
    QLabel *configlabel = nullptr;
    QLabel *configlabel_2 = nullptr;
    QStackedWidget *configstackedWidget = nullptr;
    QFrame *configframe_2 = nullptr;
    QPushButton *configdefaultButton = nullptr;
    QPushButton *configsaveButton = nullptr;
};
