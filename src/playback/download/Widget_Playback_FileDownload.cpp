/*
 * Runs the dialog that downloads one channel's recordings, either as whole files ticked in a table
 * or as the parts that lie inside a typed time span. Both ways work on the ruler row's record
 * list, whose downloadStatus (0 not downloaded, 1 queued, 2 running, 3 downloaded) and fetched
 * spans are shared with the ruler. For files, download() queues rows and a timer starts them one
 * at a time; for a span, startSpans() sends all pieces in one request. The adapter answers through
 * customEvent(), which leads to the finished or failed handlers. A non-null m_download means a
 * download is held and must be stopped.
 */
#include "Widget_Playback_FileDownload.h"

#include "PlaybackLog.h"
#include "DownloadSpans.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVMediaFiles.h"
#include "KVRemovalWatch.h"
#include "KVSessionWork.h"
#include "KVSdkEvent.h"
#include "KvCheckedItemDelegate.h"
#include "KvDateTimeEdit.h"
#include "LanguageTable.h"
#include "PlaybackNotices.h"
#include "QKVAdapter.h"
#include "RulerRecord.h"
#include "Widget_Playback_TimeCtrl.h"
#include "Widget_Playback_Video.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTableWidget>
#include <QTimer>

namespace {

using DownloadSpans::Piece;
using DownloadSpans::fileTypeFor;
using DownloadSpans::megabytes;
using DownloadSpans::missingPieces;
using DownloadSpans::overlaps;
using DownloadSpans::percentOf;
using DownloadSpans::pieceOf;
using DownloadSpans::timeText;
using DownloadSpans::toDateTime;
using DownloadSpans::toSdk;

constexpr int kFileKind = 257;
// The last of the five table columns. Its text may show a percentage or a reason, while its
// UserRole holds the status number.
constexpr int kStatusColumn = 4;
// The codes that customEvent() tells apart in KVSdkEvent::Download events.
constexpr int kProgressCode = 295;
constexpr int kFinishedCode = 290;
// The adapter gave up part way (a full disk, say) and removed what it was writing.
constexpr int kFailedCode = 291;
// A new text: the device refused to start the download.
constexpr int kStartRefusedText = 4100;
// A new text: the channel was removed while its download ran.
constexpr int kChannelRemovedText = 4300;
// New texts: a file download (row, channel, start, end) or a span download (channel, start,
// end) failed part way.
constexpr int kFileFailedText = 4781;
constexpr int kSpanFailedText = 4782;
// New texts: a recording that by-time downloads fetched in part, and the file Stop interrupted.
constexpr int kPartlyFetchedText = 4920;
constexpr int kStoppedText = 4921;
// The device's connection dropped under a download (channel, the device's words), and the
// word its row or counter shows.
constexpr int kConnectionLostText = 5070;
constexpr int kOfflineText = 1784;
// A download the device could not start because it is away (channel, the device's words),
// and those words: "<device> is not connected: ...".
constexpr int kStartedAwayText = 5427;
constexpr int kNotConnectedText = 439;

// Builds a button of fixed size owned by its parent; buildForm() places it afterwards.
QPushButton *button(QWidget *parent, const char *name, int textId, QSize size)
{
    auto *b = new QPushButton(getText(textId), parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(size);
    return b;
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
} // namespace

// The channel may be null: the dialog then opens, but nothing can be started. Its name is copied
// so that the notices can name the channel without going through m_channel, also while it is being
// removed.
Widget_Playback_FileDownload::Widget_Playback_FileDownload(KVGroupChannel *channel,
                                                           Widget_Playback_Video *parent)
    : Widget_DialogBase(parent)
    , m_channel(channel)
    , m_device(channel ? channel->m_device.data() : nullptr)
    , m_channelName(channel ? channel->Name : QString())
{
    buildForm();
    m_work = new KVSessionWork(this);
    auto *watch = new KVRemovalWatch(this);
    watch->watchChannel(channel);
    // The removal of the channel ends a running download and closes the dialog through
    // channelRemoved().
    connect(watch, &KVRemovalWatch::removing, this,
            &Widget_Playback_FileDownload::channelRemoved);
    // The parent supplies the day and the ruler row; without them records() returns null and the
    // table stays empty.
    if (parent) {
        m_date = parent->date();
        m_ruler = parent->getTimeCtrl();
        m_rulerRow = parent->index();
    }
    // Each span opens on the dialog's day at the present time of day, with the end equal to the
    // start. Such a span is empty, so GetFileNumAndSize() refuses it until the operator moves an
    // end.
    for (int i = 0; i < 4; ++i) {
        QDateTime start = m_starts[i]->dateTime();
        if (m_date.isValid())
            start.setDate(m_date);
        m_starts[i]->setDateTime(start);
        m_ends[i]->setDateTime(start);
    }
    fillTable();
    // Selecting a row also runs selectionChanged(), which fills in the free disk space.
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);

    // Paces the file downloads: on each tick timeOut() looks for the next queued row, so a new
    // file starts up to half a second after the last one ended.
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &Widget_Playback_FileDownload::timeOut);

    // Without a readable information block the device is taken to lack the by-time download.
    if (m_device && m_device->handle())
        m_infoRead = m_device->readDeviceInfo(m_device->handle(), &m_info) == 0;
    // The button to the by-time page shows only when the block was read and its byte 284 is not
    // zero.
    m_dateButton->setVisible(m_infoRead && m_info.byteAt(284) != 0);
}

Widget_Playback_FileDownload::~Widget_Playback_FileDownload()
{
    // A held download has this dialog as its receiver, so it is stopped before the object goes.
    if (m_download)
        stopdownload();
}

// The default case covers 3, downloaded; spanFinished() shows the same text in its counter.
QString Widget_Playback_FileDownload::statusText(int status)
{
    switch (status) {
    case 0:
        return getText(1132);
    case 1:
        return getText(1133);
    case 2:
        return getText(1134);
    default:
        return getText(1135);
    }
}

