/*
 * Builds the alarm page and moves settings between the strategy objects and three panels of
 * controls. Picking a strategy loads its three configurations into m_configs and from there into
 * the panels; Save checks the texts, writes edited copies together with the ticked channels in one
 * transaction, and only then changes the shared objects and the devices' sound flags. Strategies
 * are addressed by list row, so the rows must keep the order of the manager's strategies. The
 * current user's right decides which controls are enabled.
 */
#include "Widget_AlarmConfig.h"

#include "EnterKey.h"
#include "Dialog_Base.h"
#include "FieldHint.h"
#include "NumberText.h"
#include "KVAlarmCionfigDelege.h"
#include "KVAlarmConfig.h"
#include "KVAlarmConfigModelMng.h"
#include "KVAlarmConfigStrategy.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "KvFileComboBox.h"
#include "KvTreeView.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "VexaLog.h"
#include "Widget_ConfirmBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using AlarmConfigRules::Field;
using AlarmConfigRules::InputPopupTime;
using AlarmConfigRules::InputRecordTime;
using AlarmConfigRules::MotionPopupTime;
using AlarmConfigRules::MotionRecordTime;
using AlarmConfigRules::NoField;
using AlarmConfigRules::PictureCount;
using AlarmConfigRules::Refusal;
using AlarmConfigRules::SaveInput;
using AlarmConfigRules::checkSave;
using AlarmConfigRules::nextStrategyNumber;
using AlarmConfigRules::typingTipId;

// Bit of an alarm kind in a device's alarm-sound flag word, as the distributor reads it.
quint32 soundBit(int kind)
{
    // The bits do not follow the kind numbers: kind 1 (alarm input) has bit 4 and kind 2 (video
    // loss) has bit 2. An unknown kind gives 0, which updateSoundFlags takes as nothing to do.
    return kind == 0 ? 1u : kind == 1 ? 4u : kind == 2 ? 2u : 0u;
}

QLineEdit *timeEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedWidth(70);
    // No validator: a form it would drop unsaid ("11", "+5") is taken and judged, with the
    // tip of the field while typing and its refusal at Save.
    return edit;
}

QCheckBox *checkBox(QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setFixedWidth(150);
    return box;
}

// The label stays blank until setTexts looks up the id kept in its textId property, so a label
// left out of the list would never get its words.
QLabel *label(QWidget *parent, QList<QLabel *> &labels, int textId)
{
    auto *l = new QLabel(parent);
    l->setProperty("textId", textId);
    labels.append(l);
    return l;
}
} // namespace

// The form must exist before the list is filled and the first strategy shown, and
// setControlsDisabled and setTexts reach into every panel, so they run after setupForm too.
Widget_AlarmConfig::Widget_AlarmConfig(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_AlarmConfig"));
    resize(529, 476);
    // A dialog result of 0 is the yes; any other result keeps the strategy. setConfirmRunner can
    // replace this question.
    m_confirm = [this]() {
        Dialog_Base dialog(new Widget_ConfirmBox(getText(860)), getText(1633), this);
        return dialog.exec() == 0;
    };
    setupForm();
    KVAlarmConfigModelMng::instance()->fillStrategyList(m_pList);
    if (m_pList->count() > 0) {
        m_pList->setCurrentRow(0);
        // Called directly because setCurrentRow does not emit itemClicked, and the signals are not
        // connected yet anyway.
        itemClickRes(m_pList->item(0));
    }
    // Replaces the separate frame names given in setupForm, so from here on the three panels share
    // one object name.
    for (Panel *p : {&m_motion, &m_videoLoss, &m_input})
        p->frame->setObjectName(QStringLiteral("AlarmSettingPanel"));
    connect(m_pNew, &QPushButton::clicked, this, &Widget_AlarmConfig::addStrategy);
    connect(m_pDelete, &QPushButton::clicked, this, &Widget_AlarmConfig::delStraTegy);
    connect(m_pSave, &QPushButton::clicked, this, &Widget_AlarmConfig::SaveConcreteStrategy);
    connect(m_pTree, &QAbstractItemView::doubleClicked, this,
            &Widget_AlarmConfig::clickTreeItemRes);
    connect(m_pList, &QListWidget::itemClicked, this, &Widget_AlarmConfig::itemClickRes);
    connect(m_pList, &QListWidget::currentItemChanged, this,
            &Widget_AlarmConfig::currentItemChangedres);
    connectPanel(m_motion);
    connectPanel(m_videoLoss);
    connectPanel(m_input);
    connect(m_input.pictureCount, &QLineEdit::textEdited, this,
            &Widget_AlarmConfig::validateLineEdit);
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this,
                &Widget_AlarmConfig::curUserChangeRes);
    setControlsDisabled(!allowed());
    setTexts();
}

