/*
 * Keeps one shared table of devices waiting for a firmware upgrade and tells the ticked ones to
 * begin. m_rows, keyed by device ID, holds the state, and the table mirrors it through each
 * entry's row number, so both have to change together. addDevice appends a row and may pop the
 * dialog up, OnClickBtnStart sends the command, updateDevice writes progress and removeRow closes
 * the gap a device leaves. m_rowLock guards the hash, while table signals are blocked wherever
 * code edits cells, because the cellChanged slot takes the same lock.
 */
#include "Widget_Ftp_Upgrade.h"

#include "VexaLog.h"
#include "Dialog_Base.h"
#include "FormKit.h"
#include "KVDevice.h"
#include "LanguageTable.h"
#include "QKVAdapter.h"
#include "PopupOnTop.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// QPointers, so both read null once their object is deleted and instance() can build a new pair.
QPointer<Widget_Ftp_Upgrade> s_list;
QPointer<Dialog_Base> s_host;
bool s_popupOnAdd = false;

using FormKit::centred;

} // namespace

Widget_Ftp_Upgrade::Widget_Ftp_Upgrade(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_Ftp_Upgrade"));
    m_pTable = new QTableWidget(0, 5, this);
    m_pTable->setObjectName(QStringLiteral("tableWidget"));
    m_pTable->setHorizontalHeaderLabels(
        {getText(525), getText(448), getText(449), getText(450), getText(447)});
    m_pTable->horizontalHeader()->setFixedHeight(30);
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setFocusPolicy(Qt::NoFocus);
    m_pTable->setShowGrid(false);
    m_pTable->setAlternatingRowColors(false);
    m_pTable->setColumnWidth(0, 80);
    m_pTable->setColumnWidth(3, 80);
    // The device's name takes what the others leave: names found on the network are their
    // address and port ("192.168.77.16:7070").
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_pTable->horizontalHeader()->setSectionResizeMode(StatusColumn,
                                                       QHeaderView::ResizeToContents);
    m_pTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_pBtnStart = new QPushButton(getText(116), this);
    m_pBtnStart->setObjectName(QStringLiteral("pushButton"));
    m_pBtnStart->setMinimumWidth(80);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 10, 0);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_pBtnStart);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pTable);
    layout->addLayout(buttons);
    setFixedSize(500, 350);

    connect(m_pBtnStart, &QPushButton::clicked, this, &Widget_Ftp_Upgrade::OnClickBtnStart);
    // A tick reaches m_rows through this signal alone; there is no other link from the check boxes
    // to the stored state.
    connect(m_pTable, &QTableWidget::cellChanged, this,
            &Widget_Ftp_Upgrade::OnFtpItemCheckeChanged);
}

Widget_Ftp_Upgrade *Widget_Ftp_Upgrade::instance()
{
    // Creation is not locked, and widgets belong to the GUI thread, so the first call has to come
    // from there.
    if (s_list)
        return s_list;
    s_list = new Widget_Ftp_Upgrade;
    s_host = new Dialog_Base(s_list, getText(1762), nullptr);
    s_host->raise();
    connect(s_host, &Dialog_Base::sendCloseReq, s_list, &Widget_Ftp_Upgrade::CloseRsp);
    // Every way the dialog finishes ends in hostClosed, which lets a waiting Start run. The list
    // is the connection's context, so nothing is called after it is gone.
    connect(s_host, &QDialog::finished, s_list, [] {
        if (s_list)
            s_list->hostClosed();
    });
    return s_list;
}

bool Widget_Ftp_Upgrade::exists()
{
    return !s_host.isNull();
}

Dialog_Base *Widget_Ftp_Upgrade::hostDialog()
{
    return s_host;
}

void Widget_Ftp_Upgrade::destroy()
{
    delete s_host;
    s_list = nullptr;
    // The flag outlives the widgets, so it is reset here; otherwise the next list would start out
    // popping up.
    s_popupOnAdd = false;
}

bool Widget_Ftp_Upgrade::popupOnAdd()
{
    return s_popupOnAdd;
}

void Widget_Ftp_Upgrade::setPopupOnAdd(bool on)
{
    s_popupOnAdd = on;
    // Needs a hidden dialog and a list that has held a row at some time; m_hasHeldRow stays set
    // after the last row leaves.
    if (on && s_host && s_list && s_host->isHidden() && s_list->m_hasHeldRow) {
        // Up by itself, like a row's arrival: on top, leaving the keyboard where it is.
        s_list->m_popupOpen = true;
        if (!s_list->m_popupPending)
            s_list->popUp();
    }
}