// Builds both pages of the stack, files at index 0 and time spans at index 1, and the controls
// they share. The signals are connected near the end, once the widgets they refer to exist.
void Widget_Playback_FileDownload::buildForm()
{
    setFixedSize(641, 600);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("loadfileframe"));
    frame->setGeometry(10, 10, 621, 470);
    m_stack = new QStackedWidget(frame);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    m_stack->setGeometry(0, 0, 621, 470);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    m_table = new QTableWidget(0, 5, page);
    m_table->setObjectName(QStringLiteral("filetable"));
    m_table->setGeometry(0, 0, 621, 470);
    m_table->setHorizontalHeaderLabels({getText(1129), getText(1119), getText(1120),
                                        getText(1130), getText(1131)});
    const int widths[] = {80, 140, 140, 110};
    for (int c = 0; c < 4; ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setFixedHeight(30);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(false);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setItemDelegateForColumn(0, new KvCheckedItemDelegate(m_table));
    // A child of the header, not a table item: it sits at a fixed place over the first column and
    // does not follow scrolling.
    m_allBox = new QCheckBox(m_table->horizontalHeader());
    m_allBox->setObjectName(QStringLiteral("allBox"));
    m_allBox->setGeometry(6, 7, 16, 16);
    m_stack->addWidget(page);

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("page_2"));
    for (int i = 0; i < 4; ++i) {
        // Row 0 has no suffix and row 1 gets "_2", so the boxes are named durationBox,
        // durationBox_2 and so on.
        const QString suffix = i == 0 ? QString() : QStringLiteral("_%1").arg(i + 1);
        // The rows stand 110 pixels apart, at 20, 130, 240 and 350.
        const int y = 20 + i * 110;
        m_boxes[i] = new QCheckBox(getText(1115 + i), page2);
        m_boxes[i]->setObjectName(QStringLiteral("durationBox") + suffix);
        m_boxes[i]->setGeometry(10, y, 200, 22);
        QLabel *startLabel =
            label(page2, QStringLiteral("label") + (i == 0 ? QString() : suffix), getText(1119));
        startLabel->setGeometry(30, y + 30, 60, 22);
        QLabel *endLabel = label(page2, QStringLiteral("label_2") + suffix, getText(1120));
        endLabel->setGeometry(300, y + 30, 60, 22);
        m_starts[i] = new KvDateTimeEdit(page2);
        m_starts[i]->setObjectName(QStringLiteral("m_pDateStart") + suffix);
        m_ends[i] = new KvDateTimeEdit(page2);
        m_ends[i]->setObjectName(QStringLiteral("m_pDateEnd") + suffix);
        m_starts[i]->setGeometry(90, y + 30, 180, 22);
        m_ends[i]->setGeometry(360, y + 30, 180, 22);
        for (KvDateTimeEdit *edit : {m_starts[i], m_ends[i]}) {
            edit->setDisplayFormat(QStringLiteral("yyyy-M-d H:mm:ss"));
            edit->setMinimumDate(QDate(2000, 1, 1));
            edit->setMaximumDate(QDate(2036, 12, 31));
            edit->setCalendarPopup(true);
            edit->setDateTime(QDateTime::currentDateTime());
            // Closed to input until the row's box is ticked; see durationstatus1() and its
            // siblings.
            edit->setEnabled(false);
        }
        m_bars[i] = new QProgressBar(page2);
        m_bars[i]->setObjectName(QStringLiteral("durationBar") + suffix);
        m_bars[i]->setRange(0, 100);
        m_bars[i]->setValue(0);
        m_bars[i]->setTextVisible(true);
        m_bars[i]->setGeometry(30, y + 62, 440, 20);
        m_numbers[i] = label(page2, QStringLiteral("label_downNo") + suffix,
                             QStringLiteral("0/0"));
        m_numbers[i]->setGeometry(480, y + 62, 100, 20);
        startLabel->setBuddy(m_starts[i]);
        endLabel->setBuddy(m_ends[i]);
        // The further rows stay hidden: only their own widgets, as the first row's end label
        // "label_2" ends like the second row's names.
        if (i > 0) {
            for (QWidget *w : std::initializer_list<QWidget *>{
                     m_boxes[i], startLabel, endLabel, m_starts[i], m_ends[i], m_bars[i],
                     m_numbers[i]})
                w->hide();
        }
    }
    m_stack->addWidget(page2);

    m_downloadButton = button(this, "downloadButton", 1123, {90, 25});
    m_stopButton = button(this, "stopButton", 1124, {90, 25});
    m_cancelButton = button(this, "cancelButton", 1496, {90, 25});
    m_filesButton = button(this, "downfilesButton", 1125, {121, 29});
    m_dateButton = button(this, "downdateButton", 1126, {121, 29});
    m_filesButton->move(10, 490);
    m_dateButton->move(140, 490);
    m_downloadButton->move(340, 560);
    m_stopButton->move(440, 560);
    m_cancelButton->move(540, 560);
    label(this, QStringLiteral("sfsize"), getText(1127))->setGeometry(10, 530, 120, 22);
    m_sizeValue = label(this, QStringLiteral("sfsizedisplay"), megabytes(0));
    m_sizeValue->setGeometry(130, 530, 100, 22);
    label(this, QStringLiteral("dspacesize"), getText(1128))->setGeometry(240, 530, 120, 22);
    m_spaceValue = label(this, QStringLiteral("dspacesizedisplay"), QString());
    m_spaceValue->setGeometry(360, 530, 120, 22);

    connect(m_filesButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::slot);
    connect(m_dateButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::slot_1);
    // itemChanged fires for ticks and for status texts alike. Code that changes many items at once
    // blocks the table's signals, so that changeTest() does not run for each.
    connect(m_table, &QTableWidget::itemChanged, this, &Widget_Playback_FileDownload::changeTest);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &Widget_Playback_FileDownload::selectionChanged);
    // Uses clicked, which a setCheckState() call does not emit, so changeTest() can set the box
    // without starting checkAllstate().
    connect(m_allBox, &QCheckBox::clicked, this, &Widget_Playback_FileDownload::checkAllstate);
    connect(m_downloadButton, &QPushButton::clicked, this,
            &Widget_Playback_FileDownload::download);
    connect(m_stopButton, &QPushButton::clicked, this,
            &Widget_Playback_FileDownload::stopdownload);
    connect(m_cancelButton, &QPushButton::clicked, this, &Widget_Playback_FileDownload::cancel);
    connect(m_boxes[0], &QCheckBox::clicked, this, &Widget_Playback_FileDownload::durationstatus1);
    connect(m_boxes[1], &QCheckBox::clicked, this, &Widget_Playback_FileDownload::durationstatus2);
    connect(m_boxes[2], &QCheckBox::clicked, this, &Widget_Playback_FileDownload::durationstatus3);
    connect(m_boxes[3], &QCheckBox::clicked, this, &Widget_Playback_FileDownload::durationstatus4);
    connect(m_ends[0], &KvDateTimeEdit::dateChangeEvent, this,
            &Widget_Playback_FileDownload::GetFileNumAndSize);
    // The size follows the span as it is typed or stepped, not only as the popup sets it.
    for (KvDateTimeEdit *edit : {m_starts[0], m_ends[0]})
        connect(edit, &QDateTimeEdit::dateTimeChanged, this,
                &Widget_Playback_FileDownload::showSpanSize);

    m_stack->setCurrentIndex(0);
    m_stopButton->setEnabled(false);
    m_downloadButton->setEnabled(true);
}

