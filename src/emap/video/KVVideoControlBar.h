#pragma once

#include <QFrame>

class Dialog_Base;
class PreviewRgbPanel;
class PreviewVideo;
class QToolButton;
class Widget_MainView_PTZ;

// The bar over a pop-up video: snapshot, manual recording and the magnifier. The PTZ panel,
// the colour panel and the sound switch are built and wired but their buttons stay hidden.
// It keeps no state of its own: the pane does.
class KVVideoControlBar : public QFrame
{
    Q_OBJECT
public:
    KVVideoControlBar(PreviewVideo *pane, QWidget *parent = nullptr);
    ~KVVideoControlBar() override;

    QToolButton *captureButton() const { return m_capture; }
    QToolButton *recordButton() const { return m_record; }
    QToolButton *ptzButton() const { return m_ptz; }
    QToolButton *magnifierButton() const { return m_magnifier; }
    QToolButton *colourButton() const { return m_colour; }
    QToolButton *soundButton() const { return m_sound; }
    PreviewRgbPanel *colourPanel() const { return m_rgbPanel; }
    Dialog_Base *ptzDialog() const { return m_ptzDialog; }
    Widget_MainView_PTZ *ptzPanel() const { return m_ptzPanel; }

    // Where a window of width w beside the 400-pixel frame goes: right of it when it fits on
    // the screen, else left of it.
    static int sideX(int frameScreenX, int windowX, int w, int screenRight);

public slots:
    void doSwitchMagnifierMode();

private slots:
    void showRgbPanel();
    void doRgbRefresh();
    void doRgbResetDefault();
    void ptzNormalCtrl(quint32 command, quint32 first, quint32 second);
    void ptzPresetCtrl(quint32 index, quint32 command);
    void ptzCruiseCtrl(quint32 first, quint32 second);
    void openPtzPanel();
    void doStartCapture();
    void doStartOrStopRecord();
    void doOpenOrCloseSound();

private:
    QToolButton *makeButton(int tipId, const QString &icon, QSize iconSize);
    void updateButtons();
    void refreshRecordIcon();
    void refreshSoundIcon();
    void placeBeside(QWidget *window);
    void sendPtz(int command, quint32 first, quint32 second);
    void readRgb();

    QToolButton *m_capture = nullptr;
    QToolButton *m_record = nullptr;
    QToolButton *m_ptz = nullptr;
    QToolButton *m_magnifier = nullptr;
    QToolButton *m_colour = nullptr;
    QToolButton *m_sound = nullptr;
    PreviewRgbPanel *m_rgbPanel = nullptr;
    Dialog_Base *m_ptzDialog = nullptr;
    Widget_MainView_PTZ *m_ptzPanel = nullptr;
    PreviewVideo *m_pane = nullptr;
};
