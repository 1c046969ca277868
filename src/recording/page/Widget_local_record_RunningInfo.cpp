/*
 * Builds the panel with the loop recording settings and drive table above and the recording state
 * table below, and moves values between these widgets, KVConfig and KVTreeModel. Settings are read
 * from KVConfig once, in the constructor, and go back only through OnSave(), which also passes on
 * the drive ticks and fills the drive table anew. The header box and the row ticks of the drive
 * table drive each other, through OnCheckDisk() one way and OnDiskItemCheckeChanged() the other.
 * Rights are worked out in allowed() and applied again whenever the current user changes. Start,
 * Stop and the ticks of the state table go to the shared running info model.
 */
#include "Widget_local_record_RunningInfo.h"

#include "ColumnFit.h"
#include "FieldHint.h"
#include "LocalRecordPageRules.h"

#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVLocalRecordFileMng.h"
#include "KVLocalRecordRunningInfoModel.h"
#include "KVRegistryNotices.h"
#include "KVTreeModel.h"
#include "KVUsersModel.h"
#include "KvFileComboBox.h"
#include "KvTableView.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "QTableDiskDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int TextDriveSettingsNotSaved = 4955;
} // namespace

// The order matters. Stored settings are loaded before any slot is connected, so loading them does
// not run the slots, and before setupTables(), which reads the loop box. The header box has to
// exist before fillDisks(), because that ends in a recount which writes to it.
Widget_local_record_RunningInfo::Widget_local_record_RunningInfo(QWidget *parent)
    : QFrame(parent)
{
    buildForm();
    m_pBtnShowOrHide->setIcon(QIcon(iconPath(QStringLiteral("hide-down"))));
    m_pBtnShowOrHide->setObjectName(QStringLiteral("showorhide"));

    KVConfig *config = KVConfig::instance();
    m_pCheckLoop->setChecked(config->m_localRecordSaveIsCover.boolValue());
    m_pChkAutoDel->setChecked(config->m_localRecordAutoCover.boolValue());
    m_pEditDurationDay->setText(QString::number(config->m_localRecordDurationDays.intValue()));

    setupTables();

    // The box is a child of the header's viewport, so it is drawn over the first column's header;
    // the table does not place it, hence the fixed geometry.
    m_pDiskHeaderBox = new QCheckBox(m_pTableDisk->horizontalHeader()->viewport());
    m_pDiskHeaderBox->setGeometry(6, 7, 16, 16);
    fillDisks();
    // The figures follow what is mounted, from what the recorder's ticks measured.
    connect(KVTreeModel::instance(), &KVTreeModel::savePathsChanged, this, [this] {
        KVTreeModel::instance()->showDiskFigures(m_pTableDisk);
    });

    connect(m_pBtnShowOrHide, &QPushButton::clicked, this,
            &Widget_local_record_RunningInfo::OnShowOrHideDisk);
    connect(m_pBtnSave, &QPushButton::clicked, this, &Widget_local_record_RunningInfo::OnSave);
    connect(m_pBtnStart, &QPushButton::clicked, this,
            &Widget_local_record_RunningInfo::OnStartCheckedRecord);
    connect(m_pBtnStop, &QPushButton::clicked, this,
            &Widget_local_record_RunningInfo::OnStopCheckedRecord);
    connect(m_pTableDisk, &QTableWidget::cellChanged, this,
            &Widget_local_record_RunningInfo::OnDiskItemCheckeChanged);
    connect(m_pTableDisk, &QTableWidget::itemDoubleClicked, this,
            &Widget_local_record_RunningInfo::OnDiskItemDoubleClick);
    connect(m_pTableDisk, &QTableWidget::currentItemChanged, this,
            &Widget_local_record_RunningInfo::currentItemChangedRes);
    connect(m_pDiskHeaderBox, &QCheckBox::clicked, this,
            &Widget_local_record_RunningInfo::OnCheckDisk);
    connect(m_pCheckLoop, &QCheckBox::stateChanged, this,
            &Widget_local_record_RunningInfo::OnLoopStateChanged);
    connect(m_pTableInfo->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &Widget_local_record_RunningInfo::onHeaderClicked);
    connect(this, &Widget_local_record_RunningInfo::StopOrStartRecord,
            KVLocalRecordFileMng::instance(), &KVLocalRecordFileMng::dirFullNoRecordChanege);
    // Without a users model the page keeps the rights it found when it was built, until
    // applyRights() is called from outside.
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_local_record_RunningInfo::curUserChangeRes);
    applyRights();
    setCaptions();
}

