#pragma once

#include <QObject>
#include <QString>

#include <functional>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;

// Toasts and operation-log rows of the device registry and the group tree. Every toast also
// passes through shown(), which views and tests can follow.
class KVRegistryNotices : public QObject
{
    Q_OBJECT
public:
    static KVRegistryNotices *instance();

    // Asks a yes/cancel question (titled with text 1630); true for Yes. A handler installed with
    // setQuestionHandler answers instead of the dialog (used by automated runs).
    static bool ask(const QString &text);
    static void setQuestionHandler(std::function<bool(const QString &)> handler);
    // Asks for a name through the installed handler (the one-line name dialog in the running
    // client, a script in tests); false on Cancel or when no handler is installed.
    // `refusal` tells why a name cannot be taken (empty: it can); the dialog refuses such a name
    // in its own line and stays open for another.
    using NameRefusal = std::function<QString(const QString &name)>;
    static bool askName(int titleId, const QString &initial, QString *name,
                        const NameRefusal &refusal = {});
    // Why the name asked for now cannot be taken; empty when it can, or when no ask is open.
    static QString nameRefusal(const QString &name);
    static void setNameHandler(
        std::function<bool(int titleId, const QString &, QString *)> handler);

    static void showText(const QString &text);
    static void showTextId(int textId);

    static void deviceAdded(const QString &name);
    static void deviceModified(const QString &name);
    static void deviceDeleted(const QString &name);
    static void groupAdded(const KVGroup *group);
    static void groupModified(const KVGroup *group);
    static void groupDeviceAdded(const KVGroupDevice *groupDevice);
    static void groupDeviceModified(const KVGroupDevice *groupDevice);
    static void channelAdded(const KVGroupChannel *channel);
    static void channelModified(const KVGroupChannel *channel);

signals:
    void shown(const QString &text);
    // kind: 1 device, 2 group, 12 group device, 7 channel; content 0 added, 2 modified.
    void logged(int kind, int content);

private:
    KVRegistryNotices() = default;
};