// Returns the ruler's own list, not a copy, so changes made through it are seen by the ruler.
// Callers ask for it afresh each time and check both null and their index, because a new search
// may have replaced the content meanwhile.
QList<RulerRecord> *Widget_Playback_FileDownload::records() const
{
    if (!m_ruler)
        return nullptr;
    return &m_ruler->recordList(m_rulerRow);
}

// Table row n stands for record n of the ruler's list. The other methods use one number for both,
// so the table must not be sorted or filtered.
void Widget_Playback_FileDownload::fillTable()
{
    const QList<RulerRecord> *list = records();
    if (!list)
        return;
    // changeTest() reads the tick of every row, and rows not yet filled have no item to read.
    const QSignalBlocker block(m_table);
    m_table->setRowCount(int(list->size()));
    for (int row = 0; row < list->size(); ++row) {
        const RulerRecord &r = list->at(row);
        auto *number = new QTableWidgetItem(QString::number(row + 1));
        number->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        number->setCheckState(r.downloadStatus == 1 ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, 0, number);
        auto *start = new QTableWidgetItem(timeText(r.segment.start));
        // timeOut() and startFile() parse the start time back from this role.
        start->setData(Qt::UserRole, timeText(r.segment.start));
        m_table->setItem(row, 1, start);
        m_table->setItem(row, 2, new QTableWidgetItem(timeText(r.segment.end)));
        m_table->setItem(row, 3, new QTableWidgetItem(megabytes(r.segment.size)));
        auto *status = new QTableWidgetItem(rowStatusText(row, r.downloadStatus));
        // The number is kept apart from the text, because the text may later read as a percentage,
        // stopped or offline while tableStatus() still needs the status.
        status->setData(Qt::UserRole, r.downloadStatus);
        m_table->setItem(row, kStatusColumn, status);
    }
}

void Widget_Playback_FileDownload::refreshTable()
{
    // Statuses changed through the ruler row (by-time runs) show in the table again.
    const QList<RulerRecord> *list = records();
    if (!list)
        return;
    // Both bounds count: the list may have grown or shrunk since fillTable() ran.
    for (int row = 0; row < m_table->rowCount() && row < list->size(); ++row) {
        const int status = list->at(row).downloadStatus;
        // The text is compared too, since a row can keep status 0 while its wording changes, for
        // example from not downloaded to partly fetched.
        if (tableStatus(row) != status
            || m_table->item(row, kStatusColumn)->text() != rowStatusText(row, status))
            setStatus(row, status, false);
        // A downloaded recording loses its tick, so it no longer counts toward the size of the
        // files to fetch.
        if (status == 3 && m_table->item(row, 0)->checkState() == Qt::Checked)
            m_table->item(row, 0)->setCheckState(Qt::Unchecked);
    }
}

