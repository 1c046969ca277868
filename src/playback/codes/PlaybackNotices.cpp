/*
 * Hands each non-empty toast text to the message service when there is one, then emits shown()
 * from the shared instance, so followers hear it without a service too.
 */
#include "PlaybackNotices.h"

#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"

PlaybackNotices *PlaybackNotices::instance()
{
    static PlaybackNotices notices;
    return &notices;
}

void PlaybackNotices::show(const QString &text, int kind)
{
    if (text.isEmpty())
        return;
    if (Model_MsgHelper *helper = Model_ServiceLocator::getMsgHelper())
        helper->showMessage(text, kind);
    emit instance()->shown(text, kind);
}

void PlaybackNotices::showTextId(int textId)
{
    show(getText(textId), 0);
}
