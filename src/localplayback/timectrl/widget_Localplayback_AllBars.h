#pragma once

#include <QTime>
#include <QWidget>

class QVBoxLayout;
class widget_Localplayback_ProgressBar;

// The column of the 32 record time bars. Position i shows playback window i of the page; an
// exchange of two windows exchanges their bars, and the order array maps a window's first
// index to where its bar went.
class widget_Localplayback_AllBars : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kBars = 32;

    explicit widget_Localplayback_AllBars(int count, QWidget *parent = nullptr);

    widget_Localplayback_ProgressBar *bar(int position) const;
    int count() const { return m_count; }
    bool isSynchronous() const { return m_synchronous; }
    int orderOf(int windowIndex) const;

    void clearRecordTimes(int position);
    void loadRecordTimes(int position);
    void reloadRecordTimes(int position);
    void swapBars(int first, int second);
    void highlightBar(int position);
    void setPlayTime(int position, const QTime &t);
    int recordFileCount(int position) const;
    void setPlayPointer(int windowIndex, bool show, bool synchronous);

public slots:
    void zoomChangeRes(int step, QTime begin);
    void rulerWidthChange(int width);
    void mouseMoveRes(QTime dt);
    void SendChangePosRes(QTime dt, int wndIndex);
    void ShowSynMousePointer(int x, bool show);
    void progressBarPressRes();
    // The tree freed lists: every bar that referred to one reads its window's list again.
    void renewRecordTimes();

signals:
    void mouseMoveSignal(QTime dt);
    void SendChangePos(QTime dt, int index);
    void MousePressSignal(int ProgressBarIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int positionOfSender() const;
    bool valid(int position) const { return position >= 0 && position < m_count; }

    widget_Localplayback_ProgressBar *m_bars[kBars] = {};
    int m_count = kBars;
    bool m_synchronous = false;
    QVBoxLayout *m_layout = nullptr;
    unsigned char m_order[kBars] = {};
};