// A row without a status item reads as 0, not downloaded.
int Widget_Playback_FileDownload::tableStatus(int row) const
{
    const QTableWidgetItem *item = m_table->item(row, kStatusColumn);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// With writeBack the status also goes into the ruler's record. refreshTable() passes false,
// because the value it shows came from there.
void Widget_Playback_FileDownload::setStatus(int row, int status, bool writeBack)
{
    if (QTableWidgetItem *item = m_table->item(row, kStatusColumn)) {
        item->setData(Qt::UserRole, status);
        item->setText(rowStatusText(row, status));
    }
    if (writeBack)
        setRulerStatus(row, status);
}

// Status 0 has two wordings: a recording of which some span was fetched by time reads as partly
// fetched. The row is checked against the list, which may be shorter than the table.
QString Widget_Playback_FileDownload::rowStatusText(int row, int status) const
{
    const QList<RulerRecord> *list = records();
    if (status == 0 && list && row >= 0 && row < list->size() && !list->at(row).fetched.isEmpty())
        return getText(kPartlyFetchedText);
    return statusText(status);
}

void Widget_Playback_FileDownload::markFetched(int index, const QDateTime &from,
                                               const QDateTime &to)
{
    QList<RulerRecord> *list = records();
    if (!list || index < 0 || index >= list->size())
        return;
    // The status follows from the merged spans. For a recording from 10:00 to 11:00, fetching
    // 10:00-10:30 leaves it at 0; fetching 10:30-11:00 later joins both spans and makes it 3.
    RulerRecord &r = (*list)[index];
    DownloadSpans::take(&r.fetched, from, to);
    r.downloadStatus = DownloadSpans::fetchedWhole(r) ? 3 : 0;
}

void Widget_Playback_FileDownload::setRulerStatus(int index, int status)
{
    QList<RulerRecord> *list = records();
    // A new day search may have replaced the row while the dialog was open.
    if (list && index >= 0 && index < list->size())
        (*list)[index].downloadStatus = status;
}

// ---------------------------------------------------------------- pages and selection

void Widget_Playback_FileDownload::slot()
{
    m_stack->setCurrentIndex(0);
    m_mode = 0;
    // The size label serves both pages, so coming back here recomputes it from the ticked files.
    changeTest(nullptr);
}

void Widget_Playback_FileDownload::slot_1()
{
    m_stack->setCurrentIndex(1);
    m_mode = 1;
    showSpanSize();
}

// Shows the estimated size while the span is edited. Unlike GetFileNumAndSize() it changes no
// status and gives no notice, so it can run on each keystroke.
void Widget_Playback_FileDownload::showSpanSize()
{
    // The time fields also change while the file page is shown, as in the constructor, and must
    // not overwrite that page's size.
    if (m_mode != 1)
        return;
    const QList<RulerRecord> *list = records();
    const quint64 bytes = list ? DownloadSpans::spanBytes(*list, m_starts[0]->dateTime(),
                                                          m_ends[0]->dateTime())
                               : 0;
    m_sizeValue->setText(megabytes(bytes));
}

void Widget_Playback_FileDownload::durationstatus1()
{
    m_starts[0]->setEnabled(m_boxes[0]->isChecked());
    m_ends[0]->setEnabled(m_boxes[0]->isChecked());
}

// This and the next two do the same for the rows that buildForm() hides.
void Widget_Playback_FileDownload::durationstatus2()
{
    m_starts[1]->setEnabled(m_boxes[1]->isChecked());
    m_ends[1]->setEnabled(m_boxes[1]->isChecked());
}

void Widget_Playback_FileDownload::durationstatus3()
{
    m_starts[2]->setEnabled(m_boxes[2]->isChecked());
    m_ends[2]->setEnabled(m_boxes[2]->isChecked());
}

void Widget_Playback_FileDownload::durationstatus4()
{
    m_starts[3]->setEnabled(m_boxes[3]->isChecked());
    m_ends[3]->setEnabled(m_boxes[3]->isChecked());
}

// Recomputes the header box and the size from all rows. The item passed is ignored, which is why
// slot() can call it with null.
void Widget_Playback_FileDownload::changeTest(QTableWidgetItem *)
{
    const QList<RulerRecord> *list = records();
    int checked = 0;
    quint64 bytes = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->item(row, 0)->checkState() != Qt::Checked)
            continue;
        ++checked;
        if (list && row < list->size())
            bytes += list->at(row).segment.size;
    }
    m_allBox->setTristate(true);
    // No tick is tested first, so an empty table gives an unticked box; the comparison after it
    // would read 0 of 0 as all. With 2 of 3 rows ticked the box is half checked.
    m_allBox->setCheckState(checked == 0 ? Qt::Unchecked
                            : checked < m_table->rowCount() ? Qt::PartiallyChecked
                                                            : Qt::Checked);
    m_sizeValue->setText(megabytes(bytes));
}

void Widget_Playback_FileDownload::checkAllstate()
{
    // changeTest() leaves the box with three states, in which a click on an empty box steps to
    // half checked. Back with two states, that half state reads as checked, so the click ticks all
    // rows.
    m_allBox->setTristate(false);
    const bool all = m_allBox->checkState() == Qt::Checked;
    const QList<RulerRecord> *list = records();
    quint64 bytes = 0;
    {
        // Otherwise changeTest() would run after each row and set the header box back to half
        // checked in the middle of the loop. The size is added up here instead.
        const QSignalBlocker block(m_table);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            m_table->item(row, 0)->setCheckState(all ? Qt::Checked : Qt::Unchecked);
            if (all && list && row < list->size())
                bytes += list->at(row).segment.size;
        }
    }
    m_table->viewport()->update();
    m_sizeValue->setText(megabytes(bytes));
}

// Shows the free space of the drive that the next recording would go to.
void Widget_Playback_FileDownload::selectionChanged()
{
    const QString target = KVMediaFiles::newRecordFileName(m_channel, kFileKind);
    QFileInfo folder(QFileInfo(target).absolutePath());
    // The target's folder may not exist yet, so the search climbs to the nearest one that does. If
    // only /rec exists of /rec/a/b, it ends at /rec; the root stops the climb.
    while (!target.isEmpty() && !folder.exists() && !folder.isRoot())
        folder = QFileInfo(folder.absolutePath());
    qint64 freeMb = 0;
    const QStorageInfo storage(folder.absoluteFilePath());
    // When there is no target or the drive does not answer, the label shows 0M.
    if (!target.isEmpty() && storage.isValid() && storage.isReady())
        freeMb = storage.bytesAvailable() / 1048576;
    else
        qCDebug(lcPlayback) << "ERROR: free space query failed for" << target;
    m_spaceValue->setText(QString::asprintf("%dM", int(freeMb)));
}

// ---------------------------------------------------------------- controls

void Widget_Playback_FileDownload::setRunning()
{
    // While this is set, download() starts no second run and timeOut() may start files; setIdle()
    // clears it.
    m_runActive = true;
    m_downloading = true;
    m_downloadButton->setEnabled(false);
    m_stopButton->setEnabled(true);
    for (QCheckBox *box : m_boxes)
        box->setEnabled(false);
}

// The counterpart of setRunning(). It touches neither the adapter nor the queue, so callers end or
// empty those themselves.
void Widget_Playback_FileDownload::setIdle()
{
    m_downloading = false;
    m_runActive = false;
    m_downloadButton->setEnabled(true);
    m_stopButton->setEnabled(false);
    for (QCheckBox *box : m_boxes)
        box->setEnabled(true);
}

