/*
 * Runs the log page: it builds the filter fields, turns the chosen filters into a search of the
 * model behind the table, writes the rows found to a backup file and shows the rows of such a
 * file. A click on search does not query at once; it first logs the search itself, and the log
 * writer's queued signal then starts searchLogs(). Search and import fill the same model and so
 * replace each other's rows, and the source note has to be shown or hidden along with them. The
 * user's rights switch the fields on and off. Beside this, the page shows when log retention holds
 * the clock and lets the operator confirm it, which also runs the purge.
 */
#include "Widget_Log.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "FileReadProgress.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVLogBackup.h"
#include "KVLogBackupReader.h"
#include "KVLogBackupRows.h"
#include "KVLogEntries.h"
#include "KVLogKinds.h"
#include "KVLogStruct.h"
#include "KVLogTimer.h"
#include "KVLogWriter.h"
#include "KVLogsModel.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "KvDateTimeEdit.h"
#include "KvFileNameProvider.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "QLineDelegate.h"
#include "ResultType.h"
#include "Widget_ConfirmBox.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Ids for getText(). Texts that take values are completed with arg() where they are used, so the
// number of placeholders in a text has to match its call.
constexpr int TextReadingBackup = 4841;
constexpr int TextConfirmClock = 4817;
constexpr int TextClockNotConfirmed = 4818;
constexpr int TextClockNotKept = 4819;
constexpr int TextConfirmTitle = 1630;
// A new text: the rows shown come from a backup file (its path), not from the log.
constexpr int TextRowsFromBackup = 4944;

// The first item whose name matches exactly, or null.
template <typename List>
typename List::value_type findByName(const List &list, const QString &name)
{
    // The combo boxes hold only names, so this is the way back from a choice to its object. The
    // comparison is case-sensitive, and of two items with the same name the first one wins.
    for (auto *item : list) {
        if (item->Name == name)
            return item;
    }
    return nullptr;
}

} // namespace

Widget_Log::Widget_Log(QWidget *parent) : QFrame(parent)
{
    // The default way to ask is a modal box over this page. It is held as a function so that
    // setClockQuestion() can replace it and confirmClockAt() can run without a dialog.
    m_askClock = [this](const QString &question) {
        Dialog_Base dialog(new Widget_ConfirmBox(question), getText(TextConfirmTitle), this);
        return dialog.exec() == ResultConfirmed;
    };
    // The order matters: fillCombos() fills widgets that setupForm() creates, and it also creates
    // m_pModel, which the table needs just below.
    setupForm();
    fillCombos();

    m_tableView->setModel(m_pModel);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_tableView->verticalHeader()->setDefaultSectionSize(28);
    m_tableView->verticalHeader()->hide();
    m_tableView->setItemDelegate(new QLineDelegate(m_tableView));
    m_tableView->setShowGrid(false);
    // Six widths for seven columns: columns 0 to 5 are set here, and column 6 takes what is left
    // because the last section stretches.
    const int widths[] = {50, 180, 200, 135, 135, 135};
    for (int c = 0; c < 6; ++c)
        m_tableView->setColumnWidth(c, widths[c]);
    m_pBtnSerch->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnBackup->setObjectName(QStringLiteral("pushbutton"));
    setAutoFillBackground(true);

    // The activated signal comes only from a choice by the user, not from clear() or
    // setCurrentIndex(). The slots can therefore reset each other's combo boxes without setting
    // off a chain of calls.
    connect(m_pCbLogType, &QComboBox::activated, this,
            &Widget_Log::logTypeCurrentIndexChangedRes);
    connect(m_pCbMinorType, &QComboBox::activated, this,
            &Widget_Log::logSubTypeCurrentIndexChangedRes);
    connect(m_pCbGroup, &QComboBox::activated, this, &Widget_Log::groupCurrentIndexChangedRes);
    connect(m_pCbGroupDevice, &QComboBox::activated, this,
            &Widget_Log::groupDeviceCurrentIndexChangedRes);
    connect(m_pBtnSerch, &QPushButton::clicked, this, &Widget_Log::searchBtnOnClicked);
    connect(m_pBtnBackup, &QPushButton::clicked, this, &Widget_Log::backupBtnOnClicked);
    connect(m_pBtnImport, &QPushButton::clicked, this, &Widget_Log::importBtnOnClicked);
    connect(m_pBtnClockRight, &QPushButton::clicked, this, &Widget_Log::clockRightClicked);
    // A midnight purge or a settings save may hold retention, or end a hold, while it shows.
    if (KVLogTimer *logTimer = Model_ServiceLocator::getLogTimer())
        connect(logTimer, &KVLogTimer::purged, this, &Widget_Log::showClockState);
    // Rows and rights belong to the current user, so a change of user while the page is open has
    // to reach it.
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this, &Widget_Log::curuserChangeRes);
    // The writer emits from its own thread; the search runs here once the rows are in.
    connect(KVLogWriter::instance(), &KVLogWriter::wrLogComplete, this, &Widget_Log::searchLogs,
            Qt::QueuedConnection);
    // A database that refuses the search's own row still gets the search (it says why).
    connect(KVLogWriter::instance(), &KVLogWriter::wrLogKept, this, &Widget_Log::searchLogs,
            Qt::QueuedConnection);
    // This also gives the clock note and its button their first state, since setTexts() ends with
    // showClockState().
    setTexts();
}

