/*
 * Looks up the configuration frame from the page on each call, so callers keep no frame pointer;
 * outside a frame, status text is dropped and a save reports false.
 */
#include "FrameAccess.h"

#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "RemoteConfigPages.h"
#include "RemoteSetWidget.h"

namespace FrameAccess {

namespace {

RemoteSetWidget *frameOf(const QWidget *page)
{
    return qobject_cast<RemoteSetWidget *>(RemoteConfig::frameOf(page));
}

} // namespace

void showStatus(const QWidget *page, const QString &text)
{
    if (RemoteSetWidget *frame = frameOf(page))
        frame->showStatus(text);
}

bool save(const QWidget *page)
{
    RemoteSetWidget *frame = frameOf(page);
    if (!frame)
        return false;
    // True means that a save was run, not that it succeeded: the slot's outcome is not passed on.
    frame->paramSetSlot();
    return true;
}

// The configuration pages show the toast if they are registered; the general message helper is
// only the fallback.
void toast(const QString &text)
{
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(text);
    else if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
}

} // namespace FrameAccess
