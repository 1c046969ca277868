#pragma once

#include <QTime>
#include <QWidget>

class QScrollArea;
class widget_Localplayback_AllBars;
class widget_Localplayback_TimeRuler;

// The time control of the local playback page: the ruler strip above the column of record
// time bars. The page and its windows talk only to this class.
class widget_Localplayback_timectrl : public QWidget
{
    Q_OBJECT
public:
    explicit widget_Localplayback_timectrl(QWidget *parent = nullptr);

    widget_Localplayback_TimeRuler *rulerStrip() const { return m_ruler; }
    widget_Localplayback_AllBars *bars() const { return m_bars; }

    void clearRecordTimes(int position);
    void loadRecordTimes(int position);
    void reloadRecordTimes(int position);
    void swapBars(int first, int second);
    void highlightBar(int position);
    void setPlayTime(int position, const QTime &t);
    int recordFileCount(int position) const;
    void setPlayPointer(int windowIndex, bool show, bool synchronous);
    void fitRulerToRecords();
    // The selected window's play time on the ruler (null: nothing plays).
    void showPlayTime(const QTime &t);

public slots:
    void SendChangePosRes(QTime dt, int index);

signals:
    void SendChangePos(QTime dt, int index);
    void sendProgressbarPress(int index);

private:
    widget_Localplayback_TimeRuler *m_ruler = nullptr;
    QScrollArea *m_scroll = nullptr;
    widget_Localplayback_AllBars *m_bars = nullptr;
};