// Ends a by-time attempt that cannot go on. GetFileNumAndSize() disables the files button as soon
// as it queues a recording, so that button has to come back here.
void Widget_Playback_FileDownload::refuseSpan()
{
    m_filesButton->setEnabled(true);
    setIdle();
}

QString Widget_Playback_FileDownload::targetFor(const QDateTime &start) const
{
    return KVMediaFiles::recordFileNameAt(start, m_channel, kFileKind);
}

// Deletes each file still named in m_targets. Whoever wants to keep a finished file must take its
// name out of the list first, as fileFinished() and keepFinishedPieces() do.
void Widget_Playback_FileDownload::removePartialFiles()
{
    // A partial file would pass for a complete recording in the local player.
    for (const QString &path : std::as_const(m_targets)) {
        if (!path.isEmpty())
            QFile::remove(path);
    }
    m_targets.clear();
}

// Stops on the session the download was started with, kept in m_session, rather than on the
// device's present handle. Callers set m_download to null themselves.
void Widget_Playback_FileDownload::stopAdapterDownload()
{
    m_work->finish();
    QKVAdapterStopDownloadRecord(m_session, m_download);
    m_session = nullptr;
}

// Called once the adapter has accepted a download: a lost connection reported by m_work then ends
// the run through connectionLost(). stopAdapterDownload() finishes this watch.
void Widget_Playback_FileDownload::watchSession()
{
    m_work->begin(m_device, [this](const QString &reason) { connectionLost(reason); });
}

void Widget_Playback_FileDownload::connectionLost(const QString &reason)
{
    endRunOffline(getText(kConnectionLostText).arg(m_channelName, reason));
}

// Asked after the adapter refused a start. True means the device is not logged in or has no
// handle; the run is then already ended and the operator told, so the caller adds no notice of its
// own.
bool Widget_Playback_FileDownload::refusedAsAway()
{
    if (m_device && m_device->status() == KVDevice::LoggedIn && m_device->handle())
        return false;
    // Every file of the run would be refused alike: the run ends with the device's reason.
    const QString device = m_device ? m_device->Name : QString();
    endRunOffline(
        getText(kStartedAwayText).arg(m_channelName, device + getText(kNotConnectedText)));
    return true;
}

void Widget_Playback_FileDownload::endRunOffline(const QString &told)
{
    // A device that went away never sends the download's end: the whole run ends here, as
    // Stop ends it (nothing queued, the unfinished file removed), and says why.
    const int row = m_currentRow;
    // Noted before the run is stopped, together with the row, to know where the offline word
    // belongs.
    const bool byFiles = m_mode == 0;
    // Must come before the texts below: it writes its own wording into the row, or "0/0" into the
    // counter, and would overwrite the offline word.
    stopdownload();
    // Changes the text alone. The row's status stays 0, so a ticked file is queued again by the
    // next Download.
    if (byFiles && row >= 0 && row < m_table->rowCount())
        m_table->item(row, kStatusColumn)->setText(getText(kOfflineText));
    else if (!byFiles)
        m_numbers[0]->setText(getText(kOfflineText));
    qCWarning(lcPlayback) << "download ended:" << told;
    PlaybackNotices::show(told);
}

// Ends the held download and deletes what is left in m_targets; does nothing when none is held.
// The run itself goes on, so timeOut() can take the next queued file.
void Widget_Playback_FileDownload::stopCurrent()
{
    if (!m_download)
        return;
    // The adapter is stopped before the files it writes are deleted.
    stopAdapterDownload();
    m_download = nullptr;
    m_pieceActive = false;
    removePartialFiles();
}

// ---------------------------------------------------------------- download

void Widget_Playback_FileDownload::download()
{
    if (m_mode == 1) {
        // Besides checking the span, this queues its recordings, which startSpans() relies on. A
        // refused span has already been explained to the operator.
        if (!GetFileNumAndSize(m_ends[0]->dateTime()))
            return;
        const QDateTime s = m_starts[0]->dateTime();
        const QDateTime e = m_ends[0]->dateTime();
        // The ruler row holds the recordings of one day, so both ends must lie on the dialog's
        // day.
        if (s.date() != m_date || e.date() != m_date) {
            PlaybackNotices::showTextId(1761);
            return;
        }
    }
    const QList<RulerRecord> *list = records();
    if (!list || list->isEmpty() || m_runActive)
        return;
    setRunning();
    if (m_mode == 1) {
        startSpans();
        return;
    }
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const bool checked = m_table->item(row, 0)->checkState() == Qt::Checked;
        int status = tableStatus(row);
        // A tick turns 0 into 1 and a missing tick turns 1 back into 0. A ticked recording that is
        // already downloaded keeps its 3 and is not queued again.
        if (checked && status == 0)
            status = 1;
        else if (!checked && status == 1)
            status = 0;
        if (checked && status == 1) {
            // Counts the queued files; pieceEnded() compares it with m_started to see when the
            // last one has ended.
            ++m_total;
            // Bars the way to the by-time page, so that m_mode keeps naming the kind of run until
            // the queue is done.
            m_dateButton->setEnabled(false);
        }
        setStatus(row, status);
    }
    // The first file starts on the first tick. If nothing was queued, that tick finds no row and
    // makes the dialog idle again.
    m_timer->start();
}

void Widget_Playback_FileDownload::timeOut()
{
    // One file at a time: nothing new starts while m_pieceActive is set.
    if (!m_runActive || m_pieceActive)
        return;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // Takes the first queued row from the top, so files are fetched in table order.
        if (tableStatus(row) != 1)
            continue;
        const QString text = m_table->item(row, 1)->data(Qt::UserRole).toString();
        qCDebug(lcPlayback) << "startTime = " << text;
        const QDateTime start =
            QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        ++m_started;
        m_currentRow = row;
        // A row whose time cannot be parsed goes back to 0; left at 1 it would be picked again on
        // every tick and hold up the rows below.
        if (start.isValid())
            startFile(row);
        else
            setStatus(row, 0);
        // At most one row is handled per tick, whether it started or not.
        return;
    }
    // No queued row is left, so the run is over.
    m_timer->stop();
    setIdle();
}

