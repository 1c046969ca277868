#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (session logout, service manager, Ctrl+C) into a Qt signal
// on the GUI thread, so that the client ends through its ordered shutdown rather than being
// cut off. The handler only brings the deadline for waits on another program's lock near (a
// wait on the GUI thread would otherwise keep the signal unread until it ended) and writes the
// signal number to a socket pair; the event loop reads it.
// One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // Catches the signals before there is an event loop to serve them: from the first step of
    // start-up, so that one sent while the application object is made (its single-instance
    // socket already answers) is not the default action that cuts the process off. The
    // instance made later serves what came meanwhile.
    static void catchEarly();
    explicit TerminationSignals(QObject *parent = nullptr);
    // Restores the default actions.
    ~TerminationSignals() override;

    bool isInstalled() const { return m_pNotifier != nullptr; }
    // A signal came, served by the event loop or not yet: start-up, which runs long stretches
    // without one, looks here between its steps.
    static bool received();

signals:
    void terminationRequested(int signalNumber);

private slots:
    void readSignal();

private:
    QSocketNotifier *m_pNotifier = nullptr;
};
