#pragma once

#include "KVCpuTimesReader.h"

#include <QFrame>

#include <memory>

class KvCpuToolTip;
class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class myProgressBar1;

// The corner of the tab row: the time above the date, and the processor load of the whole
// machine, refreshed once a second. Hovering shows who is logged in.
class Widget_Cpu : public QFrame
{
    Q_OBJECT

public:
    explicit Widget_Cpu(QWidget *parent = nullptr);
    ~Widget_Cpu() override;

    // Replaces the source of the processor times and takes a first reading from it.
    void setReader(std::unique_ptr<KVCpuTimesReader> reader);

    int load() const { return m_load; }
    QLabel *timeLabel() const { return m_pLbTime; }
    QLabel *dateLabel() const { return m_pLbDate; }
    myProgressBar1 *bar() const { return m_pBar; }
    // The panel under the meter, made when the mouse first comes: every window has a meter.
    KvCpuToolTip *toolTipPanel();

public slots:
    void xytimerUpDate();
    void cpuUpDate();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setupForm();

    QHBoxLayout *m_pLayout = nullptr;
    QVBoxLayout *m_pClockLayout = nullptr;
    QLabel *m_pLbTime = nullptr;
    QLabel *m_pLbDate = nullptr;
    QLabel *m_pLbCpu = nullptr;
    myProgressBar1 *m_pBar = nullptr;
    KvCpuToolTip *m_pToolTip = nullptr;
    QTimer *m_pTimer = nullptr;
    int m_load = 0;
    KVCpuTimes m_previous;
    KVCpuTimes m_current;
    std::unique_ptr<KVCpuTimesReader> m_pReader;
};