Widget_AlarmConfig::~Widget_AlarmConfig()
{
    // Left without saving, the page asks nothing (as ever) and its ticks go with it.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->dropUnsavedTicks(KVGroupsModel::AlarmTicks);
}

// Creates every control without words; setTexts fills those in later. Three columns: the tree, the
// strategy list with its buttons, and the panels with Save.
void Widget_AlarmConfig::setupForm()
{
    auto *layout = new QHBoxLayout(this);
    m_pTree = new KvTreeView(this);
    m_pTree->setObjectName(QStringLiteral("m_pTreeView"));
    // The tree and the list give up some width before the page must scroll: at a fixed 210
    // and 200 pixels the page needed 842 in an 800-pixel window.
    m_pTree->setMinimumWidth(170);
    m_pTree->setMaximumWidth(210);
    // Without a groups model the tree stays empty, and the other methods test for the missing
    // model in the same way.
    if (KVGroupsModel *groups = KVGroupsModel::current()) {
        m_pTree->setModel(groups);
        m_pTree->setObjectName(QStringLiteral("TreeView"));
    }
    m_pTree->setHeaderHidden(true);
    m_pTree->setAnimated(true);
    m_pTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A view does not take ownership of its delegate, so the tree is made its parent to have it
    // deleted along with the tree.
    m_pTree->setItemDelegate(new KVAlarmCionfigDelege(m_pTree));
    m_pTree->setIconSize(QSize(25, 25));
    layout->addWidget(m_pTree);

    auto *middle = new QVBoxLayout;
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("listWidget"));
    m_pList->setMinimumWidth(160);
    m_pList->setMaximumWidth(200);
    middle->addWidget(m_pList);
    auto *buttons = new QHBoxLayout;
    m_pNew = new QPushButton(this);
    m_pNew->setObjectName(QStringLiteral("m_pNewStartrgy"));
    m_pNew->setMinimumSize(50, 30);
    m_pNew->setMaximumSize(110, 30);
    m_pDelete = new QPushButton(this);
    EnterKey::keepOff(m_pDelete);
    m_pDelete->setObjectName(QStringLiteral("m_pDelStrategy"));
    m_pDelete->setMinimumSize(50, 30);
    m_pDelete->setMaximumSize(70, 30);
    buttons->addWidget(m_pNew);
    buttons->addWidget(m_pDelete);
    middle->addLayout(buttons);
    layout->addLayout(middle);

    auto *right = new QVBoxLayout;
    m_motion.title = new QLabel(this);
    m_motion.title->setObjectName(QStringLiteral("label"));
    right->addWidget(m_motion.title);
    right->addWidget(buildPanel(m_motion, true, false));
    m_videoLoss.title = new QLabel(this);
    m_videoLoss.title->setObjectName(QStringLiteral("label_2"));
    right->addWidget(m_videoLoss.title);
    right->addWidget(buildPanel(m_videoLoss, false, false));
    m_input.title = new QLabel(this);
    m_input.title->setObjectName(QStringLiteral("label_3"));
    right->addWidget(m_input.title);
    right->addWidget(buildPanel(m_input, true, true));
    m_pSave = new QPushButton(this);
    m_pSave->setObjectName(QStringLiteral("m_strategySave"));
    m_pSave->setFixedHeight(30);
    right->addWidget(m_pSave, 0, Qt::AlignRight);
    // The stretch takes up spare height below Save, so the panels stay at the top; the column's
    // own stretch of 1 gives it the spare width.
    right->addStretch(1);
    layout->addLayout(right, 1);
    m_motion.frame->setObjectName(QStringLiteral("m_pmotionPanel"));
    m_videoLoss.frame->setObjectName(QStringLiteral("m_VideoLostPannel"));
    m_input.frame->setObjectName(QStringLiteral("m_IOPannel"));
}

