#pragma once

#include "KVShellPage.h"

#include <QFrame>
#include <QPointer>

class QPushButton;
class Widget_local_record_RunningInfo;
class Widget_local_record_schedule;

// The local recording tab: record management and the schedule editor, one shown at a time.
// The hidden one keeps its edits; switching neither saves nor reloads anything.
class Widhet_Local_record_ScheAndMng : public QFrame, public KVShellPage
{
    Q_OBJECT
public:
    explicit Widhet_Local_record_ScheAndMng(QWidget *parent = nullptr);
    ~Widhet_Local_record_ScheAndMng() override;

    void setMainWindow(QWidget *window) { m_pMainWindow = window; }
    QWidget *mainWindow() const { return m_pMainWindow; }

    QWidget *ownerWindow() const override { return mainWindow(); }
    void setOwnerWindow(QWidget *window) override { setMainWindow(window); }
    // Local recording runs in the recorder, not in the page: closing the tab stops nothing.
    bool isMediaRunning() const override { return false; }
    void stopMedia() override {}

    Widget_local_record_RunningInfo *managementPage() const { return m_pRecordMng; }
    Widget_local_record_schedule *schedulePage() const { return m_pRecordSche; }
    QPushButton *managementButton() const { return m_recordMngShow; }
    QPushButton *scheduleButton() const { return m_recordScheShow; }

public slots:
    void RecoedmanagerShow();
    void ReocrdSCheduleShow();

private:
    Widget_local_record_RunningInfo *m_pRecordMng = nullptr;
    Widget_local_record_schedule *m_pRecordSche = nullptr;
    QPushButton *m_recordMngShow = nullptr;
    QPushButton *m_recordScheShow = nullptr;
    QPointer<QWidget> m_pMainWindow;
};
