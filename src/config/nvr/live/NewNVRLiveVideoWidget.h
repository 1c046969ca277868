#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QTimer;

// The OSD page's live preview: a surface the media engine paints the channel into, and the
// name and time labels over it that the operator drags to place the overlays. The time label
// runs as a clock fed by the previewed stream's time stamps.
class NewNVRLiveVideoWidget : public QWidget
{
    Q_OBJECT
public:
    enum { AreaWidth = 375, AreaHeight = 300, TickMs = 1000 };

    explicit NewNVRLiveVideoWidget(QWidget *parent = nullptr);

    void setName(const QString &name);
    void setDateFormat(int index);
    void setTimeFormat(int timeIndex, int dateIndex);
    // Positions set by loading a channel: clamped into the area, remembered, not dragged.
    void setNamePos(const QPoint &point);
    void setTimePos(const QPoint &point);
    void setPlayHandles(void *login, void *preview);
    QPoint clampToArea(const QPoint &point, int labelWidth, int labelHeight) const;

    QWidget *surface() const { return m_pSurface; }
    QLabel *nameLabel() const { return m_pName; }
    QLabel *timeLabel() const { return m_pTime; }
    QPoint namePos() const { return m_namePos; }
    QPoint timePos() const { return m_timePos; }
    // A drag moved the label since its channel was loaded.
    bool nameMoved() const { return m_nameMoved; }
    bool timeMoved() const { return m_timeMoved; }
    void raiseLabels();
    // The played time the clock shows, in microseconds (0 without a preview).
    qint64 playedTimeUs() const;

signals:
    // A drag ended with the label somewhere else.
    void labelMoved();

public slots:
    void RefreshTime();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeClock(const QString &format);
    void fitName();

    QWidget *m_pSurface = nullptr;
    QLabel *m_pName = nullptr;
    QLabel *m_pTime = nullptr;
    QTimer *m_pTimer = nullptr;
    QPoint m_namePos;
    QPoint m_timePos;
    bool m_nameMoved = false;
    bool m_timeMoved = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    QPoint m_dragPos;
    void *m_login = nullptr;
    void *m_preview = nullptr;
    int m_dateIndex = 0;
    int m_timeIndex = 0;
};
