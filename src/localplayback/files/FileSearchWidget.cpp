/*
 * Builds the search page and runs its searches, saves and deletions. A tree click is remembered
 * and resolved by applyClick into a scope of group, device or channel, which searchFiles uses
 * unless the option for unknown sources is set; the paths found then go to the picture view. The
 * view and the page bar are connected in both directions, and clicks on thumbnails go to the
 * subclass's handlers. Saving and deleting work on the view's selection.
 */
#include "FileSearchWidget.h"

#include "MediaFileNames.h"

#include "Dialog_Base.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVConfig.h"
#include "KVLocalPlaybackStore.h"
#include "KVMediaFiles.h"
#include "KVPictureView.h"
#include "KvComboBox.h"
#include "KvDateTimeEdit.h"
#include "KvFileNameProvider.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageButtonBox.h"
#include "ProgressDialog.h"
#include "Widget_ConfirmBox.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Does nothing when there is no message helper, so callers need not check for one.
void toast(int textId)
{
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(getText(textId));
}

// A gap of the given width that gives way when the page is narrow: fixed gaps of 30 to 80
// pixels made the file page 920 pixels wide, past an 800-pixel window.
void addGap(QHBoxLayout *row, int width)
{
    row->addSpacerItem(new QSpacerItem(width, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
}

QLabel *caption(int textId, QWidget *parent)
{
    return new QLabel(getText(textId), parent);
}

} // namespace

FileSearchWidget::FileSearchWidget(QWidget *parent)
    : QWidget(parent)
{
    if (KVConfig *config = Model_ServiceLocator::getConfig()) {
        for (const QString &folder :
             {config->m_picturePath.stringValue(), config->m_videoPath.stringValue()}) {
            // An empty setting is skipped, so no folder is made for it.
            if (!folder.isEmpty())
                MediaFileNames::makeOwnerOnlyPath(folder);
        }
    }
    m_pTitle = new QLabel(this);
    m_pView = new KVPictureView(this);
    m_pOption = new KvComboBox(this);
    m_pOption->setFixedSize(155, 20);
    // The order of the two items must match SearchOption, because searchOption returns the bare
    // index: 0 is ByTreeSelection and 1 is UnknownSources.
    m_pOption->addItem(getText(90));
    m_pOption->addItem(getText(91));
    const QDate today = QDate::currentDate();
    m_pStart = new KvDateTimeEdit(this);
    m_pEnd = new KvDateTimeEdit(this);
    // The default range is the whole of the current day, from 00:00:00 to 23:59:59, taken once
    // when the page is built.
    m_pStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_pEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    for (KvDateTimeEdit *edit : {m_pStart, m_pEnd}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        edit->setCalendarPopup(true);
        edit->setFixedHeight(20);
    }
    m_pSearch = new QPushButton(getText(92), this);
    m_pSearch->setObjectName(QStringLiteral("pushbutton"));
    m_pSearch->setFixedHeight(20);
    m_pGroupLabel = caption(93, this);
    m_pDeviceLabel = caption(93, this);
    m_pChannelLabel = caption(93, this);
    for (QLabel *l : {m_pGroupLabel, m_pDeviceLabel, m_pChannelLabel})
        l->setFixedHeight(20);
    m_pPageBar = new PageButtonBox(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 10, 8, 5);
    auto *top = new QHBoxLayout;
    addGap(top, 30);
    auto *option = new QHBoxLayout;
    option->setSpacing(3);
    option->addWidget(caption(94, this));
    option->addWidget(m_pOption);
    top->addLayout(option);
    addGap(top, 80);
    auto *times = new QVBoxLayout;
    times->setSpacing(5);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(caption(95, this));
    startRow->addWidget(m_pStart);
    auto *endRow = new QHBoxLayout;
    endRow->addWidget(caption(96, this));
    endRow->addWidget(m_pEnd);
    times->addLayout(startRow);
    times->addLayout(endRow);
    top->addLayout(times);
    addGap(top, 60);
    top->addWidget(m_pSearch);
    top->addStretch();
    auto *second = new QHBoxLayout;
    addGap(second, 30);
    second->addWidget(m_pTitle);
    addGap(second, 40);
    second->addWidget(caption(97, this));
    second->addWidget(m_pGroupLabel);
    addGap(second, 30);
    second->addWidget(caption(98, this));
    second->addWidget(m_pDeviceLabel);
    addGap(second, 30);
    second->addWidget(caption(99, this));
    second->addWidget(m_pChannelLabel);
    second->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(m_pPageBar);
    addGap(bottom, 10);
    outer->addLayout(top);
    outer->addLayout(second);
    // The only row with a stretch factor, so spare height goes to the thumbnails.
    outer->addWidget(m_pView, 1);
    outer->addLayout(bottom);

    // The view's paintEvent fills its background from this palette's Window brush, so the grey has
    // to be set on the view itself.
    QPalette palette = m_pView->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor(230, 230, 230));
    m_pView->setPalette(palette);
    m_pView->setAutoFillBackground(true);

    // The bar and the view drive each other. The circle ends in setCurPage, which returns without
    // a signal when the page is already the current one.
    connect(m_pPageBar, &PageButtonBox::pageIndexChanged, m_pView, &KVPictureView::setCurPage);
    connect(m_pView, &KVPictureView::pageCountChanged, m_pPageBar, &PageButtonBox::setPageCount);
    connect(m_pView, &KVPictureView::curPageChanged, m_pPageBar,
            &PageButtonBox::setCurrentPage);
    // Both handlers are virtual, so these connections reach the subclass's overrides although they
    // are made in the base constructor.
    connect(m_pView, &KVPictureView::mouseClicked, this, &FileSearchWidget::doMouseClicked);
    connect(m_pView, &KVPictureView::mouseDoubleClicked, this,
            &FileSearchWidget::openSelectedFile);
    connect(this, &FileSearchWidget::removePictrueRequest, m_pView,
            &KVPictureView::removePictures);
    connect(m_pSearch, &QPushButton::clicked, this, &FileSearchWidget::searchFiles);
    // Connected after the items were added: the first addItem changes the current index, which
    // would otherwise run doSearchOptionChanged during construction.
    connect(m_pOption, &QComboBox::currentIndexChanged, this,
            &FileSearchWidget::doSearchOptionChanged);
}

