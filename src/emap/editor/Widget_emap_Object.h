#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

struct EmapAlarm;
class KVEmapObject;
class QLabel;
class QTimer;

// One hot spot or hot region on the map editor: its icon, its name in its colour, corner marks
// while selected and up to three blinking alarm marks. It owns its record and knows nothing of
// coordinates or the database. The names are as wide as they need (up to the picture shown)
// and go where EmapNamePlace puts them on the canvas: centred under the icon, else by it on the
// picture the window shows and off the map's buttons. The widget grows around the icon: it is
// placed by the point the map's coordinate stands for, never by its corner, and that point
// keeps its place in the icon whatever the names' width and place.
class Widget_emap_Object : public QWidget
{
    Q_OBJECT
public:
    enum Mark { MotionMark = 0, InputMark = 1, VideoLossMark = 2, MarkCount = 3 };

    Widget_emap_Object(KVEmapObject *record, QWidget *parent);
    ~Widget_emap_Object() override;

    KVEmapObject *emapObject() const { return m_record; }
    void select();
    void unselect();
    bool isSelected() const { return m_selected; }
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_color; }
    void setObjectText(const QString &text);
    QString objectText() const { return m_text; }
    void refreshToolTip();
    // A hot spot's device and channel, as the tree names them: drawn above its name and told
    // in its tool tip, since channels of different devices often share a name.
    void setChannelNames(const QString &device, const QString &channel);
    QString deviceName() const { return m_deviceName; }
    // Puts the object so that its anchor (20 px right of and below the icon area's corner) is
    // on `point` of the parent, its names placed on the canvas's picture and off its buttons;
    // the anchor stays there when the names change width. The one way the canvas places an
    // object.
    void placeAt(const QPoint &point);
    QPoint anchor() const;
    // The width the names are drawn in: the width of their place (the widest name, at most
    // the picture shown or a free place narrower than that).
    int labelWidth() const;
    // The shown name as drawn under the icon: whole, elided only past labelWidth().
    QString displayText() const;
    // The device's name as drawn above the shown name (empty for a hot region).
    QString displayDeviceText() const;
    // Where the names are drawn, in the object's coordinates (empty: nowhere, the icon's tip
    // names it).
    QRect namesRect() const { return m_namesRect; }

    void showAlarm(const EmapAlarm &alarm);
    // The marks go out of sight but keep blinking unseen.
    void hideAlarm();
    // The marks are emptied and hidden and the blinking stops.
    void clearAlarm();

    QWidget *iconArea() const { return m_iconArea; }
    QLabel *mark(Mark which) const { return m_marks[which]; }
    QTimer *blinkTimer() const { return m_blinkTimer; }

signals:
    void eMapObjectPress();
    void eMapObjectDBPress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private slots:
    void AlarmLightFlicke();

private:
    void paintIconArea();
    QFont labelFont() const;
    // The widest name's own width, with the margin that keeps its last glyph whole.
    int textWidth() const;
    // Lays the icon area, the marks and the names out for the names' width and the parent's
    // edges, with the anchor on `point` (or where it is).
    void layOut();
    void layOut(const QPoint &point);

    bool m_selected = false;
    QWidget *m_iconArea = nullptr;
    QLabel *m_marks[MarkCount] = {};
    bool m_markEverSet[MarkCount] = {};
    KVEmapObject *m_record = nullptr;
    QTimer *m_blinkTimer = nullptr;
    QString m_text;
    QString m_deviceName;
    QString m_channelName;
    QColor m_color;
    // The icon area's corner and the names' rectangle in the object.
    QPoint m_iconPos;
    QRect m_namesRect;
    bool m_marksShown = false;
};