// Without full only the sound row is built and the capture, record and popup pointers stay null,
// which is why the other methods test them. withCount counts only together with full. The rows are
// fixed: 0 capture, 1 record, 2 popup, 3 sound, 4 sound file.
QFrame *Widget_AlarmConfig::buildPanel(Panel &p, bool full, bool withCount)
{
    p.frame = new QFrame(this);
    auto *grid = new QGridLayout(p.frame);
    grid->setContentsMargins(40, 20, 10, 20);
    if (full) {
        p.capture = checkBox(p.frame);
        grid->addWidget(p.capture, 0, 0);
        if (withCount) {
            // The picture count is stored and edited but not used: hidden, it keeps its value.
            QLabel *countLabel = label(p.frame, p.labels, 853);
            p.pictureCount = new QLineEdit(p.frame);
            p.pictureCount->setFixedWidth(70);
            grid->addWidget(countLabel, 0, 1);
            grid->addWidget(p.pictureCount, 0, 2);
            countLabel->setVisible(false);
            p.pictureCount->setVisible(false);
        }
        p.record = checkBox(p.frame);
        p.recordTime = timeEdit(p.frame);
        grid->addWidget(p.record, 1, 0);
        grid->addWidget(label(p.frame, p.labels, 848), 1, 1);
        grid->addWidget(p.recordTime, 1, 2);
        p.recordUnit = label(p.frame, p.labels, 856);
        grid->addWidget(p.recordUnit, 1, 3);
        p.popup = checkBox(p.frame);
        p.popupTime = timeEdit(p.frame);
        grid->addWidget(p.popup, 2, 0);
        grid->addWidget(label(p.frame, p.labels, 851), 2, 1);
        grid->addWidget(p.popupTime, 2, 2);
        grid->addWidget(label(p.frame, p.labels, 856), 2, 3);
    }
    p.sound = checkBox(p.frame);
    grid->addWidget(p.sound, 3, 0);
    // The sound played comes from the client settings; the stored path is kept as it is.
    QLabel *fileLabel = label(p.frame, p.labels, 841);
    fileLabel->setFixedWidth(110);
    p.soundFile = new KvFileComboBox(p.frame);
    p.soundFile->setFixedWidth(200);
    grid->addWidget(fileLabel, 4, 0);
    grid->addWidget(p.soundFile, 4, 1, 1, 3);
    fileLabel->setVisible(false);
    p.soundFile->setVisible(false);
    return p.frame;
}

// The capture box is left out because no other control depends on it. textEdited fires only for
// the user's typing, so the texts set by showConfig or cleared by clearPanels raise no tip.
void Widget_AlarmConfig::connectPanel(const Panel &p)
{
    for (QCheckBox *box : {p.record, p.popup, p.sound}) {
        if (box)
            connect(box, &QCheckBox::stateChanged, this, &Widget_AlarmConfig::stateChangedRes);
    }
    for (QLineEdit *edit : {p.recordTime, p.popupTime}) {
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, &Widget_AlarmConfig::validateLineEdit);
    }
}

// A missing right object counts as no right, so the page starts locked until there is one.
bool Widget_AlarmConfig::allowed() const
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && right->canConfigureAlarms();
}

// Enabling does not simply switch everything on: a time edit also needs its box ticked, so a user
// change cannot open the time of a linkage that is off.
void Widget_AlarmConfig::setControlsDisabled(bool disabled)
{
    const bool on = !disabled;
    for (const Panel *p : {&m_motion, &m_videoLoss, &m_input}) {
        for (QCheckBox *box : {p->capture, p->record, p->popup, p->sound}) {
            if (box)
                box->setEnabled(on);
        }
        p->soundFile->setEnabled(on);
        if (p->pictureCount)
            p->pictureCount->setEnabled(on);
        if (p->recordTime)
            p->recordTime->setEnabled(on && p->record->isChecked());
        if (p->popupTime)
            p->popupTime->setEnabled(on && p->popup->isChecked());
    }
    // Only the motion panel's unit label follows the right here; the other labels keep their
    // state.
    m_motion.recordUnit->setEnabled(on);
    m_pNew->setEnabled(on);
    m_pDelete->setEnabled(on);
    m_pSave->setEnabled(on);
}

