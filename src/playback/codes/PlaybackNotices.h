#pragma once

#include <QObject>
#include <QString>

// The toasts of remote playback. Each one goes to the toast service and through shown(), which
// views and tests follow.
class PlaybackNotices : public QObject
{
    Q_OBJECT
public:
    static PlaybackNotices *instance();

    // kind 0 text, 1 picture file, 2 record file (as the toast service takes them).
    static void show(const QString &text, int kind = 0);
    static void showTextId(int textId);

signals:
    void shown(const QString &text, int kind);

private:
    PlaybackNotices() = default;
};
