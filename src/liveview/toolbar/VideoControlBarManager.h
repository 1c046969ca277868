#pragma once

#include "PreviewVideoFrame.h"

#include <QPointer>
#include <QWidget>

class Dialog_Base;
class KVGroupChannel;
class PreviewRgbPanel;
class QToolButton;
class Widget_MainView_PTZ;
class Widget_Video_Controlbar;

// The tool bar that floats over the bottom edge of the live cell under the mouse in one grid.
// It follows the mouse through an event filter on every cell, keeps its buttons in step with
// the cell's channel, the user's rights and the channel's abilities, and carries the buttons
// out. It also owns the PTZ dialog and the colour panel, built the first time they are wanted
// (a restored session makes hundreds of grids' worth of them otherwise); its PTZ slots turn the
// requests of any PTZ panel into device commands for the grid's selected cell.
class VideoControlBarManager : public QWidget
{
    Q_OBJECT
public:
    enum Button { Capture, Record, Ptz, Stop, Magnifier, Colour, Sound, ButtonCount };

    explicit VideoControlBarManager(QWidget *grid);
    ~VideoControlBarManager() override;

    Widget_Video_Controlbar *bar() const { return m_bar; }
    // Null for the PTZ button under the edition that has none.
    QToolButton *button(Button which) const { return m_buttons[which]; }
    PreviewVideoFrame *currentCell() const { return m_current; }
    PreviewVideoFrame *selectedCell() const { return m_selected; }
    // The pop-ups, built on first use.
    Widget_MainView_PTZ *ptzPanel();
    Dialog_Base *ptzDialog();
    PreviewRgbPanel *rgbPanel();

    void hideControlBar();
    void placeBar(PreviewVideoFrame *cell);
    void hidePtzDialog();
    // Sends a PTZ panel's commands (the bar's own, or the live page's docked one) to the
    // selected cell.
    void servePtzPanel(Widget_MainView_PTZ *panel);

    // Where the PTZ dialog goes: its lower left corner on the window's lower left corner,
    // clamped into the available area less 3 px at the right and the bottom.
    static QPoint ptzDialogPosition(const QRect &window, int dialogHeight,
                                    const QRect &available);
    // Whether a point still lies on the cell (or on the bar over it) when the mouse leaves it.
    static bool stillOverCell(const QRect &cellRect, const QPoint &pos);

public slots:
    void openPtzPanel();
    void setSelectedVideo(PreviewVideoFrame *cell);
    void updateButtonStatus();

    void ptzNormalCtrl(quint32 command, quint32 stop, quint32 speed);
    void ptzPresetCtrl(quint32 index, quint32 command);
    void ptzCruiseCtrl(quint32 action, quint32 cruiseNo);

signals:
    void setVideoSelRequest(PreviewVideoFrame *cell);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void doStopPreview();
    void doStartCapture();
    void doStartOrStopRecord();
    void doOpenOrCloseSound();
    void showRgbPanel();
    void doRgbRefresh();
    void doRgbResetDefault();
    void doSwitchMagnifierMode();

private:
    QToolButton *makeButton(int tipId, const char *icon, QSize iconSize = QSize(16, 16));
    void applyAbilities(KVGroupChannel *channel);
    void followPane();
    int sendPtz(int command, quint32 word1, quint32 word2);
    void enterCell(PreviewVideoFrame *cell);
    void leaveCell(PreviewVideoFrame *cell);

    QWidget *m_grid = nullptr;
    Widget_Video_Controlbar *m_bar = nullptr;
    QToolButton *m_buttons[ButtonCount] = {};
    QPointer<PreviewVideoFrame> m_current;
    QPointer<PreviewVideoFrame> m_selected;
    Widget_MainView_PTZ *m_ptzPanel = nullptr;
    Dialog_Base *m_ptzDialog = nullptr;
    PreviewRgbPanel *m_rgbPanel = nullptr;
    bool m_pressed = false;
    bool m_moved = false;
    bool m_inEnterLeave = false;
};
