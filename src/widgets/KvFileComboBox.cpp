/*
 * Turns a left-button press on a combo box into a modal file or folder chooser. The setters only
 * store values, and openChooser reads them when it builds a fresh QFileDialog, so they count from
 * the next run on. An accepted path goes in at index 0 and its folder becomes the next start,
 * while a cancel changes neither.
 */
#include "KvFileComboBox.h"

#include "Dialog_Base.h"
#include "KvItemDelegate.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>

KvFileComboBox::KvFileComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void KvFileComboBox::setDialogTitle(const QString &title)
{
    m_title = title;
}

void KvFileComboBox::setNameFilter(const QString &filter)
{
    m_nameFilter = filter;
}

// The initial "." doubles as the mark for "not set yet", so passing "." leaves the next call still
// able to set the folder.
void KvFileComboBox::setStartDirectory(const QString &dir)
{
    // Only the first folder counts: once the operator has chosen, his choice stays the start.
    if (m_startDir == QLatin1String("."))
        m_startDir = dir;
}

void KvFileComboBox::setFileMode(int mode)
{
    m_fileMode = mode;
}

void KvFileComboBox::setOption(int option)
{
    m_option = option;
    // Needed because m_option starts at 0, which alone could not tell "no option" from an option
    // given as 0.
    m_optionSet = true;
}

void KvFileComboBox::mousePressEvent(QMouseEvent *event)
{
    // The list never drops down on a press; the left button opens the chooser instead.
    if (event->button() == Qt::LeftButton)
        openChooser();
}

void KvFileComboBox::openChooser()
{
    auto *chooser = new QFileDialog;
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(QFileDialog::FileMode(m_fileMode));
    if (m_optionSet)
        chooser->setOption(QFileDialog::Option(m_option), true);
    if (!m_nameFilter.isEmpty())
        chooser->setNameFilter(m_nameFilter);
    chooser->setDirectory(m_startDir);
    chooser->setItemDelegate(new KvItemDelegate(chooser));

    auto *frame = new Dialog_Base(chooser, m_title);
    emit chooserOpened(chooser);
    const int r = frame->exec();
    const QStringList chosen = chooser->selectedFiles();
    if (r == 1 && !chosen.isEmpty()) {
        const QString path = chosen.first();
        // A path chosen twice is listed twice. The index is set afterwards because an insertion
        // above the current item leaves that old item current.
        insertItem(0, path);
        setCurrentIndex(0);
        const QFileInfo info(path);
        // A chosen /a/b.txt makes /a the next start; a chosen folder is itself the next start.
        m_startDir = info.isDir() ? path : info.absolutePath();
        emit currentTextChanged();
    }
    // Deleted before the frame: a deleted QObject leaves its parent, so the frame cannot delete it
    // a second time.
    delete chooser;
    delete frame;
}
