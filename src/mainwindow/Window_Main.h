#pragma once

#include <QMainWindow>

class WorkerThreadSet;

// The main window of the client. Until the shell is built it is an empty frame, but it already
// owns the life of the worker threads: it starts them while it is built and stops them when it
// closes.
class Window_Main : public QMainWindow
{
    Q_OBJECT

public:
    explicit Window_Main(QWidget *parent = nullptr);
    ~Window_Main() override;

    // The first main window built; null before that and after it is gone.
    static Window_Main *instance();

    // How long closing waits for the workers before it goes on without them.
    static constexpr int WorkerQuitTimeoutMs = 3000;

    WorkerThreadSet *workers() const { return m_pWorkers; }

    // Whether closing asks the operator first (on by default).
    void setAskBeforeClose(bool ask) { m_bAskBeforeClose = ask; }

signals:
    // Emitted once when the window closes; returns after every worker ran its quit slot (or
    // the wait for the workers ran out).
    void quitSig();

public slots:
    void ShowMessage(QString drive);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void stopWorkersResponse();

private:
    void startWorkers();

    WorkerThreadSet *m_pWorkers = nullptr;
    bool m_bQuitSent = false;
    bool m_bAskBeforeClose = true;
};
