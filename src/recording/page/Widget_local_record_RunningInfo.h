#pragma once

#include <QFrame>
#include <QString>

class KVLocalRecordRunningInfoModel;
class KvTableView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// The record management half of the local recording page: loop recording and its overwrite
// settings, the save drives, and the recording state of every scheduled channel with Start and
// Stop for the ticked ones. The settings that decide what gets overwritten are for users who
// may schedule local recording; Start and Stop are for everyone.
class Widget_local_record_RunningInfo : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_local_record_RunningInfo(QWidget *parent = nullptr);
    ~Widget_local_record_RunningInfo() override;

    void applyRights();

    QCheckBox *loopBox() const { return m_pCheckLoop; }
    QCheckBox *autoDeleteBox() const { return m_pChkAutoDel; }
    QLineEdit *daysEdit() const { return m_pEditDurationDay; }
    QTableWidget *diskTable() const { return m_pTableDisk; }
    QCheckBox *diskHeaderBox() const { return m_pDiskHeaderBox; }
    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *startButton() const { return m_pBtnStart; }
    QPushButton *stopButton() const { return m_pBtnStop; }
    KvTableView *stateTable() const { return m_pTableInfo; }
    QGroupBox *diskGroup() const { return m_pGroupBoxDisk; }
    // The text of the last tip shown at the days edit.
    QString lastTip() const { return m_lastTip; }

signals:
    void StopOrStartRecord(bool start);

public slots:
    void OnShowOrHideDisk();
    void OnSave();
    void OnStartCheckedRecord();
    void OnStopCheckedRecord();
    void OnDiskItemCheckeChanged(int row, int column);
    void OnDiskItemDoubleClick(QTableWidgetItem *item);
    void currentItemChangedRes(QTableWidgetItem *current, QTableWidgetItem *previous);
    void OnCheckDisk();
    void OnLoopStateChanged();
    void onHeaderClicked(int section);
    void currentIndexChangedRes(const QString &text);
    void curUserChangeRes();

private:
    void buildForm();
    void setupTables();
    void fillDisks();
    void applyDiskRights();
    void setCaptions();
    bool allowed() const;

    KVLocalRecordRunningInfoModel *m_pModel = nullptr;
    QGroupBox *m_pGroupBoxDisk = nullptr;
    QGroupBox *m_pGroupBoxInfo = nullptr;
    QCheckBox *m_pCheckLoop = nullptr;
    QLabel *m_pDaysLabel = nullptr;
    QLineEdit *m_pEditDurationDay = nullptr;
    QLabel *m_pDaysUnit = nullptr;
    QCheckBox *m_pChkAutoDel = nullptr;
    QTableWidget *m_pTableDisk = nullptr;
    QCheckBox *m_pDiskHeaderBox = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    QPushButton *m_pBtnShowOrHide = nullptr;
    KvTableView *m_pTableInfo = nullptr;
    QPushButton *m_pBtnStart = nullptr;
    QPushButton *m_pBtnStop = nullptr;
    QString m_lastTip;
};