// Creates and arranges the widgets without giving them any text; setTexts() does that later. The
// widgets have this page as parent, so Qt deletes them with it.
void Widget_Log::setupForm()
{
    setObjectName(QStringLiteral("Widget_Log"));
    resize(906, 480);
    auto makeCombo = [this](const char *name) {
        auto *c = new KvComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setMaximumWidth(180);
        c->setMinimumHeight(20);
        c->setMaximumHeight(25);
        return c;
    };
    auto makeDate = [this](const char *name) {
        auto *d = new KvDateTimeEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // No cap of 180 pixels: under the style sheet's padding it cut the seconds off.
        d->setMinimumHeight(20);
        d->setMaximumHeight(25);
        return d;
    };
    m_pCbUserName = makeCombo("m_pCbUserName");
    m_pCbLogType = makeCombo("m_pCbLogType");
    m_pCbMinorType = makeCombo("m_pCbMinorType");
    m_pCbGroup = makeCombo("m_pCbGroup");
    m_pCbGroupDevice = makeCombo("m_pCbGroupDevice");
    m_pCbGroupChannel = makeCombo("m_pCbGroupChannel");
    m_pDateStart = makeDate("m_pDateStart");
    m_pDateEnd = makeDate("m_pDateEnd");
    m_pBtnSerch = new QPushButton(this);
    m_pBtnSerch->setMaximumWidth(100);
    m_pBtnBackup = new QPushButton(this);
    m_pBtnBackup->setMaximumWidth(100);
    m_pBtnImport = new QPushButton(this);
    m_pBtnImport->setObjectName(QStringLiteral("m_pBtnImport"));
    m_pBtnImport->setMaximumWidth(120);
    m_tableView = new KvTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));

    auto *grid = new QGridLayout;
    // The column counts label and field pairs, not grid columns. Each pair takes two: column 3
    // puts its label in grid column 6 and its field in grid column 7.
    struct Cell { QWidget *field; const char *label; int row; int column; };
    const Cell cells[] = {
        {m_pCbUserName, "label_8", 0, 0},  {m_pCbLogType, "label", 0, 1},
        {m_pCbMinorType, "label_2", 0, 2}, {m_pDateStart, "label_6", 0, 3},
        {m_pCbGroup, "label_3", 1, 0},     {m_pCbGroupDevice, "label_4", 1, 1},
        {m_pCbGroupChannel, "label_5", 1, 2}, {m_pDateEnd, "label_7", 1, 3},
    };
    for (const Cell &cell : cells) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(cell.label));
        // The labels are kept in the order of the cells above, and setTexts() finds the text of
        // each by its position in this list.
        m_labels << label;
        grid->addWidget(label, cell.row, cell.column * 2);
        grid->addWidget(cell.field, cell.row, cell.column * 2 + 1);
    }
    // Grid column 8 lies to the right of the last field and stays empty. It takes the spare width,
    // so the fields stay together on the left when the page grows.
    grid->setColumnStretch(8, 1);
    grid->setHorizontalSpacing(4);
    // The buttons on a row of their own under the fields: beside them the page needed 1005
    // pixels and scrolled sideways in an 800-pixel window.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pBtnSerch);
    buttons->addWidget(m_pBtnBackup);
    buttons->addWidget(m_pBtnImport);
    buttons->addStretch();
    // Shown while log retention holds the clock for suspect: the operator confirms it here.
    m_pClockNote = new QLabel(this);
    m_pClockNote->setObjectName(QStringLiteral("m_pClockNote"));
    m_pClockNote->setWordWrap(true);
    m_pBtnClockRight = new QPushButton(this);
    m_pBtnClockRight->setObjectName(QStringLiteral("m_pBtnClockRight"));
    auto *clock = new QHBoxLayout;
    // The note takes the spare width and can wrap there, while the button keeps its own size.
    clock->addWidget(m_pClockNote, 1);
    clock->addWidget(m_pBtnClockRight);
    m_pSourceNote = new QLabel(this);
    m_pSourceNote->setObjectName(QStringLiteral("m_pSourceNote"));
    m_pSourceNote->setWordWrap(true);
    m_pSourceNote->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addLayout(clock);
    layout->addWidget(m_pSourceNote);
    layout->addWidget(m_tableView, 1);
}