// Asks for the right again, as the new user may differ from the one the controls were last set
// for.
void Widget_AlarmConfig::curUserChangeRes()
{
    setControlsDisabled(!allowed());
}

// Works only as the slot of a box's signal, since sender() tells which box changed. The null
// record and popup pointers of the video-loss panel match no real sender.
void Widget_AlarmConfig::stateChangedRes(int state)
{
    // The right is tested here too, because setChecked from code also fires this signal and must
    // not open an edit for a user who may not configure.
    const bool on = state == Qt::Checked && allowed();
    QObject *box = sender();
    for (const Panel *p : {&m_motion, &m_videoLoss, &m_input}) {
        if (box == p->record)
            p->recordTime->setEnabled(on);
        else if (box == p->popup)
            p->popupTime->setEnabled(on);
        else if (box == p->sound)
            p->soundFile->setEnabled(on);
    }
}

// Leaves blank texts, which checkSave refuses as no numbers, so a Save on untouched cleared panels
// stores nothing.
void Widget_AlarmConfig::clearPanels()
{
    for (const Panel *p : {&m_motion, &m_videoLoss, &m_input}) {
        for (QCheckBox *box : {p->capture, p->record, p->popup, p->sound}) {
            if (box)
                box->setChecked(false);
        }
        for (QLineEdit *edit : {p->recordTime, p->popupTime, p->pictureCount}) {
            if (edit)
                edit->clear();
        }
        // showConfig inserts the path as a new entry, so without this the entries of earlier
        // strategies would pile up.
        p->soundFile->clear();
    }
}

// Fills one panel from its configuration; copyPanel is the way back. Expects a panel emptied by
// clearPanels.
void Widget_AlarmConfig::showConfig(Panel &p, const KVAlarmConfig *c)
{
    const bool may = allowed();
    if (p.capture)
        p.capture->setChecked(c->TriggerCapture);
    if (p.record) {
        p.record->setChecked(c->TriggerRecord);
        p.recordTime->setText(QString::number(c->TriggerRecordTime));
        // Set by hand although stateChangedRes does the same: setChecked emits nothing when the
        // state stays as it was, for example from off to off.
        p.recordTime->setEnabled(may && c->TriggerRecord);
    }
    if (p.popup) {
        p.popup->setChecked(c->TriggerPopup);
        p.popupTime->setText(QString::number(c->TriggerPopupTime));
        p.popupTime->setEnabled(may && c->TriggerPopup);
    }
    p.sound->setChecked(c->TriggerSound);
    p.soundFile->insertItem(0, QIcon(), c->SoundFilePath);
    // The path must be the current entry, because copyPanel reads it back through currentText at
    // Save.
    p.soundFile->setCurrentIndex(0);
    p.soundFile->setEnabled(may && c->TriggerSound);
    if (p.pictureCount)
        p.pictureCount->setText(QString::number(c->CapturePicCount));
}

void Widget_AlarmConfig::showConfigs()
{
    if (m_configs.size() != 3) {
        KVRegistryNotices::showText(getText(843));
        return;
    }
    // Each configuration finds its panel by its alarm type, so their order in the list does not
    // matter.
    for (const KVAlarmConfig *c : std::as_const(m_configs)) {
        if (c->AlarmType == KVAlarmConfig::Motion)
            showConfig(m_motion, c);
        else if (c->AlarmType == KVAlarmConfig::AlarmInput)
            showConfig(m_input, c);
        else if (c->AlarmType == KVAlarmConfig::VideoLoss)
            showConfig(m_videoLoss, c);
    }
}

// Shows the strategy of a row and makes it the one the tree ticks for. It serves clicks as well as
// direct calls from the constructor, addStrategy and clickTreeItemRes; a null item or one from
// another list gives row -1 and changes nothing.
void Widget_AlarmConfig::itemClickRes(QListWidgetItem *item)
{
    const int row = item ? m_pList->row(item) : -1;
    if (row < 0 || row >= m_pList->count())
        return;
    clearPanels();
    m_configs = KVAlarmConfigModelMng::instance()->configsOfStrategyAt(row);
    // A strategy is shown only with its three configurations, one per alarm kind. With any other
    // number the panels stay blank, a notice appears and the tree's current configuration is left
    // alone.
    if (m_configs.size() == 3) {
        showConfigs();
        if (KVGroupsModel *groups = KVGroupsModel::current())
            groups->setCurrentAlarmConfig(m_configs.first()->StrategyID);
    } else {
        KVRegistryNotices::showText(getText(842));
    }
}

