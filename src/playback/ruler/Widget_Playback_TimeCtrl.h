#pragma once

#include "RulerLabel.h"
#include "RulerRecord.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QTime>
#include <QVector>
#include <QWidget>

class KvToolButton;
class QToolButton;
class Widget_Playback_TimeCtrl_Popup_Menu;

// The 24-hour time ruler under the playback windows: one row per window with the bars of the
// recordings found, where each window plays (or one common time during synchronous play), zoom
// from a day down to an hour, and a click in a row as a seek request.
class Widget_Playback_TimeCtrl : public QWidget
{
    Q_OBJECT
public:
    static constexpr int HeaderHeight = 30;
    static constexpr int LabelWidth = 80;
    static constexpr int RowHeight = 25;
    static constexpr int Rows = 4;
    static constexpr int Ticks = 12;
    static constexpr int Levels = 6;

    explicit Widget_Playback_TimeCtrl(QWidget *parent = nullptr);
    ~Widget_Playback_TimeCtrl() override;

    void setPlayTime(int window, int hour, int minute, int second, bool sync);
    void setPlaying(int window, bool playing, bool sync);
    void addRecord(int window, const RulerRecord &record);
    void clearRecords(int window);
    const QList<RulerRecord> &recordList(int window) const;
    // The download dialog updates the download status of the records it queues.
    QList<RulerRecord> &recordList(int window);
    int recordCount(int window) const;

    // ---- view state, for the page and tests
    // Shows a zoom level from a start time as it stands (a restored view); the zoom buttons
    // realign it.
    void setSpan(int level, const QTime &start);
    int zoomLevel() const { return m_level; }
    int minutesPerTick() const { return m_minutesPerTick; }
    int ticksPerDay() const { return m_ticksPerDay; }
    int firstTick() const { return m_firstTick; }
    int lastTick() const { return m_lastTick; }
    QTime startTime() const;
    int pixelOffset() const { return m_pixelOffset; }
    int tickWidth() const { return m_tickWidth; }
    int rightMargin() const { return m_rightMargin; }
    int recordFilter(int row) const { return m_filters.value(row, -1); }
    QTime playTime(int row) const { return m_playTimes.value(row); }
    bool isPlaying(int row) const { return m_playing.value(row, false); }
    bool isSyncMode() const { return m_syncMode; }
    QTime syncTime() const { return m_syncTime; }
    QString hoverText() const { return m_hoverText; }
    QStringList tickLabels() const;
    // The tick labels as drawn: whole between the earlier and the later button.
    QList<RulerLabel::TickLabel> tickLabelBoxes() const;
    // The time under a widget x; false outside the time area.
    bool timeAt(int x, QTime *time) const;
    // The widget x of a time of day (no range test).
    int xOf(const QTime &time) const;
    int rowAt(const QPoint &pos) const;
    QList<KvToolButton *> menuButtons() const { return m_menuButtons; }
    Widget_Playback_TimeCtrl_Popup_Menu *popup() const { return m_popup; }
    QToolButton *earlierButton() const { return m_btnEarlier; }
    QToolButton *laterButton() const { return m_btnLater; }
    // The buttons with the "Zoom in" (finer) and "Zoom out" (coarser) tool tips.
    QToolButton *zoomFinerButton() const { return m_btnZoomOut; }
    QToolButton *zoomCoarserButton() const { return m_btnZoomIn; }

signals:
    void SendChangePos(QTime tm, int wndIndex);

public slots:
    // Coarser (fewer levels of detail).
    void btnZoomIn();
    // Finer.
    void btnZoomOut();
    // One tick earlier.
    void btnNext();
    // One tick later.
    void btnForward();
    void setRectType(int index, int type);

private slots:
    void popupMenuResponse(KvToolButton *toolButton);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyZoomLevel();
    void showZoomLimits();
    void moveStart(int minutes);
    int startMinutes() const;
    double leftEdgeSeconds() const;
    int pixelOf(int secondsOfDay) const;
    QRect headerRect() const;
    QRect rowsRect() const;
    void setCursorShape(Qt::CursorShape shape);
    void paintBars(class QPainter &p, int row);
    void drawMarker(class QPainter &p, int x, int row);

    Widget_Playback_TimeCtrl_Popup_Menu *m_popup = nullptr;
    int m_level = 0;
    int m_minutesPerTick = 120;
    int m_ticksPerDay = 12;
    int m_firstTick = 0;
    int m_lastTick = 12;
    QTime m_start;
    int m_pixelOffset = 0;
    int m_tickWidth = 0;
    int m_rightMargin = 80;

    QPoint m_hoverPos;
    QPoint m_prevPos;
    QString m_hoverText;
    bool m_pressedInHeader = false;
    bool m_pressedInRows = false;
    bool m_dragMarker = false;
    int m_dragX = 0;
    int m_selectedRow = -1;
    Qt::CursorShape m_cursorShape = Qt::ArrowCursor;

    QVector<QTime> m_playTimes;
    QVector<bool> m_playing;
    QVector<QList<RulerRecord>> m_records;
    QVector<int> m_filters;
    bool m_syncMode = false;
    QTime m_syncTime;

    QToolButton *m_btnEarlier = nullptr;
    QToolButton *m_btnLater = nullptr;
    QToolButton *m_btnZoomOut = nullptr;
    QToolButton *m_btnZoomIn = nullptr;
    QList<KvToolButton *> m_menuButtons;
    QFont m_rowFont;
};
