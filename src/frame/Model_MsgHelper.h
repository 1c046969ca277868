#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>


class Widget_Popup;

// The toast service: outcomes that need no answer appear at the bottom-right of the desktop
// and close by themselves. GUI thread only; other threads reach it through queued signals.
class Model_MsgHelper : public QObject
{
    Q_OBJECT

public:
    explicit Model_MsgHelper(QObject *parent = nullptr);

    // A plain text toast.
    Widget_Popup *showText(const QString &text);
    // kind 0 text, 1 picture file, 2 recording file, 3 text file. Returns the toast shown (it
    // owns itself) or null when nothing was shown. Asked from another thread, the toast is
    // shown later from the GUI thread and the result is null.
    Widget_Popup *showMessage(const QString &text, int kind);

    // The most toasts open at once. A flood (thousands of devices refusing their logins at
    // once) would otherwise open a window each, costing the GUI thread seconds and memory
    // by the hundred megabytes; texts beyond it are counted and said in one toast once a
    // place is free.
    static constexpr int MaxOpen = 32;
    int withheldCount() const { return m_withheld; }

    void setMainWindow(QWidget *window);
    QWidget *mainWindow() const { return m_pMainWindow; }

signals:
    // The picture of a recording toast was clicked; the main window plays the file in its
    // record player.
    void openVideoFileRequest(const QString &path, int start, int mode);

private:
    QPointer<QWidget> m_pMainWindow;
    // The toasts shown and not yet closed, oldest first: a new one goes above them.
    QList<QPointer<Widget_Popup>> m_open;
    // Texts not shown since the last summary, because MaxOpen toasts were open.
    int m_withheld = 0;
    void showWithheld();
};
