#pragma once

#include <QObject>
#include <QString>

// The toasts of local playback. Each goes to the toast service and through shown(), which
// views and tests follow.
class LocalPlaybackNotices : public QObject
{
    Q_OBJECT
public:
    static LocalPlaybackNotices *instance();

    // kind 0 text, 1 picture file, 2 record file (as the toast service takes them).
    static void show(const QString &text, int kind = 0);
    static void showTextId(int textId);

signals:
    void shown(const QString &text, int kind);

private:
    LocalPlaybackNotices() = default;
};
