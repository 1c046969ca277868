/*
 * Specialises the file search for pictures: it supplies the folder, the name filters and the
 * deletion, while the base class searches and lists. A double click in the list reaches
 * openSelectedFile, which builds the viewer window once and reuses it; a single click only changes
 * the picture in a viewer that is already showing.
 */
#include "CaptureSearchWidget.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_ServiceLocator.h"
#include "Widget_Menu_OpenPicture.h"

#include <QFile>

CaptureSearchWidget::CaptureSearchWidget(QWidget *parent)
    : FileSearchWidget(parent)
{
    setTitle(getText(11));
}

CaptureSearchWidget::~CaptureSearchWidget() = default;

void CaptureSearchWidget::openSelectedFile(const QString &path)
{
    if (!m_pViewerFrame) {
        m_pViewer = new Widget_Menu_OpenPicture(nullptr, nullptr);
        m_pViewerFrame = new Dialog_Base(m_pViewer, getText(12));
        m_pViewerFrame->setFixedSize(800, 600);
        // The viewer lives until the program ends, as one window the searches reuse.
        m_pViewerFrame->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    m_pViewer->setPictureFile(path);
    m_pViewerFrame->show();
}

void CaptureSearchWidget::doMouseClicked(const QString &path)
{
    if (m_pViewerFrame && m_pViewerFrame->isVisible())
        m_pViewer->setPictureFile(path);
}

// Returns only the paths whose removal succeeded; the base class takes just those out of the view,
// so a file that could not be deleted stays listed.
QStringList CaptureSearchWidget::removeFiles(const QStringList &files)
{
    QStringList removed;
    for (const QString &f : files) {
        if (QFile::remove(f))
            removed << f;
    }
    return removed;
}

QStringList CaptureSearchWidget::searchFolders() const
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    return {config ? config->m_picturePath.stringValue() : QString()};
}

QStringList CaptureSearchWidget::fileNameFilters() const
{
    QStringList filters;
    for (const QString &e : MediaFileNames::pictureExtensions())
        filters << QStringLiteral("*.") + e;
    return filters;
}