void Widget_Log::setTexts()
{
    // One text id for each cell of setupForm(), in the same order. The start time is the fourth
    // cell, so 1016 stands before 1013. A cell added there needs its id at the same place here, or
    // the loop reads beyond the array.
    const int labelTexts[] = {1010, 1011, 1012, 1016, 1013, 1014, 1015, 1017};
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels.at(i)->setText(getText(labelTexts[i]));
    m_pBtnSerch->setText(getText(1018));
    m_pBtnBackup->setText(getText(1019));
    m_pBtnImport->setText(getText(1020));
    m_pBtnClockRight->setText(getText(4822));
    showClockState();
}

// The first entry in the user, group, device and channel boxes stands for no restriction:
// searchLogs() looks only at whether the index is 0. Anything put in front of that entry would
// break the search.
void Widget_Log::fillCombos()
{
    m_pModel = new KVLogsModel(this);
    m_pCbLogType->addItems({getText(1021), getText(1022), getText(1023)});
    m_pCbLogType->setCurrentIndex(0);
    // The kinds listed have to belong to the log selected just above, which is index 0.
    m_pCbMinorType->addItems(logKindTexts(0));
    m_pCbUserName->addItem(getText(1024));
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        m_pCbUserName->addItems(users->userNames());
    m_pCbGroup->addItem(getText(1025));
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        for (const KVGroup *g : groups->groups())
            m_pCbGroup->addItem(g->Name);
    }
    m_pCbGroupDevice->addItem(getText(1026));
    m_pCbGroupChannel->addItem(getText(1027));
    // There is nothing to choose in these two until a group, and then a device, has been picked.
    m_pCbGroupDevice->setEnabled(false);
    m_pCbGroupChannel->setEnabled(false);

    const QDate today = QDate::currentDate();
    // The search starts out covering the whole current day, from 00:00:00 to 23:59:59.
    m_pDateStart->setDateTime(QDateTime(today, QTime(0, 0, 0)));
    m_pDateEnd->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    m_pBtnBackup->setEnabled(false);
    applyRights();
}

// A missing rights object counts as no right to view. The device, channel and backup controls go
// off in either case: even a permitted user gets them back only by choosing filters or by a search
// that finds rows.
void Widget_Log::applyRights()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    const bool canView = right && right->canViewLog();
    // The casts give the list a single element type, which the braces need because the widgets are
    // of different classes.
    for (QWidget *w : {static_cast<QWidget *>(m_pCbLogType), static_cast<QWidget *>(m_pCbMinorType),
                       static_cast<QWidget *>(m_pCbUserName), static_cast<QWidget *>(m_pCbGroup),
                       static_cast<QWidget *>(m_pDateStart), static_cast<QWidget *>(m_pDateEnd),
                       static_cast<QWidget *>(m_pBtnSerch), static_cast<QWidget *>(m_pBtnImport)})
        w->setEnabled(canView);
    m_pCbGroupDevice->setEnabled(false);
    m_pCbGroupChannel->setEnabled(false);
    m_pBtnBackup->setEnabled(false);
}

void Widget_Log::curuserChangeRes()
{
    // The rows were found for the previous user: the new one searches again, if permitted.
    m_pModel->setLogs({});
    applyRights();
}

