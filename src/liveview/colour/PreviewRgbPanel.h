#pragma once

#include "PreviewVideoFrame.h"

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;

// The pop-up in which the operator adjusts colour, brightness, contrast and saturation of a
// live cell's channel. It only shows and edits the four values: its owner sends them to the
// device on refreshRgbRequest() and reports progress in the info line.
class PreviewRgbPanel : public QFrame
{
    Q_OBJECT
public:
    explicit PreviewRgbPanel(QWidget *parent = nullptr);

    // The cell whose channel is edited; the value ranges follow from its device.
    void setCell(PreviewVideoFrame *cell) { m_cell = cell; }
    PreviewVideoFrame *cell() const { return m_cell; }

    void getRgbValues(quint8 *colour, quint8 *brightness, quint8 *contrast,
                      quint8 *saturation) const;
    // Sets the ranges from the cell's device, then the values, without refreshRgbRequest().
    // mode: the mode bits of the colour parameter, accepted and not used.
    void setRgbValues(quint8 colour, quint8 brightness, quint8 contrast, quint8 saturation,
                      quint8 mode = 0);
    void setInfoText(const QString &text);
    QString infoText() const;

    // The highest value for a channel (its 0-based index, the channel's NO) of a device of this
    // kind with this many analog channels; the current maximum for kinds that do not set one.
    static int maximumFor(int deviceKind, int channelIndex, int analogCount, int current);

signals:
    void refreshRgbRequest();
    void resetRgbRequest();

private:
    struct Row
    {
        QToolButton *icon = nullptr;
        QSlider *slider = nullptr;
        QSpinBox *spin = nullptr;
    };

    Row addRow(const char *layoutName, const char *prefix, const char *spinName,
               const char *iconName, int iconTip, int sliderTip);

    Row m_rows[4];
    QLabel *m_info = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_default = nullptr;
    QPointer<PreviewVideoFrame> m_cell;
};
