/*
 * Gives the shared file search what is particular to record files: the folder and name patterns to
 * look in, the way a file opens, and the deletion from disk.
 */
#include "VideoSearchWidget.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "Window_Main.h"

#include <QFile>

VideoSearchWidget::VideoSearchWidget(QWidget *parent)
    : FileSearchWidget(parent)
{
    setTitle(getText(764));
}

void VideoSearchWidget::openSelectedFile(const QString &path)
{
    Window_Main::openVideoFile(path, 0);
}

// Returns only the files that are really gone. One that cannot be deleted is told in a toast,
// keeps its picture and does not stop the rest.
QStringList VideoSearchWidget::removeFiles(const QStringList &files)
{
    QStringList removed;
    for (const QString &f : files) {
        // Found before the record goes: the name is looked up beside it.
        const QString picture = MediaFileNames::existingPictureFor(f);
        if (!QFile::remove(f)) {
            if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
                toasts->showText(getText(765));
            continue;
        }
        if (!picture.isEmpty())
            QFile::remove(picture);
        removed << f;
    }
    return removed;
}

QStringList VideoSearchWidget::searchFolders() const
{
    // Without a config the list still has one entry, an empty string.
    KVConfig *config = Model_ServiceLocator::getConfig();
    return {config ? config->m_videoPath.stringValue() : QString()};
}

QStringList VideoSearchWidget::fileNameFilters() const
{
    QStringList filters;
    // The extensions come without a dot: "abc" would give "*.abc".
    for (const QString &e : MediaFileNames::recordExtensions())
        filters << QStringLiteral("*.") + e;
    return filters;
}