void FileSearchWidget::setTitle(const QString &title)
{
    m_pTitle->setText(title);
}

int FileSearchWidget::searchOption() const
{
    return m_pOption->currentIndex();
}

// A single click does nothing by default; a subclass overrides this if it has something to keep up
// to date.
void FileSearchWidget::doMouseClicked(const QString &)
{
}

void FileSearchWidget::doTreeItemClicked(const QModelIndex &index)
{
    // Kept as a persistent index, which follows its row when the tree changes and turns invalid
    // when the row is removed.
    m_lastClick = index;
    applyClick();
}

// Turns the remembered click into the search scope and the three labels. An index that is invalid
// or belongs to another model leaves both as they were.
void FileSearchWidget::applyClick()
{
    if (!m_lastClick.isValid())
        return;
    const auto *model = qobject_cast<const KVGroupsModel *>(m_lastClick.model());
    if (!model)
        return;
    const QModelIndex index = m_lastClick;
    KVModel_Base *node = KVGroupsModel::nodeFromIndex(index);
    switch (model->nodeKind(index)) {
    case 1:
        // A group sets m_group alone, and searchFiles then goes through its devices. The cast
        // guards against a node that is not of the kind reported; the scope then stays unchanged.
        if (auto *group = qobject_cast<KVGroup *>(node)) {
            m_group = group;
            m_groupDevice = nullptr;
            m_channel = nullptr;
            m_pGroupLabel->setText(group->Name);
            m_pDeviceLabel->setText(getText(109));
            m_pChannelLabel->setText(getText(110));
        }
        break;
    case 2:
        if (auto *device = qobject_cast<KVGroupDevice *>(node)) {
            // Has to be cleared, because searchFiles tests m_group first and would otherwise
            // search the whole group instead of this device.
            m_group = nullptr;
            m_groupDevice = device;
            m_channel = nullptr;
            m_pGroupLabel->setText(device->group() ? device->group()->Name : QString());
            m_pDeviceLabel->setText(device->Name);
            m_pChannelLabel->setText(getText(110));
        }
        break;
    case 3:
        // A channel sets its device as well, since the search by date takes the two together. A
        // channel without a device still shows its own name, with the other labels empty.
        if (auto *channel = qobject_cast<KVGroupChannel *>(node)) {
            KVGroupDevice *device = channel->groupDevice();
            m_group = nullptr;
            m_groupDevice = device;
            m_channel = channel;
            m_pGroupLabel->setText(device && device->group() ? device->group()->Name
                                                             : QString());
            m_pDeviceLabel->setText(device ? device->Name : QString());
            m_pChannelLabel->setText(channel->Name);
        }
        break;
    default:
        break;
    }
}

void FileSearchWidget::doSearchOptionChanged(int option)
{
    // Only the labels are reset here; the scope and the last click are kept, so switching back to
    // the tree option restores them through applyClick.
    if (option == UnknownSources) {
        for (QLabel *l : {m_pGroupLabel, m_pDeviceLabel, m_pChannelLabel})
            l->setText(getText(93));
    } else {
        applyClick();
    }
    // The files shown belong to the previous option. No new search starts until the button is
    // pressed.
    m_pView->clear();
    emit checkStatusRequest();
}