// Bit 0 of the mask stands for the group, bit 1 for the device and bit 2 for the channel. With a
// mask of 3, group and device can be used while the channel is reset and switched off. The reset
// to index 0 matters as much as the disabling, because searchLogs() reads the index of a disabled
// box too.
void Widget_Log::applyFilterMask()
{
    const uint8_t mask = logKindFilterMask(m_pCbLogType->currentIndex(),
                                           m_pCbMinorType->currentIndex());
    KvComboBox *combos[] = {m_pCbGroup, m_pCbGroupDevice, m_pCbGroupChannel};
    for (int bit = 0; bit < 3; ++bit) {
        if (mask & (1u << bit)) {
            combos[bit]->setEnabled(true);
        } else {
            combos[bit]->setCurrentIndex(0);
            combos[bit]->setEnabled(false);
        }
    }
}

// Another log has other kinds of entry, so the kind list is rebuilt and the place filters go back
// to no restriction. Otherwise a choice made for the previous log would still narrow the search.
void Widget_Log::logTypeCurrentIndexChangedRes(int index)
{
    m_pCbMinorType->clear();
    m_pCbGroup->setCurrentIndex(0);
    // The logs at index 0 and 1 can be narrowed by group; the one at index 2 cannot.
    m_pCbGroup->setEnabled(index == 0 || index == 1);
    m_pCbGroupDevice->setCurrentIndex(0);
    m_pCbGroupDevice->setEnabled(false);
    m_pCbGroupChannel->setCurrentIndex(0);
    m_pCbGroupChannel->setEnabled(false);
    m_pCbMinorType->addItems(logKindTexts(index));
    m_pCbMinorType->setCurrentIndex(0);
}

void Widget_Log::logSubTypeCurrentIndexChangedRes(int)
{
    applyFilterMask();
}

// Goes by the text shown, not by the index, and looks in the group tree as it is now. Null when
// there is no tree or no group of that name, for instance one renamed since the box was filled.
const KVGroup *Widget_Log::chosenGroup() const
{
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    return groups ? findByName(groups->groups(), m_pCbGroup->currentText()) : nullptr;
}

// A null group gives a null device, so the result of chosenGroup() can be passed in unchecked.
const KVGroupDevice *Widget_Log::chosenGroupDevice(const KVGroup *group) const
{
    return group ? findByName(group->groupDevices(), m_pCbGroupDevice->currentText()) : nullptr;
}

// Rebuilds the lists below the group: devices come from the new group, and channels shrink to
// their first entry because no device is chosen yet. The mask is applied last, since it sets an
// index in the refilled boxes.
void Widget_Log::groupCurrentIndexChangedRes(int index)
{
    if (index < 0)
        return;
    m_pCbGroupDevice->clear();
    m_pCbGroupDevice->addItem(getText(1026));
    if (m_pCbGroup->currentText() != getText(1025)) {
        const KVGroup *group = chosenGroup();
        if (!group)
            return;
        for (const KVGroupDevice *gd : group->groupDevices())
            m_pCbGroupDevice->addItem(gd->Name);
    }
    m_pCbGroupChannel->clear();
    m_pCbGroupChannel->addItem(getText(1027));
    applyFilterMask();
}

// Does for the channels what groupCurrentIndexChangedRes() does for the devices. The device is
// looked up inside the chosen group, so devices of the same name in different groups are not mixed
// up.
void Widget_Log::groupDeviceCurrentIndexChangedRes(int index)
{
    if (index < 0)
        return;
    m_pCbGroupChannel->clear();
    m_pCbGroupChannel->addItem(getText(1027));
    if (m_pCbGroupDevice->currentText() != getText(1026)) {
        const KVGroupDevice *groupDevice = chosenGroupDevice(chosenGroup());
        if (!groupDevice)
            return;
        for (const KVGroupChannel *ch : groupDevice->groupChannels())
            m_pCbGroupChannel->addItem(ch->Name);
    }
    applyFilterMask();
}

// Both the main Enter key and the one on the keypad start a search, just as the button does. The
// event is then marked as ignored, whatever the key, so that the parent widget gets it as well.
void Widget_Log::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        searchBtnOnClicked();
    event->ignore();
}

