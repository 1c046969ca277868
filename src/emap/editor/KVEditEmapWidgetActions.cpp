// The map editor's object actions: drops from the channel tree, hot regions, renaming and
// colouring, deletion, channels leaving the group tree, and alarms.
#include "KVEditEmapWidget.h"

#include "Dialog_Base.h"
#include "EmapChannelRemovals.h"
#include "EmapColors.h"
#include "EmapDialogRunner.h"
#include "EmapDrag.h"
#include "KVCurUserRight.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapObject.h"
#include "KVEmapObjectTable.h"
#include "KVEmapTable.h"
#include "KVEmapTreeView.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVPicLable.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "Widget_ConfirmBox.h"
#include "Widget_emap_Object.h"
#include "Widget_emap_addHotRegion.h"
#include "Widget_emap_modify_object.h"
#include "widget_emap_thumbnails_preview.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSqlQuery>
#include <QTableWidget>

#include <cmath>

namespace {
// Walks groups, then devices, then channels, and returns the first channel with this ID. The
// result is the tree's own object, not a copy. It is null when there is no groups model or no
// match, so each caller has to cope with null.
KVGroupChannel *findChannel(qint64 id)
{
    KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
    if (!groups)
        return nullptr;
    for (KVGroup *g : groups->groups()) {
        for (KVGroupDevice *gd : g->groupDevices()) {
            for (KVGroupChannel *ch : gd->groupChannels()) {
                if (ch->ID == id)
                    return ch;
            }
        }
    }
    return nullptr;
}

// Changes the mark in memory only; the database is not touched. A null channel is ignored, so a
// failed findChannel() can be passed straight in. Pass refresh = false when the channel's tree row
// is on its way out and must not be redrawn.
void setHotSpotFlag(KVGroupChannel *channel, bool on, bool refresh = true)
{
    if (!channel)
        return;
    channel->m_isHotSpot = on;
    if (refresh) {
        if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel())
            groups->refreshNode(channel);
    }
}
} // namespace

// With no rights object at hand the answer is no: editing is refused rather than allowed by
// default.
bool KVEditEmapWidget::mayEdit() const
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    return right && right->canUseEmap();
}

bool KVEditEmapWidget::acceptsDrag(const QDropEvent *event) const
{
    const QMimeData *data = event->mimeData();
    // QDropEvent::source() gives a widget only for drags begun in this application, and the cast
    // turns anything but a channel tree into null. The source recorded with the mime data is the
    // second way to recognise the tree.
    const bool fromTree = qobject_cast<KVEmapTreeView *>(event->source())
                          || qobject_cast<KVEmapTreeView *>(EmapDrag::sourceOf(data));
    return fromTree && m_editMode && event->mimeData()->hasFormat(EmapDrag::Format);
}

void KVEditEmapWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The missing right is tested apart from the rest so that it gets its own notice. A foreign
    // drag, a canvas outside edit mode and a canvas with no map all fall through to the general
    // one below.
    if (acceptsDrag(event) && m_openMap) {
        if (!mayEdit()) {
            KVRegistryNotices::showTextId(1482);
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    KVRegistryNotices::showTextId(465);
    event->ignore();
}

void KVEditEmapWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Runs again as the pointer moves, so a refusal here is silent; the notices belong to
    // dragEnterEvent(). A point outside m_target is refused, but the drag can become acceptable
    // again once it is back inside.
    if (acceptsDrag(event) && m_openMap && mayEdit()
        && m_target.contains(event->position())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->ignore();
}

void KVEditEmapWidget::dropEvent(QDropEvent *event)
{
    const QPointF p = event->position();
    // Every condition is tested anew instead of relying on the earlier drag events, and the open
    // map's record is needed too, since its ID goes into the new row.
    if (!acceptsDrag(event) || !m_openMap || !m_openMap->emap() || !mayEdit()
        || !m_target.contains(p)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    KVGroupChannel *channel = findChannel(EmapDrag::channelId(event->mimeData()));
    if (!channel) {
        KVRegistryNotices::showTextId(466);
        return;
    }
    auto *record = new KVEmapObject;
    record->Type = KVEmapObject::HotSpot;
    record->EmapID = m_openMap->emap()->ID;
    record->ChannelID = channel->ID;
    record->LinkMapID = 0;
    record->Name = channel->Name;
    // The record keeps map coordinates, while p is in the canvas's own pixels. The widget is
    // placed further down from p itself, not from the stored values.
    const QPointF at = mapPoint(p);
    record->CoordinateX = at.x();
    record->CoordinateY = at.y();
    bool stored = false;
    {
        KVEmapObjectTable table;
        stored = table.insert(record);
    }
    // The tree mark, the model and the canvas follow only a stored row, so a failed insert leaves
    // all three as they were. From addObjectWidget() on, the widget owns the record and deletes it
    // in its destructor; on failure it must be deleted here.
    if (stored) {
        setHotSpotFlag(channel, true);
        if (m_model)
            m_model->addChannelEmap(int(channel->ID), int(record->EmapID));
        Widget_emap_Object *object = addObjectWidget(record);
        object->select();
        object->show();
        // Has to come before setSelected(): the old selection is read here so its corner marks can
        // be taken off before the new object replaces it.
        if (Widget_emap_Object *previous = selectedObject())
            previous->unselect();
        m_overview->setSelected(object);
        object->placeAt(QPoint(int(p.x()), int(p.y())));
        object->raise();
        // The new object was just raised above its siblings, so the overview is raised after it to
        // stay on top.
        m_overview->raise();
        // Remembers the channel by ID so that deleting the hot spot can clear its tree mark
        // without searching the tree.
        m_hotSpotChannels.insert(int(channel->ID), channel);
        nameHotSpot(object);
    } else {
        delete record;
        KVRegistryNotices::showTextId(466);
    }
    emit showEditEmapObjectButton(true, 0);
}

void KVEditEmapWidget::addHotRegion()
{
    if (!m_openMap || !m_openMap->emap())
        return;
    if (!mayEdit()) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    QList<KVEmap *> linkable;
    {
        KVEmapTable table;
        SqlRead<QList<KVEmap *>> read = table.selectLinkable(int(m_openMap->emap()->ID));
        if (!read.ok()) {
            // Not read is not "no map left to lead to".
            KVRegistryNotices::showText(getText(kMapObjectsNotReadText).arg(read.error()));
            return;
        }
        linkable = read.take();
    }
    if (linkable.isEmpty()) {
        KVRegistryNotices::showTextId(460);
        return;
    }
    auto *form = new Widget_emap_addHotRegion(m_openMap, linkable, this);
    Dialog_Base dialog(form, getText(461));
    dialog.activateWindow();
    const int result = EmapDialogRunner::run(&dialog);
    if (result == 1) {
        // The centre of m_target, cut to whole pixels: x = 10 and width = 101 give 60.5, hence 60.
        // The same whole point is converted for the record and used to place the widget, so both
        // mean one spot. All regions added in one go start there, on top of each other.
        const QPoint c(int(std::trunc(m_target.x() + m_target.width() * 0.5)),
                       int(std::trunc(m_target.y() + m_target.height() * 0.5)));
        const QPointF at = mapPoint(c);
        QTableWidget *table = form->mapsTable();
        // Row n of the table stands for linkable[n], so the table must keep the list's order. The
        // second bound stops the loop from reading past the list if the table has more rows.
        for (int row = 0; row < table->rowCount() && row < linkable.size(); ++row) {
            if (table->item(row, 0)->checkState() != Qt::Checked)
                continue;
            auto *record = new KVEmapObject;
            record->Type = KVEmapObject::HotRegion;
            record->EmapID = m_openMap->emap()->ID;
            record->LinkMapID = linkable.at(row)->ID;
            record->ChannelID = 0;
            record->Name = table->item(row, 1)->text();
            const QString colour = table->item(row, 2)->text();
            // A colour with a known key is stored by that key; one without is stored as the text
            // shown in the table.
            const QString key = EmapColors::keyOf(colour);
            record->ColorName = key.isEmpty() ? colour : key;
            record->CoordinateX = at.x();
            record->CoordinateY = at.y();
            bool stored = false;
            {
                KVEmapObjectTable objects;
                stored = objects.insert(record);
            }
            // One failed insert costs only its own region: the record is freed, a notice is shown
            // and the remaining checked rows are still tried.
            if (!stored) {
                delete record;
                KVRegistryNotices::showTextId(462);
                continue;
            }
            Widget_emap_Object *object = addObjectWidget(record);
            object->placeAt(c);
            object->show();
            object->raise();
            m_overview->raise();
            emit showEditEmapObjectButton(true, 1);
        }
    }
    // The maps became this function's to free with take(). The new records hold only their IDs and
    // copied texts, so none of them points into this list.
    qDeleteAll(linkable);
}

void KVEditEmapWidget::modifyEmapObject()
{
    setEditMode(true);
    Widget_emap_Object *object = selectedObject();
    if (!object) {
        KVRegistryNotices::showTextId(454);
        return;
    }
    KVEmapObject *record = object->emapObject();
    if (!record) {
        KVRegistryNotices::showTextId(457);
        return;
    }
    if (!mayEdit()) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    auto *form = new Widget_emap_modify_object(record, this);
    // Both connections are a live preview: they repaint the selected object while the dialog is
    // open and leave the record alone, which is what makes undoing possible afterwards.
    connect(form, &Widget_emap_modify_object::textColorChange, this,
            &KVEditEmapWidget::updateEmapObjectColor);
    connect(form, &Widget_emap_modify_object::objectNameChange, this,
            &KVEditEmapWidget::updateEmapObjectName);
    const int titleId = record->Type == KVEmapObject::HotSpot    ? 458
                        : record->Type == KVEmapObject::HotRegion ? 459
                                                                  : 0;
    Dialog_Base dialog(form, titleId ? getText(titleId) : QString());
    dialog.activateWindow();
    const int result = EmapDialogRunner::run(&dialog);
    // Only -1 counts as a cancel here; any other result goes on to the name check and the update.
    bool restore = result == -1;
    // What the dialog refused is never stored, however it closed.
    if (!restore) {
        if (const QString why =
                Widget_emap_modify_object::nameRefusal(form->nameEdit()->text(), record->Type);
            !why.isEmpty()) {
            KVRegistryNotices::showText(why);
            restore = true;
        }
    }
    if (!restore) {
        // The update works on a copy so the record changes only once the database has. If "Gate"
        // is renamed "Door" and the update fails, the record still says "Gate" and the restore
        // step below puts that back on the canvas.
        KVEmapObject copy;
        copy = *record;
        copy.Name = form->nameText();
        copy.ColorName = form->colorName();
        bool stored = false;
        {
            KVEmapObjectTable table;
            stored = table.update(&copy);
        }
        if (stored) {
            record->Name = copy.Name;
            record->ColorName = copy.ColorName;
            object->setTextColor(EmapColors::colorOf(record->ColorName));
            object->setObjectText(record->Name);
            // Must follow both the new record name and setObjectText(): the latter sets the bare
            // name as tool tip, and this rebuilds it from the record with device and channel.
            object->refreshToolTip();
        } else {
            restore = true;
        }
    }
    // Takes the preview back by redrawing from the record, which still holds the old name and
    // colour on each path that leads here.
    if (restore) {
        object->setTextColor(EmapColors::colorOf(record->ColorName));
        object->setObjectText(record->Name);
    }
}

void KVEditEmapWidget::updateEmapObjectColor(const QString &color)
{
    if (Widget_emap_Object *object = selectedObject())
        object->setTextColor(EmapColors::colorOf(color));
}

void KVEditEmapWidget::updateEmapObjectName(const QString &name)
{
    if (Widget_emap_Object *object = selectedObject())
        object->setObjectText(name);
}

void KVEditEmapWidget::deleteEmapObject()
{
    Widget_emap_Object *object = selectedObject();
    if (!object) {
        KVRegistryNotices::showTextId(454);
        return;
    }
    if (!mayEdit()) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    KVEmapObject *record = object->emapObject();
    const int type = record ? int(record->Type) : -1;
    const QString message = type == KVEmapObject::HotSpot    ? getText(455)
                            : type == KVEmapObject::HotRegion ? getText(456)
                                                              : QString();
    Dialog_Base dialog(new Widget_ConfirmBox(message), getText(1633));
    dialog.activateWindow();
    // Only a result of 0 confirms the deletion; any other one leaves everything untouched.
    if (EmapDialogRunner::run(&dialog) != 0)
        return;
    // Events go on being handled while the dialog is open, so a channel removal may have deleted
    // this widget meanwhile. The pointer is therefore only looked up in the list, and neither it
    // nor its record is read before that succeeds.
    if (!record || !objectWidgets().contains(object))
        return;
    bool removed = false;
    {
        KVEmapObjectTable table;
        removed = table.remove(record);
    }
    if (!removed)
        return;
    // The row is already gone, so the canvas follows. The widget leaves the list first, the
    // record's IDs are read next, and the delete comes last because it frees the record too.
    m_overview->objects().removeOne(object);
    object->hide();
    const int channelId = int(record->ChannelID);
    if (type == KVEmapObject::HotSpot && m_hotSpotChannels.contains(channelId)) {
        // The tree mark goes only when the model reports that this was the channel's last map.
        // With no model that is never reported, and the mark stays.
        const bool lastOne = m_model && m_model->removeChannelEmap(channelId, int(record->EmapID));
        if (lastOne)
            setHotSpotFlag(m_hotSpotChannels.value(channelId), false);
        m_hotSpotChannels.remove(channelId);
    }
    m_overview->setSelected(nullptr);
    delete object;
    emit showEditEmapObjectButton(false, -1);
}

// Takes the channel out of the model and out of m_hotSpotChannels, then clears its mark. A channel
// found in neither place gives null, which setHotSpotFlag() ignores.
void KVEditEmapWidget::unmarkChannel(int channelId, bool refresh)
{
    if (m_model)
        m_model->removeChannelEmap(channelId, -1);
    // The channels of the map on the canvas are at hand; a channel of a map never opened here
    // is found in the tree, so its mark goes with its last map all the same.
    KVGroupChannel *channel = m_hotSpotChannels.contains(channelId)
                                  ? m_hotSpotChannels.take(channelId)
                                  : findChannel(channelId);
    setHotSpotFlag(channel, false, refresh);
}

void KVEditEmapWidget::deleteEmapObject(const QList<int> &channelIDs)
{
    // The channel's rows go on every map, not only the open one: the foreign key cascades
    // where the database has it, and one bound delete takes whatever is left.
    for (int id : channelIDs) {
        // The row of the channel is being removed from the tree: no refresh of it.
        unmarkChannel(id, false);
        EmapChannelRemovals::removeHotSpotRows(id);
        QList<Widget_emap_Object *> &objects = m_overview->objects();
        // Runs backwards because removeAt() shifts the later entries down; going forwards would
        // skip the one after each removal. It does not stop at the first match, so several hot
        // spots of one channel all go.
        for (int i = objects.size() - 1; i >= 0; --i) {
            Widget_emap_Object *object = objects.at(i);
            const KVEmapObject *record = object->emapObject();
            if (!record || record->Type != KVEmapObject::HotSpot
                || record->ChannelID != qint64(id))
                continue;
            // The overview must let go of the object before the delete below, or it would keep a
            // pointer to a destroyed widget as its selection.
            if (selectedObject() == object) {
                object->unselect();
                m_overview->setSelected(nullptr);
                emit showEditEmapObjectButton(false, -1);
            }
            objects.removeAt(i);
            delete object;
        }
    }
}

// Clears only the marks and the model's entries: rows and widgets are left alone. Unlike the
// removal above, the channels stay in the tree here, so their rows are refreshed.
void KVEditEmapWidget::deleteEmapUpdateTree(const QList<int> &channelIds)
{
    for (int id : channelIds)
        unmarkChannel(id, true);
}

// Goes through all objects without stopping, so each hot spot of the channel on the open map shows
// the alarm. Hot regions are passed over by type.
void KVEditEmapWidget::processArrivedAlarm(const EmapAlarm &alarm, KVGroupChannel *pChannel)
{
    if (!m_openMap || !pChannel)
        return;
    for (Widget_emap_Object *object : objectWidgets()) {
        const KVEmapObject *record = object->emapObject();
        if (record && record->Type == KVEmapObject::HotSpot && record->ChannelID == pChannel->ID)
            object->showAlarm(alarm);
    }
}

// Hides the marks, but their timers run on and keep swapping the pictures unseen.
void KVEditEmapWidget::ProcessClearAllAlarmReq()
{
    if (!m_openMap)
        return;
    for (Widget_emap_Object *object : objectWidgets())
        object->hideAlarm();
}

// Goes further than hiding: the marks are emptied and each object's blink timer stops until its
// next showAlarm() starts it again.
void KVEditEmapWidget::clearAllAlarm()
{
    for (Widget_emap_Object *object : objectWidgets())
        object->clearAlarm();
}
