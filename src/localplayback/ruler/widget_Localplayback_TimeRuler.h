/*
 * Declares the strip that holds the ruler and its four buttons, with an accessor for each so that
 * other code can reach them.
 */
#pragma once

#include <QWidget>

// Forward declarations are enough, since this header handles pointers to these types and never
// uses their members.
class LocalTimeRuler_label;
class QToolButton;

// The strip of the time control: the scale between its move and zoom buttons.
class widget_Localplayback_TimeRuler : public QWidget
{
    Q_OBJECT
public:
    explicit widget_Localplayback_TimeRuler(QWidget *parent = nullptr);

    LocalTimeRuler_label *ruler() const { return m_ruler; }
    QToolButton *leftButton() const { return m_left; }
    QToolButton *rightButton() const { return m_right; }
    QToolButton *zoomOutButton() const { return m_zoomOut; }
    QToolButton *zoomInButton() const { return m_zoomIn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showZoomLimits();

    LocalTimeRuler_label *m_ruler = nullptr;
    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_zoomIn = nullptr;
};