// Starts one recording as a whole file. On each way out that starts nothing the row returns to
// status 0, so the timer moves on to the next queued row.
void Widget_Playback_FileDownload::startFile(int row)
{
    const QList<RulerRecord> *list = records();
    // Shows the operator which file is running; a changed selection also refreshes the free space.
    m_table->selectRow(row);
    const QDateTime start = QDateTime::fromString(
        m_table->item(row, 1)->data(Qt::UserRole).toString(),
        QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString target = targetFor(start);
    if (!list || row >= list->size() || target.isEmpty() || !m_device || !m_channel) {
        setStatus(row, 0);
        return;
    }
    // The request takes pointers to this copy and to file below, so both have to live until the
    // adapter call returns.
    RecordSegmentInfo segment = list->at(row).segment;
    RecordDownloadFile file = {};
    KVMediaFiles::copyUtf8(file.path, target, int(sizeof file.path));
    file.fileType = fileTypeFor(target);
    RecordDownloadRequest request;
    // Cut to 16 bits before widening, so a negative number is not spread over all 32: -1 becomes
    // 65535.
    request.channel = quint32(quint16(m_channel->NO));
    request.segment = &segment;
    request.file = &file;
    request.receiver = this;
    request.user = this;
    m_session = m_device->handle();
    m_download = QKVAdapterStartDownloadRecord(m_session, &request);
    if (m_download) {
        // Remembered so that a stop or a failure can delete the unfinished file.
        m_targets = {target};
        setStatus(row, 2);
        // Holds timeOut() back until stopCurrent() clears it.
        m_pieceActive = true;
        watchSession();
    } else {
        setStatus(row, 0);
        m_pieceActive = false;
        // When the device is away the whole run has been ended with that reason. Otherwise only
        // this file is refused and the queue goes on.
        if (!refusedAsAway())
            PlaybackNotices::show(getText(kStartRefusedText));
    }
}

// The status goes to the ruler as well. The file's name has to leave m_targets before
// pieceEnded(), whose stopCurrent() would delete the finished file.
void Widget_Playback_FileDownload::fileFinished()
{
    const int row = m_currentRow;
    setStatus(row, 3);
    if (row >= 0 && row < m_table->rowCount())
        m_table->item(row, 0)->setCheckState(Qt::Unchecked);
    // The file is complete: it stays.
    m_targets.clear();
    pieceEnded();
}

// Unlike fileFinished() it leaves the name in m_targets, so pieceEnded() deletes the partial file.
// The run continues with the next queued row.
void Widget_Playback_FileDownload::fileFailed()
{
    const int row = m_currentRow;
    const bool shown = row >= 0 && row < m_table->rowCount();
    // The three texts go in with one arg() call, so a percent sign and digit in the channel name
    // is not taken for a place to fill.
    const QString told = getText(kFileFailedText)
                             .arg(row + 1)
                             .arg(m_channelName,
                                  shown ? m_table->item(row, 1)->text() : QString(),
                                  shown ? m_table->item(row, 2)->text() : QString());
    // Not downloaded, still ticked: the next Download tries it again.
    setStatus(row, 0);
    pieceEnded();
    qCWarning(lcPlayback) << "download failed:" << told;
    PlaybackNotices::show(told);
}

// Releases the adapter's download after each file, finished or failed. Once every queued file has
// been started and the last has ended, the by-time button opens again and the counters restart.
void Widget_Playback_FileDownload::pieceEnded()
{
    stopCurrent();
    if (m_started == m_total) {
        m_dateButton->setEnabled(true);
        m_started = 0;
        m_total = 0;
    }
}

// ---------------------------------------------------------------- by time

bool Widget_Playback_FileDownload::GetFileNumAndSize(const QDateTime &endTime)
{
    // Checks the first row's span and queues the recordings it touches: those with something left
    // to fetch get status 1, and m_firstRecord with m_overlapCount give the range that
    // startSpans() walks. It runs on the end field's dateChangeEvent as well as from download(),
    // so each call also withdraws what an earlier span queued. When it returns false, the operator
    // has been told and the dialog is idle.
    const QDateTime s = m_starts[0]->dateTime();
    const QDateTime e = endTime;
    QList<RulerRecord> *list = records();
    if (!(s < e)) {
        PlaybackNotices::showTextId(1136);
        refuseSpan();
        return false;
    }
    // Compared as text, which works because "yyyy-MM-dd hh:mm:ss" sorts in time order. The first
    // and last entries stand for the recorded range, so the list has to be in time order.
    if (!list || list->isEmpty() || timeText(s) >= timeText(list->last().segment.end)
        || timeText(e) <= timeText(list->first().segment.start)) {
        PlaybackNotices::showTextId(1137);
        refuseSpan();
        return false;
    }
    m_firstRecord = -1;
    m_overlapCount = 0;
    m_downloadedCount = 0;
    m_total = 0;
    quint64 bytes = 0;
    for (int i = 0; i < list->size(); ++i) {
        RulerRecord &r = (*list)[i];
        const QDateTime bt = toDateTime(r.segment.start);
        const QDateTime et = toDateTime(r.segment.end);
        if (!overlaps(bt, et, s, e)) {
            // Queued by an earlier span that no longer covers it.
            if (r.downloadStatus == 1)
                r.downloadStatus = 0;
            continue;
        }
        if (m_firstRecord < 0)
            m_firstRecord = i;
        // Counts downloaded recordings too, because the range from m_firstRecord must reach the
        // last one touched: records 3, 4 and 5 give first 3 and count 3 even if 4 is already
        // downloaded.
        ++m_overlapCount;
        // Only what no earlier download fetched: a recording downloaded whole, or the part of
        // one inside the span that earlier spans fetched, is not fetched again.
        const QVector<Piece> pieces = missingPieces(r, s, e);
        if (pieces.isEmpty()) {
            if (r.downloadStatus == 1)
                r.downloadStatus = 0;
            ++m_downloadedCount;
            continue;
        }
        r.downloadStatus = 1;
        // Counts pieces, not recordings. With 10:20-10:30 already fetched of a recording, a span
        // of 10:10-10:50 needs two: 10:10-10:20 and 10:30-10:50.
        m_total += int(pieces.size());
        // Keeps the file page closed while recordings are queued by time; refuseSpan(),
        // spanFinished() and stopdownload() open it again.
        m_filesButton->setEnabled(false);
        for (const Piece &p : pieces)
            bytes += p.bytes;
    }
    m_sizeValue->setText(megabytes(bytes));
    // Everything the span touches is downloaded already, which gets a different notice from a span
    // without recordings.
    if (m_total == 0 && m_downloadedCount > 0) {
        PlaybackNotices::showTextId(1138);
        refuseSpan();
        return false;
    }
    if (m_total == 0) {
        // Inside the recorded range but in a gap: nothing to fetch.
        PlaybackNotices::showTextId(1137);
        refuseSpan();
        return false;
    }
    m_numbers[0]->setText(QString::asprintf("0 / %d", m_total));
    // The total was needed for the counter text alone; startSpans() counts the pieces again as it
    // builds them.
    m_total = 0;
    return true;
}

void Widget_Playback_FileDownload::startSpans()
{
    QList<RulerRecord> *list = records();
    const QDateTime s = m_starts[0]->dateTime();
    const QDateTime e = m_ends[0]->dateTime();
    // m_spans, m_files, m_targets and m_pieceRecords are filled in step, one entry per piece, so
    // the same index means the same piece in all four.
    m_spans.clear();
    m_files.clear();
    m_pieceRecords.clear();
    m_targets.clear();
    m_total = 0;
    QVector<QDateTime> starts;
    for (int i = m_firstRecord; list && i >= 0 && i < m_firstRecord + m_overlapCount
                                && i < list->size(); ++i) {
        const RulerRecord &r = list->at(i);
        // The range may include recordings that need nothing; they were left unqueued.
        if (r.downloadStatus != 1)
            continue;
        // The same span gives the same pieces as in GetFileNumAndSize(), this time with their
        // times and sizes put to use.
        for (const Piece &p : missingPieces(r, s, e)) {
            RecordSegmentInfo span = r.segment;
            span.start = toSdk(p.start);
            span.end = toSdk(p.end);
            // The record's size field has 32 bits, so a larger estimate is capped rather than
            // wrapped round.
            span.size = quint32(qMin<quint64>(p.bytes, 0xFFFFFFFFu));
            qCDebug(lcPlayback) << "beginTime" << timeText(r.segment.start) << "endTime"
                                << timeText(r.segment.end) << "selStartTime" << timeText(s)
                                << (p.whole ? "whole" : "clipped");
            m_spans.append(span);
            starts.append(p.start);
            // A recording cut into two pieces appears twice here; spanFinished() uses the entry to
            // credit each piece to its recording.
            m_pieceRecords.append(i);
            m_currentRow = i;
            ++m_total;
        }
    }
    if (m_spans.isEmpty() || !m_device || !m_channel) {
        refuseSpan();
        return;
    }
    m_currentRow = m_pieceRecords.first();
    // Each piece gets a file of its own, named after the time the piece starts at, not the
    // recording.
    for (const QDateTime &start : std::as_const(starts)) {
        const QString target = targetFor(start);
        RecordDownloadFile file = {};
        KVMediaFiles::copyUtf8(file.path, target, int(sizeof file.path));
        file.fileType = fileTypeFor(target);
        m_files.append(file);
        m_targets.append(target);
    }
    RecordDownloadExRequest request;
    request.channel = quint32(quint16(m_channel->NO));
    // The request points into the two lists, so both must be complete by now; a later append could
    // move their data.
    request.spans = m_spans.constData();
    request.files = m_files.constData();
    request.count = quint32(m_spans.size());
    request.one = 1;
    request.receiver = this;
    request.user = this;
    m_spanIndex = 0;
    m_session = m_device->handle();
    m_download = QKVAdapterStartDownloadRecordEx(m_session, &request);
    if (m_download) {
        watchSession();
        return;
    }
    // The adapter took nothing, so no file name may stay behind for a later removePartialFiles().
    m_targets.clear();
    // When the device is away, the run has already been ended and its queue cleared; otherwise
    // that happens in spansAbandoned().
    if (!refusedAsAway())
        spansAbandoned(getText(kStartRefusedText));
}

// One failed piece ends the whole span, as all pieces share a single adapter download.
void Widget_Playback_FileDownload::spanFailed()
{
    const QString told = getText(kSpanFailedText)
                             .arg(m_channelName, timeText(m_starts[0]->dateTime()),
                                  timeText(m_ends[0]->dateTime()));
    // Has to come before stopCurrent(), which deletes every file still named in m_targets.
    keepFinishedPieces();
    stopCurrent();
    qCWarning(lcPlayback) << "download failed:" << told;
    spansAbandoned(told);
}

// Expects the adapter's download to be over. The statuses are reset in the ruler's list, and
// refreshTable() at the end carries them into the table.
void Widget_Playback_FileDownload::spansAbandoned(const QString &told)
{
    // Nothing runs any more: the queued records go back and the dialog becomes idle again.
    for (int i : std::as_const(m_pieceRecords))
        setRulerStatus(i, 0);
    // After the loop above, which still needs m_pieceRecords.
    clearSpanQueue();
    m_bars[0]->setValue(0);
    m_numbers[0]->setText(QStringLiteral("0/0"));
    PlaybackNotices::show(told);
    refuseSpan();
    refreshTable();
}

// Takes the finished files out of the list of those to delete. With four targets and piece 2 in
// progress, 0 and 1 leave the list while 2 and 3 stay in it.
void Widget_Playback_FileDownload::keepFinishedPieces()
{
    // The pieces before the one in progress are complete files; only the rest are dropped.
    if (m_spanIndex > 0 && m_spanIndex <= m_targets.size())
        m_targets = m_targets.mid(m_spanIndex);
}

void Widget_Playback_FileDownload::clearSpanQueue()
{
    m_pieceRecords.clear();
    m_total = 0;
    m_started = 0;
    m_firstRecord = -1;
    m_overlapCount = 0;
    m_downloadedCount = 0;
}

// Credits every piece to its recording, then releases the download and makes the dialog idle.
void Widget_Playback_FileDownload::spanFinished()
{
    m_bars[0]->setValue(100);
    // A recording is downloaded once what was fetched of it covers it whole; a part fetched
    // leaves it downloadable, and is remembered so that a later span fetches only the rest.
    for (int k = 0; k < m_pieceRecords.size() && k < m_spans.size(); ++k)
        markFetched(m_pieceRecords.at(k), toDateTime(m_spans.at(k).start),
                    toDateTime(m_spans.at(k).end));
    // Used instead of stopCurrent(), which would delete the files that m_targets still names.
    stopAdapterDownload();
    m_download = nullptr;
    m_targets.clear();
    // Only now, because the loop above reads m_pieceRecords.
    clearSpanQueue();
    m_numbers[0]->setText(getText(1135));
    m_filesButton->setEnabled(true);
    setIdle();
    // Brings the new statuses into the table, either downloaded or partly fetched, and removes the
    // ticks of those that are complete.
    refreshTable();
}

// ---------------------------------------------------------------- stop and events

void Widget_Playback_FileDownload::stopdownload()
{
    // Ends the run whatever its kind and leaves the dialog idle. The Stop button, Cancel, the
    // destructor, a removed channel and a lost connection all come through here, so it has to work
    // with no download held as well.
    m_runActive = false;
    m_timer->stop();
    // Nothing waits once stopped: the queued records and the one interrupted are not
    // downloaded. A ticked file stays ticked, so the next Download takes it again.
    const bool interrupted = m_download && m_channel && m_device;
    if (m_mode == 0) {
        m_dateButton->setEnabled(true);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            if (tableStatus(row) == 1 || tableStatus(row) == 2)
                setStatus(row, 0);
        }
        // Comes after the loop, which has just given the row its ordinary status text. Status 0
        // stays; only the wording says that the file was stopped.
        if (interrupted && m_currentRow >= 0 && m_currentRow < m_table->rowCount()) {
            m_table->item(m_currentRow, 0)->setCheckState(Qt::Checked);
            m_table->item(m_currentRow, kStatusColumn)->setText(getText(kStoppedText));
        }
        // Deletes the unfinished file; files completed earlier in the run are no longer in
        // m_targets.
        stopCurrent();
        m_total = 0;
        m_started = 0;
    } else {
        m_filesButton->setEnabled(true);
        // Goes through the whole list and not just the queued range, so no recording stays marked
        // as waiting or running.
        if (QList<RulerRecord> *list = records()) {
            for (RulerRecord &r : *list) {
                if (r.downloadStatus == 1 || r.downloadStatus == 2)
                    r.downloadStatus = 0;
            }
        }
        // Pieces completed before the stop stay on disk; stopCurrent() then deletes the rest.
        keepFinishedPieces();
        stopCurrent();
        m_bars[0]->setValue(0);
        m_numbers[0]->setText(QStringLiteral("0/0"));
        m_total = 0;
        m_started = 0;
        m_firstRecord = -1;
        m_downloadedCount = 0;
        m_pieceRecords.clear();
        // The loop above changed the ruler's records alone; this shows the result in the table.
        refreshTable();
    }
    setIdle();
}

