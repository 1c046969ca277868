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
    if (g_chooser)
        return g_chooser(mode, title, nameFilter);
    auto *chooser = new QFileDialog;
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    if (mode == Save) {
        chooser->setFileMode(QFileDialog::AnyFile);
        chooser->setAcceptMode(QFileDialog::AcceptSave);
    } else {
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setAcceptMode(QFileDialog::AcceptOpen);
    }
    if (!nameFilter.isEmpty())
        chooser->setNameFilter(nameFilter);
    chooser->setItemDelegate(new KvItemDelegate(chooser));
    Dialog_Base frame(chooser, title);
    const int result = frame.exec();
    const QStringList chosen = chooser->selectedFiles();
    qCDebug(lcWidgets) << "chosen files:" << chosen;
    return result == 1 && !chosen.isEmpty() ? chosen.first() : QString();
}

void KvFileNameProvider::setChooser(Chooser chooser)
{
    g_chooser = std::move(chooser);
}

bool KvFileNameProvider::choose(const Request &request, QString *chosen)
{
    if (g_requestChooser)
        return g_requestChooser(request, chosen);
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
    if (frame.exec() != 1)
        return false;
    const QStringList files = chooser->selectedFiles();
    if (chosen)
        *chosen = files.isEmpty() ? QString() : files.first();
    return true;
}

void KvFileNameProvider::setRequestChooser(RequestChooser chooser)
{
    g_requestChooser = std::move(chooser);
}