void Widget_AlarmConfig::currentItemChangedres(QListWidgetItem *, QListWidgetItem *)
{
}

// Ties the widget-free field names to the edits: Save goes from a refused field to its edit, and
// validateLineEdit searches the same table the other way round. NoField gives null, which showTip
// accepts.
QLineEdit *Widget_AlarmConfig::editOf(Field field) const
{
    switch (field) {
    case InputPopupTime:
        return m_input.popupTime;
    case MotionPopupTime:
        return m_motion.popupTime;
    case MotionRecordTime:
        return m_motion.recordTime;
    case PictureCount:
        return m_input.pictureCount;
    case InputRecordTime:
        return m_input.recordTime;
    default:
        return nullptr;
    }
}

void Widget_AlarmConfig::showTip(QLineEdit *edit, int textId)
{
    // Noted before the null test, so lastTipId reports the refusal even when there is no edit to
    // point at.
    m_lastTipId = textId;
    if (!edit)
        return;
    edit->setFocus();
    // The minutes text has its range filled in, here 1 to 10, so it cannot come straight from the
    // language table like the others.
    FieldHint::show(edit, textId == AlarmConfigRules::MinutesText
                              ? NumberText::rangeMessage(QString(), AlarmConfigRules::MinMinutes,
                                                         AlarmConfigRules::MaxMinutes)
                              : getText(textId));
}

// Runs on each keystroke in a time or count edit. A good text shows no tip but leaves m_lastTipId
// as it was; only a Save that passes the checks sets it back to 0.
void Widget_AlarmConfig::validateLineEdit(const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    Field field = NoField;
    for (Field f : {InputPopupTime, MotionPopupTime, MotionRecordTime, PictureCount,
                    InputRecordTime}) {
        if (editOf(f) == edit)
            field = f;
    }
    if (const int tip = typingTipId(field, text))
        showTip(edit, tip);
}

// Adds the strategy through the manager first and touches the list only when that succeeded, so a
// failure leaves no row without a strategy behind it.
void Widget_AlarmConfig::addStrategy()
{
    QStringList names;
    for (int i = 0; i < m_pList->count(); ++i)
        names.append(m_pList->item(i)->text());
    // The length of text 863 is what gets cut off each name before its number is read, so it has
    // to match what text 862 puts in front of %1.
    const int number = nextStrategyNumber(names, int(getText(863).size()));
    const QString name = getText(862).replace(QLatin1String("%1"), QString::number(number));
    KVAlarmConfigStrategy *strategy = KVAlarmConfigModelMng::instance()->addStrategy(name);
    if (!strategy)
        return;
    auto *item = new QListWidgetItem(name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setSizeHint(QSize(0, 25));
    // Appended at the end: the row is later used as the index into the manager's strategies.
    m_pList->addItem(item);
    m_pList->setCurrentItem(item);
    // setCurrentItem does not emit itemClicked, so the panels are loaded by hand.
    itemClickRes(item);
    // Set again from the strategy itself, because itemClickRes sets it only when three
    // configurations were found.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->setCurrentAlarmConfig(strategy->ID);
}

// An empty confirm runner counts as a no, so nothing is deleted without an answer.
void Widget_AlarmConfig::delStraTegy()
{
    const int row = m_pList->currentRow();
    if (!m_confirm || !m_confirm())
        return;
    KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
    const KVAlarmConfigStrategy *strategy =
        row >= 0 && row < manager->strategies().size() ? manager->strategies().at(row) : nullptr;
    // The ID is taken before the delete, since the strategy object must not be read afterwards. It
    // stays -1 when no row is current.
    const qint64 id = strategy ? strategy->ID : -1;
    if (!manager->deleteStrategyAt(row))
        return;
    // Only a strategy that is gone leaves its channels: a refused delete keeps them assigned.
    if (KVGroupsModel *groups = KVGroupsModel::current())
        groups->detachAlarmConfig(id);
    // takeItem hands the item over to the caller, so it is deleted here. Removing the same row the
    // manager removed keeps both lists in step.
    delete m_pList->takeItem(row);
}

// A double click on a channel jumps to the strategy it is assigned to. Any other node only brings
// a notice, and an invalid index nothing at all.
void Widget_AlarmConfig::clickTreeItemRes(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    KVGroupsModel *groups = KVGroupsModel::current();
    auto *channel = groups && groups->nodeKind(index) == OBJECT_CHANNEL
                        ? qobject_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index))
                        : nullptr;
    if (!channel) {
        KVRegistryNotices::showText(getText(852));
        return;
    }
    // The strategy its box shows, a tick not yet saved included.
    const qint64 shown = groups->shownAlarmConfig(channel);
    // -1 stands for a channel without a strategy. For the strategy already being edited a reload
    // would throw away unsaved panel edits, so it stops as well.
    if (shown == -1 || shown == groups->currentAlarmConfig())
        return;
    const KVAlarmConfigStrategy *strategy =
        KVAlarmConfigModelMng::instance()->findStrategy(shown);
    if (!strategy)
        return;
    // The list items hold only names, so the row is found by the exact name and not by the ID.
    const QList<QListWidgetItem *> items = m_pList->findItems(strategy->Name, Qt::MatchExactly);
    if (items.isEmpty())
        return;
    m_pList->setCurrentItem(items.first());
    itemClickRes(items.first());
}

