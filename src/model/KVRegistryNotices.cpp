/*
 * Puts questions and toasts to the user and records changes of devices, groups and channels in the
 * operation log. Questions go to replaceable handlers, which run synchronously inside ask() and
 * askName(). The static methods emit their signals through the single instance(), so listeners
 * connect to that object. Each change method makes its log call first and then emits logged() with
 * the kind and content of the row.
 */
#include "KVRegistryNotices.h"

#include "Dialog_Base.h"
#include "KVLogEntries.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "LanguageTable.h"
#include "Widget_ConfirmBox.h"

#include <utility>

namespace {
std::function<bool(const QString &)> g_questionHandler;
std::function<bool(int, const QString &, QString *)> g_nameHandler;
// Holds the rule of the innermost open askName() and is empty outside one. This is how the name
// dialog reaches the caller's rule, which the handler's signature does not carry.
KVRegistryNotices::NameRefusal g_nameRefusal;
}

// An installed handler's answer is final and no dialog is built. Without one, exec() keeps the
// caller here until the dialog closes, and any result but ResultConfirmed counts as no.
bool KVRegistryNotices::ask(const QString &text)
{
    if (g_questionHandler)
        return g_questionHandler(text);
    Widget_ConfirmBox *box = new Widget_ConfirmBox(text);
    Dialog_Base dialog(box, getText(1630));
    dialog.activateWindow();
    return dialog.exec() == ResultConfirmed;
}

bool KVRegistryNotices::askName(int titleId, const QString &initial, QString *name,
                                const NameRefusal &refusal)
{
    // The dialog lives with the tree views above this layer, which install it at start-up. It
    // asks nameRefusal while it is open; an ask within an ask has its own.
    const NameRefusal outer = std::exchange(g_nameRefusal, refusal);
    // Without a handler the && stops here: the answer is false and *name is left untouched.
    const bool answered = g_nameHandler && g_nameHandler(titleId, initial, name);
    g_nameRefusal = outer;
    return answered;
}

QString KVRegistryNotices::nameRefusal(const QString &name)
{
    return g_nameRefusal ? g_nameRefusal(name) : QString();
}

void KVRegistryNotices::setNameHandler(
    std::function<bool(int, const QString &, QString *)> handler)
{
    g_nameHandler = std::move(handler);
}

void KVRegistryNotices::setQuestionHandler(std::function<bool(const QString &)> handler)
{
    g_questionHandler = std::move(handler);
}

// Built on first use and kept until the program ends. As a QObject it belongs to the thread that
// calls this first, which decides where queued signals to it are handled.
KVRegistryNotices *KVRegistryNotices::instance()
{
    static KVRegistryNotices notices;
    return &notices;
}

// The message helper may be absent, and then no toast appears, but shown() is emitted either way.
void KVRegistryNotices::showText(const QString &text)
{
    if (Model_MsgHelper *helper = Model_ServiceLocator::getMsgHelper())
        helper->showText(text);
    emit instance()->shown(text);
}

void KVRegistryNotices::showTextId(int textId)
{
    showText(getText(textId));
}

void KVRegistryNotices::deviceAdded(const QString &name)
{
    logDeviceAdded(name);
    emit instance()->logged(1, 0);
}

void KVRegistryNotices::deviceModified(const QString &name)
{
    logDeviceModified(name);
    emit instance()->logged(1, 2);
}

void KVRegistryNotices::deviceDeleted(const QString &name)
{
    logDeviceDeleted(name);
    // Content 1 stands for a deletion; this is the only method here that sends it.
    emit instance()->logged(1, 1);
}

void KVRegistryNotices::groupAdded(const KVGroup *group)
{
    logGroupAdded(group);
    emit instance()->logged(2, 0);
}

// A changed group, for example, reaches listeners as logged(2, 2), an added one as logged(2, 0).
void KVRegistryNotices::groupModified(const KVGroup *group)
{
    logGroupModified(group);
    emit instance()->logged(2, 2);
}

void KVRegistryNotices::groupDeviceAdded(const KVGroupDevice *groupDevice)
{
    logGroupDeviceAdded(groupDevice);
    emit instance()->logged(12, 0);
}

void KVRegistryNotices::groupDeviceModified(const KVGroupDevice *groupDevice)
{
    logGroupDeviceModified(groupDevice);
    emit instance()->logged(12, 2);
}

void KVRegistryNotices::channelAdded(const KVGroupChannel *channel)
{
    logChannelAdded(channel);
    emit instance()->logged(7, 0);
}

void KVRegistryNotices::channelModified(const KVGroupChannel *channel)
{
    logChannelModified(channel);
    emit instance()->logged(7, 2);
}
