/*
 * Keeps one page factory per catalogue index and runs the configuration dialog, one at a time.
 * create() hands the caller's context to the factory stored by registerPage. open() puts the
 * dialog into m_open before running it, so a request that arrives meanwhile finds it there.
 */
#include "RemoteConfigPages.h"

#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "ParamDlg.h"
#include "RemoteConfigDialogBase.h"

RemoteConfigPages::RemoteConfigPages(QObject *parent)
    : QObject(parent)
{
}

void RemoteConfigPages::registerPage(int index, Factory factory)
{
    // An empty factory is stored as well, and isRegistered then reports the index as free.
    if (index >= 0 && index < RemoteConfig::PageCount)
        m_factories[index] = std::move(factory);
}

void RemoteConfigPages::clear()
{
    for (Factory &f : m_factories)
        f = nullptr;
}

bool RemoteConfigPages::isRegistered(int index) const
{
    return index >= 0 && index < RemoteConfig::PageCount && bool(m_factories[index]);
}

ParamDlg *RemoteConfigPages::create(const PageContext &context) const
{
    if (!isRegistered(context.index))
        return nullptr;
    return m_factories[context.index](context);
}

RemoteConfigDialogBase *RemoteConfigPages::openDialog() const
{
    return m_open;
}

void RemoteConfigPages::showToast(const QString &text)
{
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(text);
    emit toastShown(text);
}

void RemoteConfigPages::toast(const QString &text)
{
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(text);
}

void RemoteConfigPages::toast(int textId)
{
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(getText(textId));
}

int RemoteConfigPages::open(KVDevice *device, QWidget *parent)
{
    if (m_open) {
        m_open->raise();
        m_open->activateWindow();
        return -1;
    }
    if (!device)
        return -1;
    auto *dialog = new RemoteConfigDialogBase(device, parent);
    // The constructor has already tried to load the information block, so a failed dialog is
    // deleted before m_open or any listener sees it.
    if (!dialog->hasDeviceInfo()) {
        delete dialog;
        showToast(getText(1043));
        return -1;
    }
    m_open = dialog;
    // Emitted before exec(), which returns only once the dialog has closed.
    emit dialogOpened(dialog);
    // The parent may take the dialog with it while it runs.
    QPointer<RemoteConfigDialogBase> guard(dialog);
    const int result = dialog->exec();
    // The guard is null if the parent already deleted the dialog, and the delete then does
    // nothing.
    delete guard.data();
    return result;
}
