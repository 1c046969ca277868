/*
 * Gets a path from an installed callback or, without one, from a modal QFileDialog. Both public
 * questions look at the global callbacks first and otherwise end in runChooser. A callback stays
 * in force until it is replaced, and installing an empty function brings the dialog back.
 */
#include "KvFileNameProvider.h"

#include "VexaLog.h"

#include "Dialog_Base.h"
#include "KvItemDelegate.h"

#include <QDebug>
#include <QFileDialog>

namespace {
KvFileNameProvider::Chooser g_chooser;
KvFileNameProvider::RequestChooser g_requestChooser;
}

QString KvFileNameProvider::ask(Mode mode, const QString &title, const QString &nameFilter)
{
    // Only the short callback is looked at here; one set with setRequestChooser answers choose
    // alone.
    if (g_chooser)
        return g_chooser(mode, title, nameFilter);
    Request request;
    request.mode = mode;
    request.title = title;
    // "A;;B" becomes two filters. An empty string becomes an empty list, not a list with one empty
    // filter, so runChooser leaves the dialog's own filter alone.
    request.nameFilters = nameFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    QString chosen;
    return runChooser(request, &chosen) ? chosen : QString();
}

void KvFileNameProvider::setChooser(Chooser chooser)
{
    g_chooser = std::move(chooser);
}

bool KvFileNameProvider::choose(const Request &request, QString *chosen)
{
    // The full callback wins when both are installed.
    if (g_requestChooser)
        return g_requestChooser(request, chosen);
    // Whoever answers the short form (a headless run) answers this one too.
    if (g_chooser) {
        // The filters are joined back into the form that ask takes; the start folder has no place
        // in the short form and is not passed on.
        const QString answer =
            g_chooser(request.mode, request.title, request.nameFilters.join(QStringLiteral(";;")));
        if (chosen)
            *chosen = answer;
        // The short form has no separate sign for a cancel, so an empty answer counts as one,
        // although it has already been written to chosen.
        return !answer.isEmpty();
    }
    return runChooser(request, chosen);
}

bool KvFileNameProvider::runChooser(const Request &request, QString *chosen)
{
    auto *chooser = new QFileDialog;
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    switch (request.mode) {
    case Save:
        chooser->setFileMode(QFileDialog::AnyFile);
        chooser->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case Open:
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setAcceptMode(QFileDialog::AcceptOpen);
        break;
    case Folder:
        chooser->setFileMode(QFileDialog::Directory);
        chooser->setAcceptMode(QFileDialog::AcceptSave);
        chooser->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    if (!request.nameFilters.isEmpty())
        chooser->setNameFilters(request.nameFilters);
    if (!request.startFolder.isEmpty())
        chooser->setDirectory(request.startFolder);
    chooser->setItemDelegate(new KvItemDelegate(chooser));
    Dialog_Base frame(chooser, request.title);
    // A cancel returns before chosen is touched, so the caller's string keeps its old value.
    if (frame.exec() != 1)
        return false;
    const QStringList files = chooser->selectedFiles();
    qCDebug(lcWidgets) << "chosen files:" << files;
    // Accepting without a file still returns true, with an empty string.
    if (chosen)
        *chosen = files.isEmpty() ? QString() : files.first();
    return true;
}

void KvFileNameProvider::setRequestChooser(RequestChooser chooser)
{
    g_requestChooser = std::move(chooser);
}
