#pragma once

#include <QObject>
#include <QString>

// The toasts of the live panes. Each one goes to the toast service and through shown(), which
// views and tests follow.
class KVPaneNotices : public QObject
{
    Q_OBJECT
public:
    static KVPaneNotices *instance();

    // kind 0 text, 1 picture file, 2 record file (as the toast service takes them).
    static void show(const QString &text, int kind = 0);
    static void showTextId(int textId);

signals:
    void shown(const QString &text, int kind);

private:
    KVPaneNotices() = default;
};