void Widget_Log::searchBtnOnClicked()
{
    // Asked at the moment of use: the user may have changed since the page was built.
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    // A missing rights object is refused like a missing right. The rows already shown are cleared
    // too, so a user who may not view the log does not keep them on screen.
    if (!right || !right->canViewLog()) {
        m_pModel->setLogs({});
        m_pSourceNote->hide();
        if (Model_MsgHelper *msg = Model_ServiceLocator::getMsgHelper())
            msg->showText(getText(1482));
        return;
    }
    // The log is asked for: the note on a backup's rows goes with them.
    m_pSourceNote->hide();
    // The search runs when the writer reports this row written, so it finds it.
    logLogSearch();
}

// Reads the filters when the writer's signal arrives, not when the button was clicked, so a change
// made in between counts. The table is emptied first, and each early return below therefore leaves
// no rows from the previous search.
void Widget_Log::searchLogs()
{
    m_pModel->setLogs({});
    m_pSourceNote->hide();
    const KVUser *user = nullptr;
    // A chosen user who can no longer be found ends the search with an empty table. Going on with
    // a null user would drop the restriction and show rows the operator did not ask for.
    if (m_pCbUserName->currentIndex() != 0) {
        KVUsersModel *users = Model_ServiceLocator::getUsersModel();
        user = users ? findByName(users->users(), m_pCbUserName->currentText()) : nullptr;
        if (!user)
            return;
    }
    const KVGroup *group = nullptr;
    const KVGroupDevice *groupDevice = nullptr;
    const KVGroupChannel *channel = nullptr;
    // The lookup runs only for a real choice, and the group found is kept for the device and
    // channel steps below. If the group is null, a chosen device cannot be found either and the
    // search stops there.
    if (m_pCbGroup->currentIndex() != 0 && !(group = chosenGroup()))
        return;
    if (m_pCbGroupDevice->currentIndex() != 0 && !(groupDevice = chosenGroupDevice(group)))
        return;
    if (m_pCbGroupChannel->currentIndex() != 0) {
        channel = groupDevice ? findByName(groupDevice->groupChannels(),
                                           m_pCbGroupChannel->currentText())
                              : nullptr;
        if (!channel)
            return;
    }
    // A null user, group, device or channel here means that its box stands on the first entry;
    // failed lookups have already returned.
    const bool read = m_pModel->search(user, group, groupDevice, channel,
                                       m_pCbMinorType->currentIndex(), m_pDateStart->dateTime(),
                                       m_pDateEnd->dateTime(), m_pCbLogType->currentIndex());
    // Backup writes what the model holds, so it is offered only when the search has found rows.
    m_pBtnBackup->setEnabled(m_pModel->rowCount() > 0);
    // An empty table after a failed read is not "no logs": the operator is told it failed.
    if (!read) {
        if (Model_MsgHelper *msg = Model_ServiceLocator::getMsgHelper())
            msg->showText(getText(4825).arg(m_pModel->readError()));
    }
}

void Widget_Log::backupBtnOnClicked()
{
    // The chooser opens in the data folder's log folder, not wherever the program was started.
    KvFileNameProvider::Request request;
    request.mode = KvFileNameProvider::Save;
    request.title = getText(1028);
    request.nameFilters = {QStringLiteral("*.xml")};
    request.startFolder = KVConfig::instance()->m_logPath.stringValue();
    // The folder from the settings comes first; the program's log folder is used only when that
    // setting is empty.
    if (request.startFolder.isEmpty())
        request.startFolder = KVConfig::instance()->logDir();
    QString chosen;
    // Closing the chooser without a file is no failure, so nothing is said.
    if (!KvFileNameProvider::choose(request, &chosen) || chosen.isEmpty())
        return;
    QString why;
    if (!KVLogBackup::write(*m_pModel, KVLogBackup::backupFileName(chosen), &why)) {
        if (Model_MsgHelper *msg = Model_ServiceLocator::getMsgHelper())
            msg->showText(getText(1029) + ' ' + why);
    }
}

void Widget_Log::importBtnOnClicked()
{
    const QString chosen = KvFileNameProvider::ask(KvFileNameProvider::Open, getText(1028),
                                                   QStringLiteral("*.xml"));
    if (chosen.isEmpty())
        return;
    // The result is not needed: viewBackup() tells the operator about a failure itself. The page
    // may also have been closed during the read, so nothing of it may be used after this call.
    viewBackup(chosen);
}

