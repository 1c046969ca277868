/*
 * Edits recording strategies: a channel tree, a list of strategies and a week of strips for the
 * selected one. Strip 0 stands for every day and strips 1 to 7 for Monday to Sunday, and that
 * number is also the stored weekDay. Selecting a strategy stores the week of the one being left,
 * empties the page and loads the new one through showStrategy(). Check box changes only switch
 * strips on or off, and saveWeekRows() stores just the strips that are on. SaveStrategyResponse()
 * makes all its checks before it writes the settings, the week and the channel ticks, in that
 * order.
 */
#include "Widget_local_record_schedule.h"

#include "EnterKey.h"
#include "FieldHint.h"
#include "KVRecordScheTreeView.h"
#include "LocalRecordPageRules.h"
#include "NumberText.h"
#include "Widget_RecordSche_time.h"

#include "KVCurUserRight.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVLocalRecordRunningInfoModel.h"
#include "KVLocalRecordStrategy.h"
#include "KVLocalRecordStrategyTime.h"
#include "KVRecordScheModelManager.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "LabelWrapGuard.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
// Monday to Saturday, then Sunday: the weekday boxes in row order.
const int kWeekdayText[7] = {1547, 1548, 1549, 1550, 1551, 1552, 1546};
// Index 0 is Monday and belongs to strip 1 and weekDay 1; Sunday is index 6, strip 7 and weekDay
// 7. The code therefore adds one going from box to strip and subtracts one going back.
const char *const kWeekdayName[7] = {"m_pMonday",   "m_pTuesday", "m_pWednesday", "m_pThursday",
                                     "m_pFriday",   "m_pSaturday", "m_Sunday"};
} // namespace

// The strips are made before the list is filled, because an empty list calls
// newStrateGyResponse(), which clears and fills them. Slots are connected last, so filling the
// list and showing the first strategy does not run CurItemChangedRes() or the check box handlers.
Widget_local_record_schedule::Widget_local_record_schedule(QWidget *parent)
    : QFrame(parent)
{
    m_pManager = KVRecordScheModelManager::instance();
    buildForm();
    for (int i = 0; i < kRows; ++i) {
        auto *row = new Widget_RecordSche_time;
        // Each strip starts off and is switched on by its box or by a stored time. A strip left
        // off is not saved.
        row->setRowDisabled(true);
        m_rows.append(row);
    }
    m_pTreeView->setUpTree();
    m_pManager->fillStrategyList(m_pPolyceList);
    // The page does not start with an empty list if a strategy can be made; most actions here need
    // a selected one.
    if (m_pPolyceList->count() == 0)
        newStrateGyResponse();
    buildWeekGrid();
    m_pToolButton->setObjectName(QStringLiteral("forwordToolButton"));
    m_pToolButton->setIcon(QIcon(iconPath(QStringLiteral("emap-next"))));
    m_pToolButton->setIconSize(QSize(30, 30));
    // The arrow between the list and the week looks like a button that assigns the strategy:
    // it says how strategies reach channels, and a click tells what the selected one records.
    m_pToolButton->setToolTip(getText(4771));
    m_pToolButton->setAutoRaise(true);
    m_pStrategyFrame->setObjectName(QStringLiteral("StrategyConcrete"));
    makeConnections();
    applyRights();
    setCaptions();
}

Widget_local_record_schedule::~Widget_local_record_schedule()
{
    // The rows sit in the week grid; deleting them here takes them out of it first.
    qDeleteAll(m_rows);
    m_rows.clear();
    // Left without saving, the page asks nothing (as ever) and its ticks go with it.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->dropUnsavedTicks(KVGroupsModel::RecordTicks);
}

