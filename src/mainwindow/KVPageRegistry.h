#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The kinds of page the shell can open as tabs. Each page library registers its kind from the
// composition root at start-up; a kind that is not registered has no tab, button or menu entry.
struct KVPageKind
{
    using Factory = std::function<QWidget *(QWidget *ownerWindow)>;
    using BusyQuery = std::function<bool(QWidget *page)>;

    int viewType = -1;      // the number the session file stores
    QString objectName;     // "mainview", "playback", ...
    int textId = 0;         // tab text
    QString iconName;       // tab icon, by name
    int maxInstances = 1;   // 0: any number
    Factory create;
    // Answers "is playing or recording" at close; empty for pages that never do.
    BusyQuery isBusy;
};

class KVPageRegistry
{
public:
    // Adds or replaces the kind with the same object name. Refuses a kind without a name or a
    // factory.
    static bool add(const KVPageKind &kind);
    static const KVPageKind *find(const QString &objectName);
    static const KVPageKind *findByViewType(int viewType);
    // In the order of their view types.
    static QList<KVPageKind> kinds();
    static void reset();
};