void Widget_Ftp_Upgrade::CloseRsp()
{
    // Closing only hides the list; rows and their state stay.
}

void Widget_Ftp_Upgrade::hostClosed()
{
    m_popupOpen = false;
    if (m_startOnClose) {
        // Cleared before the call so that one deferred Start runs once. m_popupOpen is already
        // false, so startUpgrade does not defer itself again.
        m_startOnClose = false;
        startUpgrade();
    }
}

int Widget_Ftp_Upgrade::rowOf(qint64 deviceId) const
{
    QMutexLocker lock(&m_rowLock);
    const auto it = m_rows.constFind(deviceId);
    return it == m_rows.constEnd() ? -1 : it->row;
}

bool Widget_Ftp_Upgrade::isStarted(qint64 deviceId) const
{
    QMutexLocker lock(&m_rowLock);
    // An unlisted device yields a default entry, so the answer is false; isChecked works the same
    // way.
    return m_rows.value(deviceId).started;
}

bool Widget_Ftp_Upgrade::isChecked(qint64 deviceId) const
{
    QMutexLocker lock(&m_rowLock);
    return m_rows.value(deviceId).checked;
}

int Widget_Ftp_Upgrade::rowCount() const
{
    QMutexLocker lock(&m_rowLock);
    return int(m_rows.size());
}

void Widget_Ftp_Upgrade::addDevice(KVDevice *device)
{
    if (!device)
        return;
    // The ID is copied because the destroyed handler below runs when the device's own members can
    // no longer be read.
    const qint64 id = device->ID;
    {
        QMutexLocker lock(&m_rowLock);
        // A device announcing itself again keeps its row, tick and started state.
        if (m_rows.contains(id))
            return;
    }
    {
        // Setting items emits cellChanged, whose slot locks m_rowLock. That mutex is not
        // recursive, so without the blocker this thread would wait for itself.
        const QSignalBlocker blocker(m_pTable);
        QMutexLocker lock(&m_rowLock);
        FtpUpgradeRow entry;
        entry.device = device;
        // Taken before the insert, so it is the next free row: with two devices listed the new one
        // gets row 2 and shows number 3.
        entry.row = int(m_rows.size());
        m_rows.insert(id, entry);
        const int row = entry.row;
        m_pTable->setRowCount(row + 1);
        auto *check = new QTableWidgetItem(QString::number(row + 1));
        check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        check->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_pTable->setItem(row, 0, check);
        QTableWidgetItem *name = centred(device->Name);
        name->setToolTip(device->Name);
        m_pTable->setItem(row, 1, name);
        m_pTable->setItem(row, 2, centred(device->Address));
        m_pTable->setItem(row, 3, centred(QString::number(device->Port)));
        m_pTable->setItem(row, StatusColumn, centred(getText(1479)));
    }
    m_hasHeldRow = true;
    // A device that goes away takes its row with it; the list never keeps a dangling pointer.
    connect(device, &QObject::destroyed, this, [this, id] { removeRow(id); });
    // Rows arriving while the dialog is already up just appear in it; m_popupPending means a retry
    // timer is running and will show this row too.
    if (s_popupOnAdd && s_host && s_host->isHidden()) {
        m_popupOpen = true;
        if (!m_popupPending)
            popUp();
    }
}

void Widget_Ftp_Upgrade::popUp()
{
    m_popupPending = false;
    // Things may have changed while a retry was waiting, so the conditions are tested again on
    // each pass.
    if (!s_host || !s_host->isHidden() || !m_popupOpen)
        return;
    // A modal dialog on screen (the set-up wizard adds devices from one) would leave the list
    // visible but deaf to the mouse: it comes up once that dialog has closed.
    if (QApplication::activeModalWidget()) {
        // Marks the running retry, so that further adds do not start timers of their own; the test
        // repeats every 300 ms.
        m_popupPending = true;
        QTimer::singleShot(ModalRetryMs, this, &Widget_Ftp_Upgrade::popUp);
        return;
    }
    // Shown without a modal loop: this runs inside a device session's event handler.
    PopupOnTop::show(s_host, nullptr, PopupOnTop::Focus::Leave);
}