// Reads a panel into a configuration, normally a copy made by Save. The sound fields come first
// because they are all the video-loss panel has; it leaves at the missing record box and its other
// values stay untouched.
void Widget_AlarmConfig::copyPanel(const Panel &p, KVAlarmConfig *c) const
{
    c->TriggerSound = p.sound->isChecked();
    c->SoundFilePath = p.soundFile->currentText();
    if (!p.record)
        return;
    c->TriggerCapture = p.capture->isChecked();
    c->TriggerRecord = p.record->isChecked();
    // toInt gives 0 for a text that is no number, so checkSave must have passed before. The time
    // is stored even with the box off: "20" is kept as 20.
    c->TriggerRecordTime = p.recordTime->text().toInt();
    c->TriggerPopup = p.popup->isChecked();
    c->TriggerPopupTime = p.popupTime->text().toInt();
    if (p.pictureCount)
        c->CapturePicCount = p.pictureCount->text().toInt();
}

// Carries one configuration's sound setting to every channel assigned to its strategy. It changes
// only the bit of its own kind, so the three configurations of a strategy can be applied one after
// another in any order.
void Widget_AlarmConfig::updateSoundFlags(const KVAlarmConfig *config)
{
    KVGroupsModel *groups = KVGroupsModel::current();
    const quint32 bit = soundBit(config->AlarmType);
    if (!groups || !bit)
        return;
    for (KVGroup *g : groups->groups()) {
        for (KVGroupDevice *gd : g->groupDevices()) {
            for (KVGroupChannel *ch : gd->groupChannels()) {
                KVDevice *device = ch->m_device;
                if (!device || ch->m_alarmConfigID != config->StrategyID)
                    continue;
                // The word of the channel's own number: the one the distributor tests.
                const quint32 word = device->alarmSoundKinds(ch->NO);
                device->clearAlarmSoundKinds(ch->NO);
                device->addAlarmSoundKinds(ch->NO, config->TriggerSound ? word | bit
                                                                        : word & ~bit);
            }
        }
    }
}

// Changes no shared configuration; on success the caller still has to copy the edits over. If the
// transaction cannot be started nothing is written.
bool Widget_AlarmConfig::writeConfigs(const QList<KVAlarmConfig *> &edited)
{
    SqlConnection conn;
    if (!conn.beginTransaction())
        return false;
    KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
    bool ok = true;
    // After the first failed save the && skips the remaining ones, and the assignments below, and
    // control falls through to the rollback.
    for (const KVAlarmConfig *c : edited)
        ok = ok && manager->saveConfig(c);
    KVGroupsModel *groups = KVGroupsModel::current();
    KVGroupsModel::AssignmentWrites writes;
    // Without a groups model there are no ticks to store, and the configurations alone are
    // committed.
    ok = ok && (!groups || groups->writeAlarmConfigAssignments(&writes));
    if (ok && conn.commit()) {
        // Only rows that reached the file count as stored: the ticks they hold take effect.
        if (groups)
            groups->assignmentsStored(writes);
        return true;
    }
    // Reached by a failed write and by a failed commit alike, so panels and channels are stored
    // together or not at all.
    conn.rollback();
    return false;
}