void Widget_Playback_FileDownload::channelRemoved()
{
    // Read before stopdownload() clears both. A dialog that was not downloading closes without a
    // notice.
    const bool running = m_runActive || m_download;
    stopdownload();
    if (running)
        PlaybackNotices::show(getText(kChannelRemovedText).arg(m_channelName));
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Playback_FileDownload::cancel()
{
    // The download is stopped before the dialog reports that it is done, so no adapter event is
    // awaited by a closed dialog.
    if (m_download)
        stopdownload();
    emit doneRequest(ResultCancelled, nullptr);
}

// The adapter's answers arrive here, because the requests name this dialog as receiver. Events of
// other types are dropped.
void Widget_Playback_FileDownload::customEvent(QEvent *event)
{
    if (int(event->type()) != KVSdkEvent::Download)
        return;
    auto *e = static_cast<KVSdkEvent *>(event);
    if (e->code == kProgressCode) {
        // A progress event still under way when the download was stopped would otherwise overwrite
        // the stopped or offline text.
        if (!m_download)
            return;
        const int percent = percentOf(e->value);
        if (m_mode == 0) {
            // Replaces the text and leaves the status number at 2, so tableStatus() still sees a
            // running file.
            if (m_currentRow >= 0 && m_currentRow < m_table->rowCount())
                m_table->item(m_currentRow, kStatusColumn)
                    ->setText(QString::asprintf("%d%%", percent));
        } else {
            // Kept for keepFinishedPieces(), which treats the pieces before this index as
            // complete.
            m_spanIndex = e->index;
            m_bars[0]->setValue(percent);
            // The index counts from 0: the first of three pieces shows as "1 / 3".
            m_numbers[0]->setText(QString::asprintf("%d / %d", e->index + 1, m_total));
        }
    } else if (e->code == kFinishedCode || e->code == kFailedCode) {
        // An end that no held download waits for (one already stopped) is not ours.
        if (!m_download)
            return;
        const bool failed = e->code == kFailedCode;
        // m_mode still names the kind of run that ended, since the button to the other page is
        // disabled while files or pieces are queued.
        if (m_mode == 0)
            failed ? fileFailed() : fileFinished();
        else
            failed ? spanFailed() : spanFinished();
    }
}
