#pragma once

#include "KVUpgradeList.h"
#include "Widget_DialogBase.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

class Dialog_Base;
class KVDevice;
class QPushButton;
class QTableWidget;

// The one list of devices that announced a firmware upgrade they fetch from their FTP server.
// The operator ticks devices and presses Start; each ticked, logged-in device is told once to
// begin (command 320) and its progress messages fill the status column. A device whose session
// ends (or that is deleted) leaves the list. The list lives in a frameless dialog made on first
// use and kept until the application ends; closing it only hides it.
class Widget_Ftp_Upgrade : public Widget_DialogBase, public KVUpgradeList
{
    Q_OBJECT
public:
    enum { StatusColumn = 4, ModalRetryMs = 300 };

    // Creates the list and its host dialog on first use.
    static Widget_Ftp_Upgrade *instance();
    static bool exists();
    // Rows added from now on pop the list up; a hidden list that has held a row shows at once.
    static void setPopupOnAdd(bool on);
    static bool popupOnAdd();
    static Dialog_Base *hostDialog();
    // Destroys the list and its dialog (application end, tests).
    static void destroy();

    void addDevice(KVDevice *device) override;
    // Presses Start from code. When this very add popped the list up, Start waits until the
    // operator closes it, so the announcing device can still be ticked first.
    void startUpgrade() override;
    void updateDevice(KVDevice *device, int kind, int percent, bool remove) override;

    QTableWidget *table() const { return m_pTable; }
    QPushButton *startButton() const { return m_pBtnStart; }
    // The table row of a listed device, -1 when it is not listed.
    int rowOf(qint64 deviceId) const;
    bool isStarted(qint64 deviceId) const;
    bool isChecked(qint64 deviceId) const;
    int rowCount() const;

public slots:
    void OnClickBtnStart();
    void OnFtpItemCheckeChanged(int row, int column);
    void CloseRsp();

private:
    struct FtpUpgradeRow
    {
        QPointer<KVDevice> device;
        int row = 0;
        bool checked = false;
        bool started = false;
    };

    explicit Widget_Ftp_Upgrade(QWidget *parent = nullptr);
    void removeRow(qint64 deviceId);
    void setStatusText(int row, const QString &text);
    void hostClosed();
    // Shows the list, or waits until no modal dialog would block it.
    void popUp();

    QTableWidget *m_pTable = nullptr;
    QPushButton *m_pBtnStart = nullptr;
    QHash<qint64, FtpUpgradeRow> m_rows;
    mutable QMutex m_rowLock;
    bool m_hasHeldRow = false;
    // The pop-up an add showed is open; a Start pressed from code waits for its close.
    bool m_popupOpen = false;
    bool m_popupPending = false;
    bool m_startOnClose = false;
};
