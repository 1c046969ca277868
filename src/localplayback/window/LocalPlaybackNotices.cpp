/*
 * Sends a notice to the message helper and to the followers of shown(); empty text goes to
 * neither.
 */
#include "LocalPlaybackNotices.h"

#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"

LocalPlaybackNotices *LocalPlaybackNotices::instance()
{
    static LocalPlaybackNotices notices;
    return &notices;
}

void LocalPlaybackNotices::show(const QString &text, int kind)
{
    if (text.isEmpty())
        return;
    if (Model_MsgHelper *helper = Model_ServiceLocator::getMsgHelper())
        helper->showMessage(text, kind);
    // Sent even when there is no message helper.
    emit instance()->shown(text, kind);
}

void LocalPlaybackNotices::showTextId(int textId)
{
    show(getText(textId), 0);
}
