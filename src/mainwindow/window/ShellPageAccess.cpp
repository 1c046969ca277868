/*
 * Puts the shell's questions to a page through KVShellPage, found by dynamic_cast, and falls back
 * to a dynamic property for the owner of other pages. Such pages count as having no media running,
 * and stopping them does nothing.
 */
#include "ShellPageAccess.h"

#include "Dialog_Base.h"
#include "KVShellPage.h"
#include "LanguageTable.h"
#include "Widget_ConfirmBox.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
const char *const OwnerProperty = "vexaOwnerWindow";
}

QWidget *ShellPageAccess::owner(const QWidget *page)
{
    if (!page)
        return nullptr;
    if (auto *shellPage = dynamic_cast<const KVShellPage *>(page))
        return shellPage->ownerWindow();
    // The property holds a QPointer, so the owner reads as null once that window is deleted, as it
    // does when none was ever set.
    return page->property(OwnerProperty).value<QPointer<QWidget>>();
}

void ShellPageAccess::setOwner(QWidget *page, QWidget *window)
{
    if (!page)
        return;
    if (auto *shellPage = dynamic_cast<KVShellPage *>(page))
        shellPage->setOwnerWindow(window);
    else
        page->setProperty(OwnerProperty, QVariant::fromValue(QPointer<QWidget>(window)));
}

bool ShellPageAccess::isMediaRunning(const QWidget *page)
{
    auto *shellPage = dynamic_cast<const KVShellPage *>(page);
    return shellPage && shellPage->isMediaRunning();
}

void ShellPageAccess::stopMedia(QWidget *page)
{
    if (auto *shellPage = dynamic_cast<KVShellPage *>(page))
        shellPage->stopMedia();
}

bool ShellPageAccess::askYes(int textId, QWidget *parent)
{
    Dialog_Base dialog(new Widget_ConfirmBox(getText(textId)), getText(1630), parent);
    return dialog.exec() == ResultConfirmed;
}
