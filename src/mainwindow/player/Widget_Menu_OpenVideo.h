#pragma once

#include "Widget_DialogBase.h"

#include <QPoint>

class Dialog_Base;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPainter;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class Widget_Video;

// The record player: plays local record files through the adapter's local player, one at a
// time, from a list of files; transport, speed ladder, seeking, zoom, capture and sound.
class Widget_Menu_OpenVideo : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Modes handed to the adapter; Stopped is the player's own state only.
    enum Mode { Play = 1, Stopped = 2, Pause = 3, Slow2 = 4, Slow16 = 7, Fast2 = 16, Fast16 = 19,
                Step = 48 };
    static constexpr int RefreshMs = 1000;
    static constexpr int ZoomThresholdPx = 4;
    static constexpr quint32 WindowOption = 320;
    static constexpr int ModeArgument = 256;

    Widget_Menu_OpenVideo(void *data, QWidget *parent);
    ~Widget_Menu_OpenVideo() override;

    void openFile(const QString &path, quint64 startUs);
    void updateButtons(int mode);

    // The next mode of the speed ladder (normal play is no step of it).
    static int slowerMode(int mode);
    static int fasterMode(int mode);
    static QString speedText(int mode);
    // 1 for files marked ".rm." before their extension (time range in seconds), else 0.
    static int fileKind(const QString &path);
    // "hh:mm:ss/hh:mm:ss"; hours are not wrapped.
    static QString timeText(quint64 elapsedUs, quint64 durationUs);

    int mode() const { return m_mode; }
    bool isOpen() const { return m_handle != nullptr; }
    QListWidget *list() const { return m_pList; }
    QLabel *timeLabel() const { return m_pTimeLabel; }
    QLabel *speedLabel() const { return m_pSpeed; }
    QSlider *slider() const { return m_pSlider; }
    QTimer *refreshTimer() const { return m_pTimer; }
    Widget_Video *surface() const { return m_pVideo; }
    QToolButton *button(const char *objectName) const;
    quint64 rangeStartUs() const { return m_rangeStart; }
    quint64 durationUs() const { return m_duration; }
    bool isZoomOn() const { return m_bZoom; }
    // The adapter's draw hook while zoom is on: draws the rectangle being dragged.
    static int zoomDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                int top);

public slots:
    void closeRsp();
    void play(quint64 startUs);
    void play() { play(0); }
    void pause();
    void stop();
    void slow();
    void fast();
    void single_step();
    void OnTimer();
    void capture();
    void sound();
    void zoom();

private slots:
    void videoSliderPressed();
    void videoSliderReleased();
    void hideListWidget();
    void itemDoubleClicked();
    void deleteOneItem();
    void clearAllItems();
    void openSound();
    void closeSound();
    void addNewFile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void setMode(int mode);
    void readRange();
    void drawSelection(QPainter *painter) const;
    QString capturePath() const;

    int m_rect[4] = {0, 0, -1, -1};
    bool m_soundPreference = false;
    bool m_soundOn = false;
    int m_kind = -1;
    QString m_path;
    QTimer *m_pTimer = nullptr;
    quint64 m_duration = 0;
    quint64 m_rangeStart = 0;
    quint64 m_rangeEnd = 0;
    QListWidgetItem *m_pPlayingRow = nullptr;
    bool m_bListHidden = true;
    void *m_handle = nullptr;
    quint32 m_port = 0;
    int m_mode = Stopped;
    int m_sliderMax = 100;
    Widget_Video *m_pVideo = nullptr;
    QListWidget *m_pList = nullptr;
    QSlider *m_pSlider = nullptr;
    QLabel *m_pSpeed = nullptr;
    QLabel *m_pTimeLabel = nullptr;
    QPushButton *m_pShowOrHide = nullptr;
    bool m_bZoom = false;
    bool m_bDragging = false;
    QPoint m_press;
    QPoint m_current;
};

// The process-wide record player, built hidden by the main window.
extern Dialog_Base *g_recordPlayerDialog;