Widget_local_record_RunningInfo::~Widget_local_record_RunningInfo()
{
    // The drive choices are written once more as the page goes. No reason string is passed, so a
    // failure here is not reported, unlike in OnSave().
    if (KVTreeModel *tree = KVTreeModel::existing())
        tree->saveSavePathSettings();
}

void Widget_local_record_RunningInfo::buildForm()
{
    setObjectName(QStringLiteral("Widget_local_record_manger"));
    resize(461, 400);
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout_3"));
    QMargins margins = page->contentsMargins();
    margins.setTop(0);
    page->setContentsMargins(margins);

    m_pGroupBoxDisk = new QGroupBox(this);
    m_pGroupBoxDisk->setObjectName(QStringLiteral("m_pGroupBoxDisk"));
    auto *disk = new QVBoxLayout(m_pGroupBoxDisk);
    auto *loopRow = new QHBoxLayout;
    m_pCheckLoop = new QCheckBox(m_pGroupBoxDisk);
    m_pCheckLoop->setObjectName(QStringLiteral("m_pCheckLoop"));
    m_pDaysLabel = new QLabel(m_pGroupBoxDisk);
    m_pDaysLabel->setObjectName(QStringLiteral("label"));
    m_pEditDurationDay = new QLineEdit(m_pGroupBoxDisk);
    m_pEditDurationDay->setObjectName(QStringLiteral("m_pEditDurationDay"));
    m_pEditDurationDay->setFixedWidth(30);
    m_pDaysUnit = new QLabel(m_pGroupBoxDisk);
    m_pDaysUnit->setObjectName(QStringLiteral("label_2"));
    m_pChkAutoDel = new QCheckBox(m_pGroupBoxDisk);
    m_pChkAutoDel->setObjectName(QStringLiteral("m_pChkAutoDel"));
    loopRow->addWidget(m_pCheckLoop);
    loopRow->addWidget(m_pDaysLabel);
    loopRow->addWidget(m_pEditDurationDay);
    loopRow->addWidget(m_pDaysUnit);
    loopRow->addWidget(m_pChkAutoDel);
    loopRow->addStretch();
    disk->addLayout(loopRow);
    m_pTableDisk = new QTableWidget(m_pGroupBoxDisk);
    m_pTableDisk->setObjectName(QStringLiteral("m_pTableDisk"));
    disk->addWidget(m_pTableDisk);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch();
    m_pBtnSave = new QPushButton(m_pGroupBoxDisk);
    m_pBtnSave->setObjectName(QStringLiteral("m_pBtnSave"));
    saveRow->addWidget(m_pBtnSave);
    disk->addLayout(saveRow);
    page->addWidget(m_pGroupBoxDisk);

    m_pBtnShowOrHide = new QPushButton(this);
    m_pBtnShowOrHide->setObjectName(QStringLiteral("m_pBtnShowOrHide"));
    m_pBtnShowOrHide->setFixedHeight(16);
    page->addWidget(m_pBtnShowOrHide);

    m_pGroupBoxInfo = new QGroupBox(this);
    m_pGroupBoxInfo->setObjectName(QStringLiteral("m_pGroupBoxInfo"));
    auto *info = new QVBoxLayout(m_pGroupBoxInfo);
    m_pTableInfo = new KvTableView(m_pGroupBoxInfo);
    m_pTableInfo->setObjectName(QStringLiteral("m_pTableInfo"));
    info->addWidget(m_pTableInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnStart = new QPushButton(m_pGroupBoxInfo);
    m_pBtnStart->setObjectName(QStringLiteral("m_pBtnStart"));
    m_pBtnStop = new QPushButton(m_pGroupBoxInfo);
    m_pBtnStop->setObjectName(QStringLiteral("m_pBtnStop"));
    buttons->addWidget(m_pBtnStart);
    buttons->addWidget(m_pBtnStop);
    info->addLayout(buttons);
    page->addWidget(m_pGroupBoxInfo, 1);
}

void Widget_local_record_RunningInfo::setupTables()
{
    // A first setting from the loop box alone; applyRights() later narrows it by the user's right.
    m_pEditDurationDay->setEnabled(m_pCheckLoop->isChecked());
    for (QTableView *table : {static_cast<QTableView *>(m_pTableDisk),
                              static_cast<QTableView *>(m_pTableInfo)}) {
        table->verticalHeader()->hide();
        table->horizontalHeader()->show();
        table->horizontalHeader()->setStretchLastSection(true);
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        table->setFocusPolicy(Qt::NoFocus);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    m_pTableDisk->setShowGrid(false);
    m_pTableDisk->setTextElideMode(Qt::ElideMiddle);
    m_pTableInfo->setShowGrid(true);
    m_pTableInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pTableInfo->verticalHeader()->setCascadingSectionResizes(true);
    // Model and delegate are shared instances. A Qt view takes ownership of neither, so closing
    // the page does not delete them.
    m_pModel = KVLocalRecordRunningInfoModel::instance();
    m_pTableInfo->setModel(m_pModel);
    m_pTableInfo->setItemDelegate(QTableDiskDelegate::instance());
    // Group, device, channel and address: whole while the status column has room to give.
    ColumnFit::keepWhole(m_pTableInfo, {1, 2, 3, 4});
}

void Widget_local_record_RunningInfo::fillDisks()
{
    {
        // Filling changes many cells, and each change would run the header recount on a
        // half-filled table. Signals are held back for the fill and one recount is made at the
        // end. Path choosers still open are removed first, as they would cover the new text of
        // their cells.
        const QSignalBlocker block(m_pTableDisk);
        for (int r = 0; r < m_pTableDisk->rowCount(); ++r)
            m_pTableDisk->removeCellWidget(r, 1);
        KVTreeModel::instance()->fillDiskTable(m_pTableDisk);
        m_pTableDisk->horizontalHeader()->setStretchLastSection(true);
    }
    applyDiskRights();
    // Column 0 gets past the column test, so this only recounts the ticks for the header box; the
    // row number is not used.
    OnDiskItemCheckeChanged(0, 0);
}

void Widget_local_record_RunningInfo::setCaptions()
{
    m_pGroupBoxDisk->setTitle(getText(1261));
    m_pCheckLoop->setText(getText(1262));
    m_pDaysLabel->setText(getText(1263));
    m_pDaysUnit->setText(getText(1264));
    m_pChkAutoDel->setText(getText(2123));
    m_pBtnSave->setText(getText(1265));
    m_pGroupBoxInfo->setTitle(getText(1266));
    m_pBtnStart->setText(getText(1267));
    m_pBtnStop->setText(getText(1268));
}

bool Widget_local_record_RunningInfo::allowed() const
{
    KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    // No right object counts as not allowed, so the settings stay greyed until there is one.
    return right && right->canScheduleLocalRecord();
}

void Widget_local_record_RunningInfo::applyRights()
{
    // What loop recording may overwrite is a scheduling decision; starting and stopping the
    // ticked channels is not.
    const bool ok = allowed();
    m_pCheckLoop->setEnabled(ok);
    m_pChkAutoDel->setEnabled(ok);
    // The days edit needs both the right and a ticked loop box. OnLoopStateChanged() applies the
    // same pair, so the two must be kept alike.
    m_pEditDurationDay->setEnabled(ok && m_pCheckLoop->isChecked());
    m_pBtnSave->setEnabled(ok);
    m_pDiskHeaderBox->setEnabled(ok);
    applyDiskRights();
}

void Widget_local_record_RunningInfo::applyDiskRights()
{
    const bool ok = allowed();
    // Changing an item's flags makes the table emit cellChanged, although no tick has changed; the
    // blocker keeps that from running a recount for each row.
    const QSignalBlocker block(m_pTableDisk);
    for (int r = 0; r < m_pTableDisk->rowCount(); ++r) {
        if (QTableWidgetItem *check = m_pTableDisk->item(r, 0)) {
            // Without the checkable flag a tick is still drawn but cannot be changed by a click,
            // so a user without the right sees the drive choices and can still select rows.
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            if (ok)
                flags |= Qt::ItemIsUserCheckable;
            check->setFlags(flags);
        }
    }
}

void Widget_local_record_RunningInfo::curUserChangeRes()
{
    applyRights();
}

void Widget_local_record_RunningInfo::OnLoopStateChanged()
{
    m_pEditDurationDay->setEnabled(m_pCheckLoop->isChecked() && allowed());
}

void Widget_local_record_RunningInfo::OnShowOrHideDisk()
{
    if (m_pGroupBoxDisk->isVisible()) {
        m_pGroupBoxDisk->hide();
        m_pBtnShowOrHide->setIcon(QIcon(iconPath(QStringLiteral("show-up"))));
    } else {
        m_pGroupBoxDisk->show();
        m_pBtnShowOrHide->setIcon(QIcon(iconPath(QStringLiteral("hide-down"))));
    }
}

// Sets the header box from the row ticks: with four rows, no tick gives unchecked, one to three
// give partly checked and four give checked. setCheckState() does not emit clicked, so
// OnCheckDisk() is not called back from here.
void Widget_local_record_RunningInfo::OnDiskItemCheckeChanged(int, int column)
{
    if (column != 0)
        return;
    m_pDiskHeaderBox->setTristate(true);
    int checked = 0;
    const int rows = m_pTableDisk->rowCount();
    for (int r = 0; r < rows; ++r) {
        const QTableWidgetItem *item = m_pTableDisk->item(r, 0);
        // A row without an item counts as unticked, so it keeps the header box from showing fully
        // checked.
        if (item && item->checkState() == Qt::Checked)
            ++checked;
    }
    // Tested before the comparison with the row count, so an empty table, where both are 0, shows
    // unchecked rather than checked.
    if (checked == 0)
        m_pDiskHeaderBox->setCheckState(Qt::Unchecked);
    else if (checked < rows)
        m_pDiskHeaderBox->setCheckState(Qt::PartiallyChecked);
    else
        m_pDiskHeaderBox->setCheckState(Qt::Checked);
}

// Carries the header box over to all rows. The recount leaves the box tristate, so a click on an
// unchecked box first makes it partly checked; isChecked() is true for that state as well, so the
// click ticks all rows.
void Widget_local_record_RunningInfo::OnCheckDisk()
{
    m_pDiskHeaderBox->setTristate(false);
    // Read once before the loop, because every tick that changes runs OnDiskItemCheckeChanged(),
    // which rewrites the header box. With three unticked rows it passes through partly checked
    // twice before it ends at checked.
    const Qt::CheckState state = m_pDiskHeaderBox->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int r = 0; r < m_pTableDisk->rowCount(); ++r) {
        if (QTableWidgetItem *item = m_pTableDisk->item(r, 0))
            item->setCheckState(state);
    }
}

// Opens a folder chooser inside the path cell, column 1. It is refused without the scheduling
// right, while local playback is open, and for the row that is the current save path; the last two
// cases tell the user why.
void Widget_local_record_RunningInfo::OnDiskItemDoubleClick(QTableWidgetItem *item)
{
    if (!item || !item->tableWidget() || item->column() != 1)
        return;
    if (!allowed())
        return;
    KVTreeModel *tree = KVTreeModel::instance();
    if (tree->localPlaybackOpen()) {
        KVRegistryNotices::showTextId(1257);
        return;
    }
    if (item->row() == tree->currentSavePathIndex()) {
        KVRegistryNotices::showTextId(1258);
        return;
    }
    auto *chooser = new KvFileComboBox;
    chooser->addItem(item->text());
    chooser->setDialogTitle(getText(1259));
    chooser->setFileMode(2);
    chooser->setOption(1);
    chooser->setStartDirectory(item->text());
    // Connected after addItem(), since adding the first entry to an empty combo box already
    // changes its current index and would count as a choice.
    connect(chooser, &QComboBox::currentIndexChanged, this,
            [this, chooser]() { currentIndexChangedRes(chooser->currentText()); });
    // The table owns the chooser from here on and deletes it when the cell widget is removed or
    // replaced.
    m_pTableDisk->setCellWidget(item->row(), 1, chooser);
}

// The row is not passed along. The text goes to the table's current item, so this relies on the
// double-clicked path cell still being current when the choice arrives.
void Widget_local_record_RunningInfo::currentIndexChangedRes(const QString &text)
{
    if (QTableWidgetItem *item = m_pTableDisk->currentItem())
        item->setText(text);
}

void Widget_local_record_RunningInfo::currentItemChangedRes(QTableWidgetItem *current,
                                                            QTableWidgetItem *previous)
{
    // There is no previous item when the table gets its first current one, and only column 1 ever
    // holds a chooser.
    if (!previous || previous->column() != 1 || previous == current)
        return;
    auto *combo = qobject_cast<QComboBox *>(m_pTableDisk->cellWidget(previous->row(), 1));
    if (!combo || !combo->isVisible())
        return;
    // The text is taken over before the removal, because removeCellWidget() disposes of the combo
    // box it came from.
    previous->setText(combo->currentText());
    m_pTableDisk->removeCellWidget(previous->row(), 1);
}

// Checks the days before anything is written, so a refused value leaves both the configuration and
// the drive states as they were. After that the settings go to KVConfig, the ticks to the tree
// model, and the table is filled again.
void Widget_local_record_RunningInfo::OnSave()
{
    int days = 0;
    if (const QString refusal =
            LocalRecordPageRules::durationDaysRefusal(m_pEditDurationDay->text(), &days);
        !refusal.isEmpty()) {
        m_lastTip = refusal;
        m_pEditDurationDay->setFocus();
        FieldHint::show(m_pEditDurationDay, m_lastTip);
        return;
    }
    // With no current cell the row and column are -1, for which cellWidget() returns null, so
    // nothing is removed.
    if (m_pTableDisk->cellWidget(m_pTableDisk->currentRow(), m_pTableDisk->currentColumn()))
        m_pTableDisk->removeCellWidget(m_pTableDisk->currentRow(), m_pTableDisk->currentColumn());
    KVConfig *config = KVConfig::instance();
    config->m_localRecordSaveIsCover.setBool(m_pCheckLoop->isChecked());
    config->m_localRecordAutoCover.setBool(m_pChkAutoDel->isChecked());
    config->m_localRecordDurationDays.setInt(days);
    KVTreeModel *tree = KVTreeModel::instance();
    for (int r = 0; r < m_pTableDisk->rowCount(); ++r) {
        const QTableWidgetItem *item = m_pTableDisk->item(r, 0);
        // The table row doubles as the save path index, so rows must stand in the order the tree
        // model filled them. The state is Qt's own number: 2 for ticked, 0 for unticked or for a
        // row without an item.
        tree->setSavePathState(r, item ? int(item->checkState()) : int(Qt::Unchecked));
    }
    // Stored now, not only when the page goes, so a crash keeps the drive choices.
    QString why;
    const bool stored = tree->saveSavePathSettings(&why);
    // The argument is the state of the loop box, not an order to start or stop. It goes out
    // whether or not the drive choices could be stored.
    emit StopOrStartRecord(m_pCheckLoop->isChecked());
    // Save paths are one per drive: the table shows again what is really used.
    fillDisks();
    // The choices hold for this run either way; the operator must know they may not outlast it.
    if (stored)
        KVRegistryNotices::showTextId(844);
    else
        KVRegistryNotices::showText(getText(TextDriveSettingsNotSaved).arg(why));
}

void Widget_local_record_RunningInfo::OnStartCheckedRecord()
{
    if (m_pModel)
        m_pModel->startChecked();
}

void Widget_local_record_RunningInfo::OnStopCheckedRecord()
{
    if (m_pModel)
        m_pModel->stopChecked();
}

void Widget_local_record_RunningInfo::onHeaderClicked(int section)
{
    if (section != 0 || !m_pModel)
        return;
    // Only a header state of 1 clears the ticks; any other value, a mixed one included, ticks
    // every row. So a click on a mixed header first ticks all rows and a second click clears them,
    // as long as the state stays 1 in between.
    const bool check = m_pModel->headerCheckState() != 1;
    m_pModel->setHeaderCheckState(check ? 1 : 0);
    for (int r = 0; r < m_pModel->rowCount(); ++r)
        m_pModel->setData(m_pModel->index(r, 0), check, Qt::CheckStateRole);
}
