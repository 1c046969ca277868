#include "KvFileNameProvider.h"

#include "VexaLog.h"

#include "Dialog_Base.h"
#include "KvItemDelegate.h"

#include <QDebug>
#include <QFileDialog>

namespace {
KvFileNameProvider::Chooser g_chooser;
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
