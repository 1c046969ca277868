#pragma once

#include "BootClock.h"

#include <QFrame>

#include <functional>

class KVGroup;
class KVGroupDevice;
class KVLogsModel;
class KvComboBox;
class KvDateTimeEdit;
class KvTableView;
class QDateTime;
class QLabel;
class QPushButton;

// The log page: choose a log, a kind of entry, a user, a place in the group tree and a time
// span; search, back the rows up to XML and view such a backup.
class Widget_Log : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Log(QWidget *parent = nullptr);

    KVLogsModel *model() const { return m_pModel; }
    // Search and Backup carry the style sheet's button name, so they are reached here.
    QPushButton *searchButton() const { return m_pBtnSerch; }
    QPushButton *backupButton() const { return m_pBtnBackup; }
    QPushButton *importButton() const { return m_pBtnImport; }
    // "The clock is right": shown while log retention holds the clock for suspect.
    QPushButton *clockRightButton() const { return m_pBtnClockRight; }
    QLabel *clockNote() const { return m_pClockNote; }
    // Shows or hides the clock's note and button as retention holds the clock now.
    void showClockState();
    // "The clock is right" at `now`, read with the boot clock `boot`: asks first, saying how
    // many log rows the purge by it deletes; on yes the clock is trusted from `now` and the
    // purge runs. True when confirmed.
    bool confirmClockAt(const QDateTime &now, const BootClock &boot = BootClock::now());
    // Who answers that question (a yes/cancel box unless set); true is yes.
    void setClockQuestion(std::function<bool(const QString &)> ask) { m_askClock = std::move(ask); }
    // Shows the rows of a log backup ("view backup"); false, with the reason in a toast, when
    // the file cannot be read (the table then keeps its rows), and false without a word when
    // the page was closed during the read (the caller returns without touching it).
    bool viewBackup(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void curuserChangeRes();
    void logTypeCurrentIndexChangedRes(int index);
    void logSubTypeCurrentIndexChangedRes(int index);
    void groupCurrentIndexChangedRes(int index);
    void groupDeviceCurrentIndexChangedRes(int index);
    void searchBtnOnClicked();
    void backupBtnOnClicked();
    void importBtnOnClicked();
    void searchLogs();
    void clockRightClicked();

private:
    void setupForm();
    void fillCombos();
    void applyRights();
    void applyFilterMask();
    const KVGroup *chosenGroup() const;
    const KVGroupDevice *chosenGroupDevice(const KVGroup *group) const;
    void setTexts();

    KVLogsModel *m_pModel = nullptr;
    KvComboBox *m_pCbUserName = nullptr;
    KvComboBox *m_pCbLogType = nullptr;
    KvComboBox *m_pCbMinorType = nullptr;
    KvComboBox *m_pCbGroup = nullptr;
    KvComboBox *m_pCbGroupDevice = nullptr;
    KvComboBox *m_pCbGroupChannel = nullptr;
    KvDateTimeEdit *m_pDateStart = nullptr;
    KvDateTimeEdit *m_pDateEnd = nullptr;
    QPushButton *m_pBtnSerch = nullptr;
    QPushButton *m_pBtnBackup = nullptr;
    QPushButton *m_pBtnImport = nullptr;
    QLabel *m_pClockNote = nullptr;
    // Says which backup file the rows shown come from; hidden while they are the log's own.
    QLabel *m_pSourceNote = nullptr;
    QPushButton *m_pBtnClockRight = nullptr;
    KvTableView *m_tableView = nullptr;
    QList<QLabel *> m_labels;
    std::function<bool(const QString &)> m_askClock;
};