void Widget_AlarmConfig::SaveConcreteStrategy()
{
    // Takes all the texts and box states at once, so the checks need no widgets.
    SaveInput in;
    in.inputPopupTime = m_input.popupTime->text();
    in.inputPopupOn = m_input.popup->isChecked();
    in.motionPopupTime = m_motion.popupTime->text();
    in.motionPopupOn = m_motion.popup->isChecked();
    in.motionRecordTime = m_motion.recordTime->text();
    in.motionRecordOn = m_motion.record->isChecked();
    in.pictureCount = m_input.pictureCount->text();
    in.inputRecordTime = m_input.recordTime->text();
    in.inputRecordOn = m_input.record->isChecked();
    const Refusal refusal = checkSave(in);
    if (refusal.refused()) {
        // The first refused field gets the focus and the tip; nothing has been written or changed
        // by then.
        showTip(editOf(refusal.field), refusal.textId);
        return;
    }
    m_lastTipId = 0;
    KVAlarmConfigModelMng *manager = KVAlarmConfigModelMng::instance();
    if (manager->refuseUnreadSettings())
        return;
    // Judged above, stored here, applied last: the linkage reads the shared objects, which
    // take the edits only once their rows hold them.
    QList<KVAlarmConfig *> edited;
    for (const KVAlarmConfig *c : std::as_const(m_configs)) {
        // The copy has no parent, so it belongs to this method until qDeleteAll below.
        auto *copy = new KVAlarmConfig(c->StrategyID, nullptr);
        copy->ID = c->ID;
        copy->AlarmType = c->AlarmType;
        // All values are copied before the panel is laid over them, so those the panel does not
        // show, such as the video-loss times, are written back unchanged.
        copy->copyValuesFrom(*c);
        if (c->AlarmType == KVAlarmConfig::Motion)
            copyPanel(m_motion, copy);
        else if (c->AlarmType == KVAlarmConfig::AlarmInput)
            copyPanel(m_input, copy);
        else if (c->AlarmType == KVAlarmConfig::VideoLoss)
            copyPanel(m_videoLoss, copy);
        edited.append(copy);
    }
    const bool ok = writeConfigs(edited);
    if (ok) {
        // The copies were appended in the order of m_configs, so equal indexes belong together.
        for (int i = 0; i < m_configs.size(); ++i)
            m_configs.at(i)->copyValuesFrom(*edited.at(i));
        // Every strategy's sound, as channels may have moved between strategies.
        for (const KVAlarmConfig *c : manager->configs())
            updateSoundFlags(c);
    }
    // The copies go whether the write succeeded or not; the shared objects have taken their values
    // by now or keep the old ones.
    qDeleteAll(edited);
    KVRegistryNotices::showText(getText(ok ? 844 : 3900));
}

// Needs the finished form. Panel boxes that were not built are skipped, and each label is filled
// from its own textId, so a new label needs no line here.
void Widget_AlarmConfig::setTexts()
{
    m_pNew->setText(getText(854));
    m_pDelete->setText(getText(858));
    m_pSave->setText(getText(845));
    m_motion.title->setText(getText(855));
    m_videoLoss.title->setText(getText(837));
    m_input.title->setText(getText(857));
    for (const Panel *p : {&m_motion, &m_videoLoss, &m_input}) {
        if (p->capture)
            p->capture->setText(getText(840));
        if (p->record)
            p->record->setText(getText(838));
        if (p->popup)
            p->popup->setText(getText(839));
        p->sound->setText(getText(861));
        p->soundFile->setDialogTitle(getText(841));
        for (QLabel *l : p->labels)
            l->setText(getText(l->property("textId").toInt()));
    }
}