void Widget_local_record_schedule::buildForm()
{
    setObjectName(QStringLiteral("Widget_local_record_schedule"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    resize(670, 623);
    auto *page = new QHBoxLayout(this);
    m_pTreeView = new KVRecordScheTreeView(this);
    m_pTreeView->setObjectName(QStringLiteral("m_pTreeView"));
    page->addWidget(m_pTreeView);

    auto *groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    page->addWidget(groupBox, 1);
    auto *right = new QHBoxLayout(groupBox);

    auto *listBox = new QGroupBox(groupBox);
    listBox->setObjectName(QStringLiteral("groupBox_3"));
    listBox->setFixedWidth(201);
    auto *listLayout = new QVBoxLayout(listBox);
    m_pPolyceList = new QListWidget(listBox);
    m_pPolyceList->setObjectName(QStringLiteral("m_pPolyceList"));
    m_pPolyceList->setMaximumWidth(200);
    listLayout->addWidget(m_pPolyceList);
    auto *listButtons = new QHBoxLayout;
    m_pNewStrategy = new QPushButton(listBox);
    m_pNewStrategy->setObjectName(QStringLiteral("m_pNewStrategy"));
    m_pDelStrategy = new QPushButton(listBox);
    EnterKey::keepOff(m_pDelStrategy);
    m_pDelStrategy->setObjectName(QStringLiteral("m_pDelStrategy"));
    listButtons->addWidget(m_pNewStrategy);
    listButtons->addWidget(m_pDelStrategy);
    listLayout->addLayout(listButtons);
    right->addWidget(listBox);
    // setCaptions() finds the two boxes by position, 0 for the outer and 1 for the list, so this
    // order must stay.
    m_groupBoxes = {groupBox, listBox};

    m_pToolButton = new QToolButton(groupBox);
    m_pToolButton->setObjectName(QStringLiteral("toolButton"));
    right->addWidget(m_pToolButton);

    // The week scrolls where the window is too low for it: squeezed, its rows and the hint
    // under Save lost their last lines.
    auto *weekArea = new QScrollArea(groupBox);
    weekArea->setObjectName(QStringLiteral("m_pWeekArea"));
    weekArea->setFrameShape(QFrame::NoFrame);
    weekArea->setWidgetResizable(true);
    weekArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pStrategyFrame = new QFrame(weekArea->viewport());
    m_pStrategyFrame->setObjectName(QStringLiteral("m_p2"));
    weekArea->setWidget(m_pStrategyFrame);
    right->addWidget(weekArea, 1);

    m_SavePolyce = new QPushButton(m_pStrategyFrame);
    m_SavePolyce->setObjectName(QStringLiteral("m_SavePolyce"));
    m_pEveryDay = new QCheckBox(m_pStrategyFrame);
    m_pEveryDay->setObjectName(QStringLiteral("m_pEveryDay"));
    m_pEveryDay->setFixedWidth(110);
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(m_pStrategyFrame);
        box->setObjectName(QString::fromLatin1(kWeekdayName[i]));
        box->setFixedWidth(110);
        m_weekBoxes.append(box);
    }
    m_pStreamLabel = new QLabel(m_pStrategyFrame);
    m_pStreamLabel->setObjectName(QStringLiteral("label"));

    // These five start as children of the page; adding their layouts to the week grid moves them
    // into the strategy frame.
    m_pMainStream = new QCheckBox(this);
    m_pSubStream = new QCheckBox(this);
    m_pMinutesEdit = new QLineEdit(this);
    m_pMinutesEdit->setFixedWidth(50);
    m_pMinutesLabel = new QLabel(this);
    m_pUnitLabel = new QLabel(this);
}

// Grid row 0 holds the minutes, row 1 the streams, row 2 every day with strip 0, rows 3 to 9 the
// weekdays and row 10 Save. Wednesday, for example, has i = 2 and so grid row 5 and strip 3.
// Adding the strips gives them their parent, as they were created without one.
void Widget_local_record_schedule::buildWeekGrid()
{
    m_pWeekGrid = new QGridLayout(m_pStrategyFrame);
    m_pWeekGrid->setContentsMargins(10, 10, 10, 1);
    // Rows a little closer than the form's 20 px: at 1366 x 768 the week, Save and the hint
    // under it then fit without scrolling.
    m_pWeekGrid->setVerticalSpacing(10);

    auto *minutes = new QHBoxLayout;
    minutes->addWidget(m_pMinutesEdit);
    minutes->addWidget(m_pUnitLabel);
    minutes->addStretch();
    m_pWeekGrid->addWidget(m_pMinutesLabel, 0, 0);
    m_pWeekGrid->addLayout(minutes, 0, 1, Qt::AlignLeft);

    auto *streams = new QHBoxLayout;
    streams->setSpacing(3);
    streams->setContentsMargins(1, 1, 1, 1);
    streams->addWidget(m_pMainStream);
    streams->addWidget(m_pSubStream);
    streams->addStretch();
    m_pWeekGrid->addWidget(m_pStreamLabel, 1, 0);
    m_pWeekGrid->addLayout(streams, 1, 1, Qt::AlignLeft);

    m_pWeekGrid->addWidget(m_pEveryDay, 2, 0);
    m_pWeekGrid->addWidget(m_rows.at(0), 2, 1);
    for (int i = 0; i < 7; ++i) {
        m_pWeekGrid->addWidget(m_weekBoxes.at(i), 3 + i, 0);
        m_pWeekGrid->addWidget(m_rows.at(i + 1), 3 + i, 1);
    }
    // A saved schedule alone records nothing: beside Save, the page says what else is needed
    // (on a row of its own it needed more height than a 1366 x 768 window leaves).
    auto *hint = new QLabel(getText(4501), m_pStrategyFrame);
    hint->setObjectName(QStringLiteral("m_pScheduleHint"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_SavePolyce->setToolTip(getText(4501));
    LabelWrapGuard::install(hint);
    auto *saveRow = new QHBoxLayout;
    saveRow->setSpacing(12);
    saveRow->addWidget(m_SavePolyce, 0, Qt::AlignTop);
    saveRow->addWidget(hint, 1, Qt::AlignTop);
    m_pWeekGrid->addLayout(saveRow, 10, 1, Qt::AlignTop);
    // Spare height goes to the last row, so the week stays together at the top when the window is
    // tall.
    m_pWeekGrid->setRowStretch(10, 1);
    for (Widget_RecordSche_time *row : std::as_const(m_rows))
        row->show();

    QListWidgetItem *item = m_pPolyceList->currentItem();
    KVLocalRecordStrategy *strategy = m_pManager->strategyOfItem(item);
    if (strategy) {
        showStrategy(strategy);
        // showStrategy() returns early for a strategy whose ID is -1, so the minutes are set here
        // for that case too.
        m_pMinutesEdit->setText(QString::number(strategy->SwitchFileTime));
    } else {
        m_pMinutesEdit->setText(QStringLiteral("30"));
    }
}

void Widget_local_record_schedule::explainAssignment()
{
    // Changes no assignment: it only shows the strategy's name and its number of channels beside
    // the arrow, and keeps the words in m_lastTip.
    KVLocalRecordStrategy *strategy = m_pManager->strategyOfItem(m_pPolyceList->currentItem());
    if (!strategy) {
        KVRegistryNotices::showTextId(1281);
        return;
    }
    m_lastTip = getText(4772).arg(strategy->Name).arg(strategy->channels().size());
    QToolTip::showText(m_pToolButton->mapToGlobal(QPoint(m_pToolButton->width(), 0)), m_lastTip,
                       m_pToolButton);
}

void Widget_local_record_schedule::makeConnections()
{
    connect(m_pToolButton, &QToolButton::clicked, this,
            &Widget_local_record_schedule::explainAssignment);
    connect(m_pTreeView, &QAbstractItemView::doubleClicked, this,
            &Widget_local_record_schedule::clickTreeItemRes);
    // Clicking another entry runs both slots, CurItemChangedRes() on the press and
    // clickStrategyWidgetItem() on the release. Clicking the entry that is already current runs
    // only the second, which loads the stored values again.
    connect(m_pPolyceList, &QListWidget::itemClicked, this,
            &Widget_local_record_schedule::clickStrategyWidgetItem);
    connect(m_pPolyceList, &QListWidget::currentItemChanged, this,
            &Widget_local_record_schedule::CurItemChangedRes);
    // stateChanged also fires when code sets a box, and the handlers are written for that: loading
    // or clearing a strategy switches the strips through them.
    for (QCheckBox *box : std::as_const(m_weekBoxes))
        connect(box, &QCheckBox::stateChanged, this, &Widget_local_record_schedule::stateChangedRes);
    connect(m_pEveryDay, &QCheckBox::stateChanged, this,
            &Widget_local_record_schedule::everyDayClickedRes);
    connect(m_pNewStrategy, &QPushButton::clicked, this,
            &Widget_local_record_schedule::newStrateGyResponse);
    connect(m_pDelStrategy, &QPushButton::clicked, this,
            &Widget_local_record_schedule::delStrateGyResponse);
    connect(m_SavePolyce, &QPushButton::clicked, this,
            &Widget_local_record_schedule::SaveStrategyResponse);
    // clicked rather than stateChanged: SetStreamType() sets the other box itself, and with
    // stateChanged that would call it again.
    connect(m_pMainStream, &QCheckBox::clicked, this, &Widget_local_record_schedule::SetStreamType);
    connect(m_pSubStream, &QCheckBox::clicked, this, &Widget_local_record_schedule::SetStreamType);
    if (KVGroupsModel *groups = KVGroupsModel::current())
        connect(groups, &KVGroupsModel::localRecordScheduleStateChange, this,
                &Widget_local_record_schedule::upatetreeview);
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_local_record_schedule::curUserChangeRes);
}

void Widget_local_record_schedule::setCaptions()
{
    static_cast<QGroupBox *>(m_groupBoxes.at(0))->setTitle(getText(1269));
    static_cast<QGroupBox *>(m_groupBoxes.at(1))->setTitle(getText(1270));
    m_pNewStrategy->setText(getText(1271));
    m_pDelStrategy->setText(getText(1272));
    m_SavePolyce->setText(getText(1273));
    m_pEveryDay->setText(getText(1274));
    for (int i = 0; i < 7; ++i)
        m_weekBoxes.at(i)->setText(getText(kWeekdayText[i]));
    m_pStreamLabel->setText(getText(1275));
    m_pMainStream->setText(getText(1276));
    m_pSubStream->setText(getText(1277));
    m_pMinutesLabel->setText(getText(1278));
    m_pUnitLabel->setText(getText(1279));
    // The column and the boxes keep their widths from the form, and more where their words
    // need it.
    m_pMinutesLabel->setMinimumWidth(qMax(115, m_pMinutesLabel->sizeHint().width()));
    for (QCheckBox *box : {m_pMainStream, m_pSubStream})
        box->setMinimumWidth(qMax(90, box->sizeHint().width()));
}

bool Widget_local_record_schedule::allowed() const
{
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    // No right object counts as not allowed, so editing stays off until there is one.
    return right && right->canScheduleLocalRecord();
}

void Widget_local_record_schedule::applyRights()
{
    const bool ok = allowed();
    for (QWidget *w : {static_cast<QWidget *>(m_SavePolyce), static_cast<QWidget *>(m_pNewStrategy),
                       static_cast<QWidget *>(m_pDelStrategy),
                       static_cast<QWidget *>(m_pEveryDay),
                       static_cast<QWidget *>(m_pMinutesEdit),
                       static_cast<QWidget *>(m_pMainStream),
                       static_cast<QWidget *>(m_pSubStream)})
        w->setEnabled(ok);
    // Under "every day" the weekday boxes stay ticked and greyed, as ticking it left them.
    for (QCheckBox *box : std::as_const(m_weekBoxes))
        box->setEnabled(ok && !m_pEveryDay->isChecked());
    // Locking leaves the disabled flag alone, so a strip that would be saved before the lock is
    // still one that would be saved after it.
    for (Widget_RecordSche_time *row : std::as_const(m_rows))
        row->setLocked(!ok);
}

void Widget_local_record_schedule::showTip(const QString &words)
{
    m_lastTip = words;
    m_pMinutesEdit->setFocus();
    FieldHint::show(m_pMinutesEdit, m_lastTip);
}

void Widget_local_record_schedule::clearRows()
{
    for (Widget_RecordSche_time *row : std::as_const(m_rows))
        row->clearSchedule();
}

// Loads the stored times and settings into the page. It only switches days on and never unticks a
// box or empties a strip, so a caller changing to another strategy has to clear the page first, as
// CurItemChangedRes() does. An ID of -1 shows nothing.
void Widget_local_record_schedule::showStrategy(KVLocalRecordStrategy *strategy)
{
    if (!strategy || strategy->ID == -1)
        return;
    for (const KVLocalRecordStrategyTime *time : m_pManager->strategyTimes(strategy->ID)) {
        // 0 is the every-day strip; 1 to 7 are weekdays, so a stored 3 goes to strip 3 and box 2.
        // Other values are skipped.
        const int day = time->weekDay;
        if (day == 0) {
            m_rows.at(0)->setSchedule(time->NomalRecord);
            m_pEveryDay->setChecked(true);
            m_rows.at(0)->setRowDisabled(false);
        } else if (day >= 1 && day <= 7) {
            m_rows.at(day)->setSchedule(time->NomalRecord);
            m_rows.at(day)->setRowDisabled(false);
            m_weekBoxes.at(day - 1)->setChecked(true);
        }
    }
    // Every day wins over single days. Stored times may switch weekday strips on after the
    // every-day one was read, so they are switched off here, once all times are in. It is also
    // needed in the constructor, where the box handlers are not yet connected.
    if (m_pEveryDay->isChecked()) {
        for (int i = 0; i < 7; ++i) {
            m_weekBoxes.at(i)->setChecked(true);
            m_weekBoxes.at(i)->setEnabled(false);
            m_rows.at(i + 1)->setRowDisabled(true);
        }
    }
    // A stream type other than 0 or 1 leaves both boxes as they were.
    if (strategy->LocalRecordStreamType == 0) {
        m_pMainStream->setChecked(true);
        m_pSubStream->setChecked(false);
    } else if (strategy->LocalRecordStreamType == 1) {
        m_pMainStream->setChecked(false);
        m_pSubStream->setChecked(true);
    }
    m_pMinutesEdit->setText(QString::number(strategy->SwitchFileTime));
}

void Widget_local_record_schedule::stateChangedRes(int state)
{
    // sender() tells which of the seven boxes changed, so this slot does nothing when called
    // directly instead of through a signal.
    const int index = int(m_weekBoxes.indexOf(qobject_cast<QCheckBox *>(sender())));
    if (index >= 0)
        weekdayStateChanged(index, state);
}

void Widget_local_record_schedule::weekdayStateChanged(int index, int state)
{
    // m_resetting is set while CurItemChangedRes() unticks the boxes itself. With an empty list,
    // each of those changes would otherwise bring up the notice and leave its strip switched on.
    if (m_pPolyceList->count() == 0 && !m_resetting) {
        KVRegistryNotices::showTextId(1282);
        return;
    }
    if (state == Qt::Checked)
        m_rows.at(index + 1)->setRowDisabled(false);
    else if (state == Qt::Unchecked)
        m_rows.at(index + 1)->setRowDisabled(true);
}

// Ticking switches strip 0 on, ticks and greys the weekday boxes and switches their strips off.
// Unticking clears and frees the boxes and leaves all eight strips off until a day is ticked
// again.
void Widget_local_record_schedule::everyDayClickedRes(int state)
{
    if (m_pPolyceList->count() == 0 && !m_resetting) {
        KVRegistryNotices::showTextId(1282);
        return;
    }
    const bool checked = state == Qt::Checked;
    for (int i = 0; i < 7; ++i) {
        QCheckBox *box = m_weekBoxes.at(i);
        if (box->isChecked() != checked)
            box->setChecked(checked);
        m_rows.at(0)->setRowDisabled(!checked);
        box->setEnabled(!checked && allowed());
        // Has to come after setChecked(), which runs weekdayStateChanged() at once and switches
        // the strip on when the box gets ticked.
        m_rows.at(i + 1)->setRowDisabled(true);
    }
}

// Keeps exactly one stream ticked after a click: unticking the main stream ticks the sub stream,
// and ticking it unticks the other.
void Widget_local_record_schedule::SetStreamType()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (box == m_pMainStream)
        m_pSubStream->setChecked(!m_pMainStream->isChecked());
    else if (box == m_pSubStream)
        m_pMainStream->setChecked(!m_pSubStream->isChecked());
}

// The strips still show the strategy being left when this runs, so its week must be stored before
// clearRows(). Only the week is stored on the way out; minutes and stream type are written by Save
// alone.
void Widget_local_record_schedule::CurItemChangedRes(QListWidgetItem *current,
                                                     QListWidgetItem *previous)
{
    // A user who may not edit schedules cannot change week rows either: nothing to store.
    if (KVLocalRecordStrategy *left = m_pManager->strategyOfItem(previous)) {
        if (allowed())
            saveWeekRows(left->ID);
    }
    clearRows();
    m_resetting = true;
    // Unticking runs the box handlers, which switch the strips off, so showStrategy() starts from
    // an empty week and the old days do not carry over.
    for (QCheckBox *box : std::as_const(m_weekBoxes))
        box->setChecked(false);
    m_pEveryDay->setChecked(false);
    m_resetting = false;
    if (KVLocalRecordStrategy *strategy = m_pManager->strategyOfItem(current)) {
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->setCurrentRecordSchedule(strategy);
        showStrategy(strategy);
    }
    // Last, because the handlers and showStrategy() have changed which boxes are enabled; this
    // brings them in line with the every-day box and the user's right.
    applyRights();
}

void Widget_local_record_schedule::clickStrategyWidgetItem(QListWidgetItem *item)
{
    KVLocalRecordStrategy *strategy = m_pManager->strategyOfItem(item);
    if (!strategy) {
        KVRegistryNotices::showTextId(1281);
        return;
    }
    // The groups model is told first which strategy is current; clickTreeItemRes() later compares
    // against that same value.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->setCurrentRecordSchedule(strategy);
    showStrategy(strategy);
}

void Widget_local_record_schedule::newStrateGyResponse()
{
    // When no strategy was made, the page keeps what it shows. Otherwise the code below takes the
    // list's current item to be the new strategy.
    if (!m_pManager->newStrategy(m_pPolyceList))
        return;
    clearRows();
    KVLocalRecordStrategy *strategy = m_pManager->strategyOfItem(m_pPolyceList->currentItem());
    if (!strategy) {
        KVRegistryNotices::showTextId(1281);
        return;
    }
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->setCurrentRecordSchedule(strategy);
    showStrategy(strategy);
}

void Widget_local_record_schedule::delStrateGyResponse()
{
    // Asked before the mutex: device events handled while the question is open take it.
    if (!m_pManager->confirmDeleteStrategy())
        return;
    QMutexLocker lock(&m_pManager->m_localRecordMutex);
    m_pManager->deleteStrategy(m_pPolyceList);
    // The lock is held to the end of the method, so the next strategy is loaded under it as well.
    // With no entry left, the groups model is given no current schedule.
    if (QListWidgetItem *item = m_pPolyceList->currentItem())
        clickStrategyWidgetItem(item);
    else if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->setCurrentRecordSchedule(nullptr);
}

// Each check returns before the first write, so a refused save changes nothing. They run in this
// order: a strategy in the list, valid minutes, at least one ticked day, a selected entry with its
// strategy, and the manager's own refusal.
void Widget_local_record_schedule::SaveStrategyResponse()
{
    if (m_pPolyceList->count() == 0) {
        KVRegistryNotices::showTextId(1282);
        return;
    }
    int minutes = 0;
    if (const QString refusal =
            LocalRecordPageRules::switchMinutesRefusal(m_pMinutesEdit->text(), &minutes);
        !refusal.isEmpty()) {
        showTip(refusal);
        return;
    }
    bool anyDay = m_pEveryDay->isChecked();
    for (const QCheckBox *box : std::as_const(m_weekBoxes))
        anyDay = anyDay || box->isChecked();
    if (!anyDay) {
        KVRegistryNotices::showTextId(1286);
        return;
    }
    QListWidgetItem *item = m_pPolyceList->currentItem();
    if (!item) {
        KVRegistryNotices::showTextId(1287);
        return;
    }
    KVLocalRecordStrategy *strategy = m_pManager->strategyOfItem(item);
    if (!strategy)
        return;

    if (m_pManager->refuseUnreadSchedule())
        return;
    // 0 is the main stream and 1 the sub stream, the same coding showStrategy() reads back.
    const quint16 type = m_pMainStream->isChecked() ? 0 : 1;
    // When the settings cannot be stored the save ends here, before the week and the channel ticks
    // are touched.
    if (!m_pManager->saveStrategySettings(strategy, quint16(minutes), type)) {
        KVRegistryNotices::showTextId(1290);
        return;
    }
    // Judged above, stored here, shown last: the week first, then the channels' ticks, which
    // take effect (a row in the state table, recording on the schedule) once stored.
    bool stored = saveWeekRows(strategy->ID);
    // The call stands left of && on purpose: the other way round, a failed week would skip storing
    // the channel ticks. Both are attempted, and success is reported only when both were stored.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        stored = groups->saveRecordScheduleAssignments() && stored;
    KVRegistryNotices::showTextId(stored ? 1288 : 1289);
    // The state table says at once whether the channels are in the schedule saved.
    if (KVLocalRecordRunningInfoModel *states = KVLocalRecordRunningInfoModel::existing())
        states->refreshScheduleStates();
}

bool Widget_local_record_schedule::saveWeekRows(qint64 strategyId)
{
    if (strategyId == -1)
        return false;
    QList<KVLocalRecordStrategyTime *> rows;
    for (int i = 0; i < kRows; ++i) {
        // Only the disabled flag decides, not the lock. Under every day just strip 0 is on, giving
        // one entry with weekDay 0; with Monday and Sunday ticked there are two, 1 and 7.
        if (m_rows.at(i)->isRowDisabled())
            continue;
        // The entries are not freed here; their pointers are handed to replaceStrategyTimes() in
        // one list, which is empty when no strip is on.
        auto *time = new KVLocalRecordStrategyTime;
        time->StrategyID = strategyId;
        time->weekDay = i;
        time->NomalRecord = m_rows.at(i)->schedule();
        rows.append(time);
    }
    // All rows or none: a half-written week would record other hours than the page shows.
    return m_pManager->replaceStrategyTimes(strategyId, rows);
}

// Double-clicking a channel selects the strategy it is assigned to; the assignment itself is not
// changed.
void Widget_local_record_schedule::clickTreeItemRes(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The two upper levels of the tree hold no channels: an index needs a parent and a grandparent
    // to get further, otherwise a notice is shown.
    if (!index.parent().isValid() || !index.parent().parent().isValid()) {
        KVRegistryNotices::showTextId(1280);
        return;
    }
    auto *channel = qobject_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index));
    KVGroupsModel *groups = KVGroupsModel::current();
    if (!channel || !groups)
        return;
    KVLocalRecordStrategy *strategy = channel->m_recordStrategy;
    // Nothing happens for a channel without a strategy or one whose strategy is already current,
    // so the week being edited is not loaded again.
    if (!strategy || strategy->ID == -1 || strategy == groups->currentRecordSchedule())
        return;
    // Making another entry current runs CurItemChangedRes(), which stores the week being left and
    // loads the channel's strategy.
    if (QListWidgetItem *item = m_pManager->listItemOf(strategy))
        m_pPolyceList->setCurrentItem(item);
    // Also reached when the list has no entry for the strategy, so the groups model gets the
    // channel's strategy either way.
    groups->setCurrentRecordSchedule(strategy);
}

void Widget_local_record_schedule::upatetreeview(const QModelIndex &index)
{
    // Only the area of this one index is repainted, not the whole tree.
    m_pTreeView->update(index);
}

void Widget_local_record_schedule::curUserChangeRes()
{
    // Works from the new user's right; strips and ticks on the page stay as they are, and only
    // what can be edited changes.
    applyRights();
}

void Widget_local_record_schedule::textChangedRes(const QString &text)
{
    // Said while typing where the text can become no number of the range by more digits;
    // a number on its way to one ("1" before "15") waits for Save.
    if (!NumberText::parse(text, 0, 99))
        showTip(LocalRecordPageRules::switchMinutesRefusal(text, nullptr));
}
