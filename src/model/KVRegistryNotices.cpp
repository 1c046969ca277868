#include "KVRegistryNotices.h"

#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "Widget_ConfirmBox.h"

namespace {
std::function<bool(const QString &)> g_questionHandler;
}

bool KVRegistryNotices::ask(const QString &text)
{
    if (g_questionHandler)
        return g_questionHandler(text);
    Widget_ConfirmBox *box = new Widget_ConfirmBox(text);
    Dialog_Base dialog(box, getText(1630));
    dialog.activateWindow();
    return dialog.exec() == ResultConfirmed;
}

void KVRegistryNotices::setQuestionHandler(std::function<bool(const QString &)> handler)
{
    g_questionHandler = std::move(handler);
}

KVRegistryNotices *KVRegistryNotices::instance()
{
    static KVRegistryNotices notices;
    return &notices;
}

void KVRegistryNotices::showText(const QString &text)
{
    emit instance()->shown(text);
}

void KVRegistryNotices::showTextId(int textId)
{
    showText(getText(textId));
}

void KVRegistryNotices::deviceAdded() { emit instance()->logged(1, 0); }
void KVRegistryNotices::deviceModified() { emit instance()->logged(1, 2); }
void KVRegistryNotices::groupAdded(const KVGroup *) { emit instance()->logged(2, 0); }
void KVRegistryNotices::groupModified(const KVGroup *) { emit instance()->logged(2, 2); }
void KVRegistryNotices::groupDeviceAdded(const KVGroupDevice *) { emit instance()->logged(12, 0); }
void KVRegistryNotices::groupDeviceModified(const KVGroupDevice *)
{
    emit instance()->logged(12, 2);
}
void KVRegistryNotices::channelAdded(const KVGroupChannel *) { emit instance()->logged(7, 0); }
void KVRegistryNotices::channelModified(const KVGroupChannel *) { emit instance()->logged(7, 2); }
