/*
 * Hands a live pane's message to the toast service, if there is one, then emits it from one shared
 * object either way; empty text is dropped.
 */
#include "KVPaneNotices.h"

#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"

KVPaneNotices *KVPaneNotices::instance()
{
    static KVPaneNotices notices;
    return &notices;
}

void KVPaneNotices::show(const QString &text, int kind)
{
    if (text.isEmpty())
        return;
    if (Model_MsgHelper *helper = Model_ServiceLocator::getMsgHelper())
        helper->showMessage(text, kind);
    emit instance()->shown(text, kind);
}

void KVPaneNotices::showTextId(int textId)
{
    show(getText(textId), 0);
}