void FileSearchWidget::searchFiles()
{
    const QStringList folders = searchFolders();
    const QStringList filters = fileNameFilters();
    const QDateTime start = m_pStart->dateTime();
    const QDateTime end = m_pEnd->dateTime();
    QStringList found;
    // Tested before the scope, which may still hold an earlier tree choice that must not limit
    // this search.
    if (searchOption() == UnknownSources) {
        KVMediaFiles::listMediaFilesByTime(found, folders, start, end, filters);
    } else if (m_group) {
        // The results of all the group's devices collect in the one list, with no channel given.
        for (KVGroupDevice *device : m_group->groupDevices()) {
            KVMediaFiles::listMediaFilesByDate(found, device, nullptr, 0, folders, start, end,
                                               filters);
        }
    } else if (m_groupDevice) {
        // Serves both a device and a channel click: m_channel is null after a device click.
        KVMediaFiles::listMediaFilesByDate(found, m_groupDevice, m_channel, 0, folders, start,
                                           end, filters);
    } else {
        // Nothing chosen in the tree: the view keeps what it shows, and the operator learns
        // what a search needs.
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
            toasts->showText(getText(4773).arg(getText(91)));
        return;
    }
    // Cleared only once a search has really run, and needed because addFiles appends to what the
    // view already holds.
    m_pView->clear();
    m_pView->addFiles(found);
}

// Gives the target the source's extension, since a copy does not convert the file. For a source
// "a.jpg", the target "x" becomes "x.jpg", "x.png" becomes "x.jpg" and "x.jpg" stays. The
// comparison is case-sensitive, so "x.JPG" also becomes "x.jpg".
QString FileSearchWidget::matchSuffix(const QString &source, const QString &target)
{
    const QString suffix = QFileInfo(source).suffix();
    const QFileInfo t(target);
    if (t.suffix().isEmpty())
        return target + QLatin1Char('.') + suffix;
    if (t.suffix() != suffix)
        return target.left(target.lastIndexOf(QLatin1Char('.'))) + QLatin1Char('.') + suffix;
    return target;
}

// True means that the copy was handed to the progress dialog, not that it succeeded.
bool FileSearchWidget::copyFiles(const QStringList &files, const QString &target,
                                 bool replaceConfirmed)
{
    if (files.isEmpty())
        return false;
    if (files.size() == 1) {
        if (target == files.first())
            return false;
        // Must come before the overwrite decision, as it can change the name. If the operator
        // confirmed "x.png" and the source is a jpg, the copy goes to "x.jpg", which nobody
        // confirmed, so replace is false.
        const QString fixed = matchSuffix(files.first(), target);
        // Only the very name the operator confirmed may be overwritten.
        const bool replace = replaceConfirmed && fixed == target;
        ProgressDialog::copyWithProgress(files, fixed, replace);
        return true;
    }
    // With several files only a folder was chosen and no single name was confirmed, so nothing may
    // be overwritten.
    ProgressDialog::copyWithProgress(files, target, false);
    return true;
}

void FileSearchWidget::saveSelectedAs()
{
    const QStringList files = m_pView->selectedFiles();
    if (files.isEmpty())
        return;
    KvFileNameProvider::Request request;
    request.startFolder = QFileInfo(files.first()).absolutePath();
    if (files.size() == 1) {
        request.mode = KvFileNameProvider::Save;
        request.title = getText(100);
        request.nameFilters = fileNameFilters();
        QString chosen;
        // A false return ends the save silently, while an accepted but empty choice below is
        // answered with a message.
        if (!KvFileNameProvider::choose(request, &chosen))
            return;
        if (chosen.isEmpty()) {
            toast(101);
            return;
        }
        // The chooser asked before accepting an existing name.
        copyFiles(files, chosen, QFileInfo::exists(chosen));
        return;
    }
    request.mode = KvFileNameProvider::Folder;
    request.title = getText(102);
    QString folder;
    if (!KvFileNameProvider::choose(request, &folder))
        return;
    if (folder.isEmpty()) {
        toast(103);
        return;
    }
    copyFiles(files, folder, false);
}

QString FileSearchWidget::deleteQuestion(int files, int playing)
{
    // The warning depends on how many of the files are in the playback lists: 1 of 1 gives text
    // 106, 3 of 3 gives 104, 1 of 3 gives 105, and none gives no warning. The question itself,
    // text 107, follows in each case with the total number of files.
    QString text;
    if (playing > 0 && playing == files)
        text = getText(files == 1 ? 106 : 104);
    else if (playing > 0 && playing < files)
        text = getText(105);
    return text + getText(107).replace(QLatin1String("%1"), QString::number(files));
}

void FileSearchWidget::deleteSelected()
{
    const QStringList files = m_pView->selectedFiles();
    if (files.isEmpty())
        return;
    // Files, not list entries: a file open in two windows counts once.
    int playing = 0;
    // Without a playback store the count stays 0 and the question carries no playback warning.
    if (KVLocalPlaybackStore *store = KVLocalPlaybackStore::current()) {
        for (const QString &f : files) {
            if (store->countFilesInLists({f}) > 0)
                ++playing;
        }
    }
    auto *box = new Widget_ConfirmBox(deleteQuestion(int(files.size()), playing));
    Dialog_Base dialog(box, getText(108), this);
    dialog.raise();
    dialog.activateWindow();
    // Any other result, such as closing the dialog, leaves the files untouched.
    if (dialog.exec() != ResultConfirmed)
        return;
    // The subclass deletes and returns what is to leave the list; the signal passes those paths to
    // the view's removePictures.
    emit removePictrueRequest(removeFiles(files));
}