void Widget_Ftp_Upgrade::OnFtpItemCheckeChanged(int row, int column)
{
    // Column 0 carries the check box; changes in the other columns mean nothing here.
    if (column != 0)
        return;
    QTableWidgetItem *item = m_pTable->item(row, 0);
    if (!item)
        return;
    const bool ticked = item->checkState() == Qt::Checked;
    bool restore = false;
    {
        QMutexLocker lock(&m_rowLock);
        // The hash is keyed by device, so the entry for a table row is found by search; row
        // numbers are unique, hence the break.
        for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
            if (it->row != row)
                continue;
            if (it->started)
                restore = true;
            else
                it->checked = ticked;
            break;
        }
    }
    // A device already told to begin cannot be unticked. The tick is put back after the lock is
    // released, with signals blocked so that this slot is not entered again.
    if (restore && !ticked) {
        const QSignalBlocker blocker(m_pTable);
        item->setCheckState(Qt::Checked);
    }
}

void Widget_Ftp_Upgrade::OnClickBtnStart()
{
    // The chosen devices are copied out so that no lock is held while commands are sent. The
    // QPointer copies read null if a device is deleted meanwhile.
    QList<QPair<qint64, QPointer<KVDevice>>> chosen;
    {
        QMutexLocker lock(&m_rowLock);
        for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
            if (it->checked && !it->started)
                chosen.append({it.key(), it->device});
        }
    }
    for (const auto &entry : std::as_const(chosen)) {
        KVDevice *device = entry.second;
        const bool online = device && device->status() == KVDevice::LoggedIn && device->handle();
        if (online)
            QKVAdapterSimpleCmd(device->handle(), 0, 320, nullptr, 0);
        int row = -1;
        {
            // Looked up again by ID, since the row may have moved or gone since the copy was
            // taken; a device no longer listed is skipped.
            QMutexLocker lock(&m_rowLock);
            auto it = m_rows.find(entry.first);
            if (it == m_rows.end())
                continue;
            // Only a device that was told to begin counts as started; another Start retries.
            it->started = online;
            row = it->row;
        }
        if (!online)
            setStatusText(row, getText(650));
    }
    // startUpgrade disables the button before coming here, and this gives it back whatever
    // happened to the devices.
    m_pBtnStart->setEnabled(true);
}

void Widget_Ftp_Upgrade::startUpgrade()
{
    if (m_popupOpen && s_host && s_host->isVisible()) {
        // Remembered as a flag, so several calls while the pop-up is open lead to one Start when
        // it closes.
        m_startOnClose = true;
        return;
    }
    m_pBtnStart->setEnabled(false);
    OnClickBtnStart();
}

void Widget_Ftp_Upgrade::setStatusText(int row, const QString &text)
{
    QTableWidgetItem *item = m_pTable->item(row, StatusColumn);
    if (!item)
        return;
    // Keeps a text written by code from running the cellChanged slot.
    const QSignalBlocker blocker(m_pTable);
    item->setText(text);
}

void Widget_Ftp_Upgrade::removeRow(qint64 deviceId)
{
    bool empty = false;
    {
        QMutexLocker lock(&m_rowLock);
        auto it = m_rows.find(deviceId);
        if (it == m_rows.end())
            return;
        const int row = it->row;
        m_rows.erase(it);
        // Rows below the removed one move up with the table: after row 1 of 0, 1, 2 goes, the
        // entry holding 2 must hold 1, or later status texts would land on the wrong device.
        for (FtpUpgradeRow &other : m_rows) {
            if (other.row > row)
                --other.row;
        }
        const QSignalBlocker blocker(m_pTable);
        m_pTable->removeRow(row);
        m_pTable->setRowCount(int(m_rows.size()));
        empty = m_rows.isEmpty();
    }
    // With no rows left a waiting Start has nothing to act on, so both flags are dropped before
    // the dialog hides.
    if (empty && s_host && s_host->isVisible()) {
        m_popupOpen = false;
        m_startOnClose = false;
        s_host->hide();
        qCDebug(lcConfig) << "s_widget_ftp_upgrade is hide";
    }
}

void Widget_Ftp_Upgrade::updateDevice(KVDevice *device, int kind, int percent, bool remove)
{
    if (!device)
        return;
    if (remove) {
        removeRow(device->ID);
        return;
    }
    // Progress for a device that is not listed is ignored and does not add it.
    const int row = rowOf(device->ID);
    if (row < 0)
        return;
    // Kind 1 is progress, so 45 shows as "45%". Kinds 0 and 2 share one text, and any other kind
    // gets the text also used for a device that could not be told to begin.
    if (kind == 1)
        setStatusText(row, QStringLiteral("%1%").arg(quint8(percent)));
    else if (kind == 0 || kind == 2)
        setStatusText(row, getText(649));
    else
        setStatusText(row, getText(650));
}