bool Widget_Log::viewBackup(const QString &chosen)
{
    // Read off this thread into a temporary file, with a progress window that can cancel it;
    // the table then reads the rows a page at a time as the view reaches them.
    KVLogBackupReader reader(chosen);
    // The page can be closed while the progress window is up. After false the function therefore
    // leaves at once, without touching a member or showing a message.
    if (!FileReadProgress::run(
            reader, getText(TextReadingBackup).arg(QDir::toNativeSeparators(chosen)), this))
        return false;
    // The rows look like the log's own: the operator is told where they come from.
    const QString fromFile = getText(TextRowsFromBackup).arg(QDir::toNativeSeparators(chosen));
    switch (reader.result()) {
    case KVLogBackup::ReadResult::Rows:
        // The rows move from the reader to the model, which from then on reads them from the
        // temporary file. The reader itself ends with this function.
        m_pModel->setBackupRows(reader.takeRows());
        m_pSourceNote->setText(fromFile);
        m_pSourceNote->show();
        return true;
    // This result brings no rows but still counts as shown. The note names the file, so the empty
    // table is not mistaken for an empty log.
    case KVLogBackup::ReadResult::OtherRoot:
        m_pModel->setLogs({});
        m_pSourceNote->setText(fromFile);
        m_pSourceNote->show();
        return true;
    case KVLogBackup::ReadResult::Unreadable:
        // The table keeps its rows; the operator learns why nothing came.
        if (Model_MsgHelper *msg = Model_ServiceLocator::getMsgHelper())
            msg->showText(getText(4693).arg(QDir::toNativeSeparators(chosen), reader.why()));
        break;
    case KVLogBackup::ReadResult::Cancelled:
        // The operator's own choice: the table keeps its rows, nothing to tell.
        break;
    }
    return false;
}

// An empty text means that retention does not hold the clock, and then both note and button
// disappear. It is cheap to call again and is called wherever the hold may have changed.
void Widget_Log::showClockState()
{
    const QString held = logClockHeldText();
    m_pClockNote->setText(held);
    m_pClockNote->setVisible(!held.isEmpty());
    m_pBtnClockRight->setVisible(!held.isEmpty());
}

void Widget_Log::clockRightClicked()
{
    // Both clocks are read together at the click, before the question is asked. However long the
    // operator takes to answer, the time confirmed is the one shown in the question.
    confirmClockAt(QDateTime::currentDateTime(), BootClock::now());
}

// Counts the rows due, asks, stores the confirmation and only then purges. A failure at one step
// keeps the later ones from running, so no rows are deleted without both an answer and a stored
// confirmation.
bool Widget_Log::confirmClockAt(const QDateTime &now, const BootClock &boot)
{
    // The count, the confirmation and the purge all go by the same reading of the clock, so
    // the rows deleted are those the operator was told of.
    const int keeping = KVConfig::instance()->m_logKeepingTime.intValue();
    const SqlRead<qint64> due = logRowsDueAt(now, keeping);
    QString failure;
    if (!due.ok()) {
        // Without the count the question could not say how much would be deleted, so it is not
        // asked at all.
        failure = due.error();
    } else {
        const QString question = getText(TextConfirmClock)
                                     .arg(KVLogStruct::happenTimeText(now))
                                     .arg(logKeepingDays(keeping))
                                     .arg(due.value());
        // A refusal changes nothing, so there is no message and the note stays as it is.
        if (!m_askClock(question))
            return false;
        if (!confirmLogClock(now, boot))
            failure = getText(TextClockNotKept);
    }
    // Failures of the count and of the confirmation meet here, and both are reported with their
    // reason.
    if (!failure.isEmpty()) {
        if (Model_MsgHelper *msg = Model_ServiceLocator::getMsgHelper())
            msg->showText(getText(TextClockNotConfirmed).arg(failure));
        showClockState();
        return false;
    }
    // Uses the same reading and the same keeping time as the count above. Reading the setting
    // again here could delete other rows than those announced.
    deleteExpiredLogsAt(now, boot, keeping, Model_ServiceLocator::getLogTimer());
    showClockState();
    return true;
}

void Widget_Log::showEvent(QShowEvent *event)
{
    // The hold may have begun or ended while the page was hidden, so it is looked up again each
    // time the page appears.
    showClockState();
    QFrame::showEvent(event);
}
