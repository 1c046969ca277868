#pragma once

#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QString>

class KVLocalRecordStrategy;
class KVRecordScheModelManager;
class KVRecordScheTreeView;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class Widget_RecordSche_time;

// The record schedule half of the local recording page: the strategies, the week of the one
// being edited (an every-day row or one row per weekday), its stream and file length, and the
// group tree whose boxes assign channels to it. The strategies live in the schedule manager
// and the assignments in the group model; this page edits them and asks them to store.
class Widget_local_record_schedule : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kRows = 8;

    explicit Widget_local_record_schedule(QWidget *parent = nullptr);
    ~Widget_local_record_schedule() override;

    void showStrategy(KVLocalRecordStrategy *strategy);
    bool saveWeekRows(qint64 strategyId);
    void applyRights();

    KVRecordScheTreeView *treeView() const { return m_pTreeView; }
    QListWidget *strategyList() const { return m_pPolyceList; }
    QPushButton *newButton() const { return m_pNewStrategy; }
    QPushButton *deleteButton() const { return m_pDelStrategy; }
    QPushButton *saveButton() const { return m_SavePolyce; }
    QCheckBox *everyDayBox() const { return m_pEveryDay; }
    // Monday first.
    QList<QCheckBox *> weekdayBoxes() const { return m_weekBoxes; }
    QList<QCheckBox *> streamBoxes() const { return {m_pMainStream, m_pSubStream}; }
    QLineEdit *minutesEdit() const { return m_pMinutesEdit; }
    // Row 0 every day, rows 1 to 7 Monday to Sunday.
    Widget_RecordSche_time *weekRow(int row) const { return m_rows.value(row); }
    // The text of the last tip shown (at the minutes edit, or beside the arrow).
    QString lastTip() const { return m_lastTip; }
    QToolButton *assignArrow() const { return m_pToolButton; }

public slots:
    // The arrow's answer: how many channels the selected strategy records, and how to change
    // that.
    void explainAssignment();
    void clickTreeItemRes(const QModelIndex &index);
    void clickStrategyWidgetItem(QListWidgetItem *item);
    void CurItemChangedRes(QListWidgetItem *current, QListWidgetItem *previous);
    void stateChangedRes(int state);
    void everyDayClickedRes(int state);
    void newStrateGyResponse();
    void delStrateGyResponse();
    void SaveStrategyResponse();
    void SetStreamType();
    void upatetreeview(const QModelIndex &index);
    void curUserChangeRes();
    void textChangedRes(const QString &text);

private:
    void buildForm();
    void buildWeekGrid();
    void makeConnections();
    void setCaptions();
    void clearRows();
    void showTip(const QString &words);
    void weekdayStateChanged(int index, int state);
    bool allowed() const;

    KVRecordScheModelManager *m_pManager = nullptr;
    KVRecordScheTreeView *m_pTreeView = nullptr;
    QListWidget *m_pPolyceList = nullptr;
    QPushButton *m_pNewStrategy = nullptr;
    QPushButton *m_pDelStrategy = nullptr;
    QPushButton *m_SavePolyce = nullptr;
    QToolButton *m_pToolButton = nullptr;
    QFrame *m_pStrategyFrame = nullptr;
    QCheckBox *m_pEveryDay = nullptr;
    QList<QCheckBox *> m_weekBoxes;
    QCheckBox *m_pMainStream = nullptr;
    QCheckBox *m_pSubStream = nullptr;
    QLineEdit *m_pMinutesEdit = nullptr;
    QLabel *m_pMinutesLabel = nullptr;
    QLabel *m_pUnitLabel = nullptr;
    QLabel *m_pStreamLabel = nullptr;
    QList<QWidget *> m_groupBoxes;
    QList<Widget_RecordSche_time *> m_rows;
    QGridLayout *m_pWeekGrid = nullptr;
    QString m_lastTip;
    // Set while the page itself resets the boxes for another strategy.
    bool m_resetting = false;
};
