/*
 * Builds the map page and keeps its parts in step: the channel tree, a scroll area with the
 * thumbnail grid, an editor for one map and a bar of buttons. The grid and the editor take turns
 * on screen. The functions that swap them then call setMode(), which sets which buttons can be
 * seen and, outside the grid, the editor's mode. The visit history belongs to the grid; next() and
 * backup() walk it and follow the code it returns, while the other ways of moving add visits to
 * it. Changing or deleting a map asks the user's right first, then a dialog, and only then touches
 * the grid and the editor.
 */
#include "widget_Emap.h"

#include "Dialog_Base.h"
#include "EmapDialogRunner.h"
#include "EmapFiles.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVEditEmapWidget.h"
#include "KVEmap.h"
#include "KVEmapForwordAndBackup.h"
#include "KVEmapObjectTable.h"
#include "KVEmapPreview.h"
#include "KVEmapShowWidget.h"
#include "KVEmapTreeView.h"
#include "KVGroupChannel.h"
#include "KVGroupsModel.h"
#include "KVPicLable.h"
#include "KVRegistryNotices.h"
#include "KVUsersModel.h"
#include "KvItemDelegateForHotSpot.h"
#include "LanguageTable.h"
#include "KVFileDoor.h"
#include "WholeFileWriter.h"
#include "Model_ServiceLocator.h"
#include "UserSettings.h"
#include "Widget_AddEmap.h"
#include "Widget_ConfirmBox.h"
#include "widget_emap_thumbnails_preview.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The object name set here lasts only while the page is being built: the constructor later
// replaces it with the name the style sheet uses.
QPushButton *modeButton(QWidget *parent, const char *name, bool checkable)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(checkable);
    b->setMinimumSize(80, 30);
    b->setMaximumSize(150, 30);
    return b;
}
} // namespace

// The order matters: setMode() and applyRights() touch the editor and nearly every button, so they
// run after those exist. Signals are connected near the end, so no slot of the page answers a
// change made while it is being built.
widget_Emap::widget_Emap(QWidget *window, KVEMapsModel *model)
    : QFrame(window)
    , m_window(window)
{
    resize(743, 619);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("m_verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("m_lLayout"));
    top->setSpacing(0);
    column->addLayout(top);
    m_tree = new KVEmapTreeView(this);
    m_tree->setFixedWidth(200);
    m_pShow = modeButton(this, "m_pShow", true);
    // Lifts the 80 to 150 by 30 limits of modeButton(), so that this narrow strip can be 10 wide
    // and as tall as the row.
    m_pShow->setMinimumSize(0, 0);
    m_pShow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_pShow->setFixedWidth(10);
    // Made without a parent: the scroll area takes ownership of the grid when setWidget() is
    // called further down.
    m_grid = new KVEmapPreview(nullptr, model);
    m_editor = new KVEditEmapWidget(this, model);
    top->addWidget(m_tree);
    top->addWidget(m_pShow);
    top->addWidget(m_editor);
    auto *bar = new QFrame(this);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->setFrameShadow(QFrame::Raised);
    bar->setMinimumHeight(40);
    bar->setObjectName(QStringLiteral("EMapTitleBar"));
    column->addWidget(bar);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *modes = new QHBoxLayout;
    modes->setObjectName(QStringLiteral("horizontalLayout_3"));
    barRow->addLayout(modes);
    m_pMapPreview = modeButton(bar, "m_pMapPreview", true);
    m_pMapEdit = modeButton(bar, "m_pMapEdit", true);
    m_pMapExport = modeButton(bar, "m_pMapExport", false);
    modes->addWidget(m_pMapPreview);
    modes->addWidget(m_pMapEdit);
    modes->addWidget(m_pMapExport);
    // The mode the open map is in, in words: the checked look of the two buttons alone does
    // not say it.
    m_modeSign = new QLabel(bar);
    m_modeSign->setObjectName(QStringLiteral("EmapModeSign"));
    modes->addSpacing(12);
    modes->addWidget(m_modeSign);
    barRow->addSpacerItem(new QSpacerItem(88, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    struct Tool
    {
        // The address of the member pointer, so that the loop below can fill m_pAddMap and the
        // others from the table.
        QToolButton **field;
        const char *name;
        const char *icon;
        int tip;
    };
    // The order of the rows is the order on the bar. The two rows without an icon get theirs in
    // showEditEmapObjectButton(), as it depends on the kind of object selected.
    const Tool tools[] = {
        {&m_pBackUpPicList, "m_pBackUpPicList", "emap-piclist", 1368},
        {&m_pAddMap, "m_pAddMap", "emap-add", 1367},
        {&m_pEditMap, "m_pEditMap", "emap-modify", 1362},
        {&m_pDelMap, "m_pDelMap", "emap-del", 1361},
        {&m_pAddHotRegion, "m_pAddHotRegion", "emap-hot-region-add", 1359},
        {&m_pModifyHotSPot, "m_pModifyHotSPot", nullptr, 1363},
        {&m_pDelhotSpot, "m_pDelhotSpot", nullptr, 1360},
        {&m_pClearAlarm, "m_pClearAlarm", "clear-alarm", 1366},
        {&m_pBackupParMap, "m_pBackupParMap", "emap-previous", 1364},
        {&m_pNext, "m_pNext", "emap-next", 1365},
    };
    for (const Tool &t : tools) {
        auto *b = new QToolButton(bar);
        // All these buttons share one object name, so each one's own name is kept in a property,
        // where toolButton() looks for it.
        b->setProperty("formName", QLatin1String(t.name));
        b->setIconSize(QSize(30, 30));
        // This button may grow wider than 30, while the others are held at 30 by 30.
        if (QLatin1String(t.name) == QLatin1String("m_pClearAlarm"))
            b->setMinimumSize(30, 0);
        else
            b->setFixedSize(30, 30);
        if (t.icon)
            b->setIcon(iconNamed(QLatin1String(t.icon)));
        b->setToolTip(getText(t.tip));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setObjectName(QStringLiteral("controlbutton"));
        barRow->addWidget(b);
        *t.field = b;
    }
    barRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Without a groups model the tree stays empty, and the slots that cast its model return early.
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel())
        m_tree->setModel(groups);
    m_tree->setOwner(this);
    m_grid->history()->setCurrent(KVEmapForwordAndBackup::Grid);
    // The scroll area does not exist yet at this point, so setMode() must not come to depend on it
    // or on gridShown().
    setMode(Mode::Grid);
    if (KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel()) {
        QList<int> ids;
        {
            // Unread, no channel is marked; the maps model reports the failed read.
            KVEmapObjectTable table;
            // A row without a channel adds a 0, and a channel placed on two maps comes twice,
            // because the query neither filters nor removes duplicates.
            ids = table.channelIds().value();
        }
        groups->markHotSpotChannels(ids);
    }
    m_tree->setObjectName(QStringLiteral("TreeView"));
    m_tree->setHeaderHidden(true);
    m_tree->setAnimated(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setItemDelegate(new KvItemDelegateForHotSpot(m_tree));
    m_tree->setIconSize(QSize(25, 25));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("EmappreviewScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(true);
    m_scroll->setStyleSheet(
        QStringLiteral("background:rgb(160,160,181);border:1px solid rgb(139,137,137);"));
    m_scroll->setWidget(m_grid);
    top->addWidget(m_scroll);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("widget_Emap"));
    m_pShow->setObjectName(QStringLiteral("showorhide"));
    m_pShow->setIcon(iconNamed(QStringLiteral("hide")));
    m_pMapPreview->setToolTip(getText(1370));
    m_pMapEdit->setToolTip(getText(1369));
    m_pMapExport->setText(getText(2124));
    // From here the three buttons share one name, which is why button() uses a table of its own
    // instead of findChild().
    for (QPushButton *b : {m_pMapPreview, m_pMapEdit, m_pMapExport})
        b->setObjectName(QStringLiteral("EmapModelButton"));
    m_pMapPreview->setChecked(true);
    m_pMapEdit->setChecked(false);
    m_scroll->show();
    m_editor->hide();
    m_pMapExport->setVisible(KVConfig::instance() && KVConfig::instance()->isZdravin());

    connect(m_pShow, &QPushButton::clicked, this, &widget_Emap::showTree);
    connect(m_pMapPreview, &QPushButton::clicked, this, &widget_Emap::showMapPreview);
    connect(m_pMapEdit, &QPushButton::clicked, this, &widget_Emap::showMapEdit);
    connect(m_pMapExport, &QPushButton::clicked, this, &widget_Emap::exportMap);
    connect(m_grid, &KVEmapPreview::editEmapRequest, this, &widget_Emap::editEmapResponse);
    connect(m_editor, &KVEditEmapWidget::showEditEmapObjectButton, this,
            &widget_Emap::showEditEmapObjectButton);
    connect(m_editor, &KVEditEmapWidget::jumpTOTargetMap, this, &widget_Emap::jumpTOTargetMapRes);
    // A double-click on the map acts as the modify button, and only while that button may act.
    connect(m_editor, &KVEditEmapWidget::modifyMapReq, this, [this]() {
        if (m_pEditMap->isEnabled())
            modifyEmapResponse();
    });
    connect(m_editor, &KVEditEmapWidget::pressEmaoObjectReq, this,
            &widget_Emap::pressObjectResponse);
    connect(m_editor, &KVEditEmapWidget::showMapEditButtonsReq, this,
            &widget_Emap::showMapEditButtons);
    connect(m_editor, &KVEditEmapWidget::editModeChanged, this, &widget_Emap::showModeSign);
    connect(m_pBackUpPicList, &QToolButton::clicked, this, &widget_Emap::showPicList);
    // Adding goes straight to the grid, and the hot region and alarm buttons below go straight to
    // the editor. The page has a slot of its own where both sides or the history are involved.
    connect(m_pAddMap, &QToolButton::clicked, m_grid, &KVEmapPreview::addEmapResponse);
    connect(m_pEditMap, &QToolButton::clicked, this, &widget_Emap::modifyEmapResponse);
    connect(m_pDelMap, &QToolButton::clicked, this, &widget_Emap::deleteMap);
    connect(m_pAddHotRegion, &QToolButton::clicked, m_editor, &KVEditEmapWidget::addHotRegion);
    connect(m_pModifyHotSPot, &QToolButton::clicked, m_editor,
            &KVEditEmapWidget::modifyEmapObject);
    connect(m_pDelhotSpot, &QToolButton::clicked, m_editor,
            qOverload<>(&KVEditEmapWidget::deleteEmapObject));
    connect(m_pClearAlarm, &QToolButton::clicked, m_editor, &KVEditEmapWidget::clearAllAlarm);
    connect(m_pBackupParMap, &QToolButton::clicked, this, &widget_Emap::backup);
    connect(m_pNext, &QToolButton::clicked, this, &widget_Emap::next);
    connect(m_tree, &QTreeView::clicked, this, &widget_Emap::pressTreeChannel);
    connect(m_grid, &KVEmapPreview::deleteEmapUpdateTree, m_editor,
            &KVEditEmapWidget::deleteEmapUpdateTree);
    if (KVUsersModel *users = Model_ServiceLocator::getUsersModel())
        connect(users, &KVUsersModel::curUserChangeSingal, this, &widget_Emap::curUserChangeRes);
    // Needs every button and the editor in place, and also leaves the editor out of edit mode.
    applyRights();
    m_pMapPreview->setText(getText(1357));
    m_pMapEdit->setText(getText(1358));
}

void widget_Emap::showModeSign()
{
    const bool edit = m_editor->isEditMode();
    m_modeSign->setText(getText(edit ? 1369 : 1370));
    // A property never set reads as false, which would equal view mode on the first call. The
    // isValid() test makes that first call write the property too.
    if (m_modeSign->property("editMode").toBool() != edit
        || !m_modeSign->property("editMode").isValid()) {
        m_modeSign->setProperty("editMode", edit);
        // The style sheet colours the sign by this property: it is read again on a change.
        m_modeSign->style()->unpolish(m_modeSign);
        m_modeSign->style()->polish(m_modeSign);
    }
}

// Child widgets are deleted by the base class after this body, so the editor and the grid are
// still alive while the map is closed.
widget_Emap::~widget_Emap()
{
    m_editor->closeEmap();
}

QPushButton *widget_Emap::button(const char *name) const
{
    // Names are matched to members here because the object names no longer tell the buttons apart.
    // An unknown name gives null.
    const std::pair<const char *, QPushButton *> all[] = {
        {"m_pShow", m_pShow}, {"m_pMapPreview", m_pMapPreview}, {"m_pMapEdit", m_pMapEdit},
        {"m_pMapExport", m_pMapExport}};
    for (const auto &[n, b] : all) {
        if (qstrcmp(n, name) == 0)
            return b;
    }
    return nullptr;
}

QToolButton *widget_Emap::toolButton(const char *name) const
{
    // Searches all descendants, including tool buttons inside the grid or the editor. Those
    // without the property read as an empty name and do not match a real one.
    for (QToolButton *b : findChildren<QToolButton *>()) {
        if (b->property("formName").toString() == QLatin1String(name))
            return b;
    }
    return nullptr;
}

bool widget_Emap::isMediaRunning() const
{
    // An open popup dialog of the editor is what counts as running media.
    return m_editor->popupDialog() != nullptr;
}

bool widget_Emap::gridShown() const
{
    // Asks for the hidden flag and not isVisible(), so the answer also holds while the page itself
    // is not on screen, as during construction or behind another tab.
    return !m_scroll->isHidden();
}

// Sets visibility only; whether a button may be used is up to applyRights(). Swapping the scroll
// area and the editor is left to the caller. In the grid the back button is hidden here, so a
// caller that wants it must call setHistoryButtons() afterwards.
void widget_Emap::setMode(Mode mode)
{
    const bool grid = mode == Mode::Grid, view = mode == Mode::View, edit = mode == Mode::Edit;
    m_pMapPreview->setVisible(!grid);
    m_pMapEdit->setVisible(!grid);
    m_pBackUpPicList->setVisible(!grid);
    m_pAddMap->setVisible(grid);
    m_pEditMap->setVisible(!view);
    m_pDelMap->setVisible(!view);
    m_pAddHotRegion->setVisible(edit);
    // These two depend on a selected object, so every change of mode hides them until
    // showEditEmapObjectButton() brings them back.
    m_pModifyHotSPot->setVisible(false);
    m_pDelhotSpot->setVisible(false);
    m_pClearAlarm->setVisible(view);
    m_pBackupParMap->setVisible(view);
    // Only hidden here, never shown: whether a forward step exists is known to the history, not to
    // the mode.
    if (grid)
        m_pNext->setVisible(false);
    m_modeSign->setVisible(!grid);
    if (!grid) {
        m_editor->setEditMode(edit);
        // The button of the current mode is the unchecked one: the checked look offers the
        // other mode.
        if (m_pMapPreview->isChecked() != edit)
            m_pMapPreview->setChecked(edit);
        // In view mode this button is checked and the preview button is not. A click on the
        // preview button would check it, and the lines above uncheck it again. setChecked() does
        // not emit clicked(), so the slots are not entered a second time.
        if (m_pMapEdit->isChecked() != view)
            m_pMapEdit->setChecked(view);
    }
    showModeSign();
}

// Changes buttons only: the editor's mode, the sign and the checked states stay as they are.
void widget_Emap::showMapEditButtons()
{
    m_pEditMap->show();
    m_pDelMap->show();
    m_pAddHotRegion->show();
    m_pClearAlarm->hide();
}

void widget_Emap::applyRights()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    // No rights record counts as no right, so the buttons are disabled until a user with the right
    // is known.
    const bool may = right && right->canUseEmap();
    for (QAbstractButton *b :
         std::initializer_list<QAbstractButton *>{m_pMapPreview, m_pMapEdit, m_pAddMap,
                                                  m_pEditMap, m_pDelMap, m_pAddHotRegion,
                                                  m_pBackupParMap, m_pBackUpPicList,
                                                  m_pClearAlarm, m_pDelhotSpot,
                                                  m_pModifyHotSPot})
        b->setEnabled(may);
    m_editor->setEditMode(false);
}

// Runs on a change of user, so a map being edited by the former user falls back to view mode.
void widget_Emap::curUserChangeRes()
{
    applyRights();
}

int widget_Emap::currentMapId() const
{
    // The map open in the editor is the page's map whatever the history says: adding a map
    // opens it and then records the grid as the latest visit, and the session saved at exit
    // would have forgotten the map on screen.
    if (!gridShown() && !m_editor->isHidden() && m_editor->openMap()
        && m_editor->openMap()->emap()) {
        return int(m_editor->openMap()->emap()->ID);
    }
    // Reached when no map is open in the editor. The result may be a map ID or the history's code
    // for the grid.
    const int current = m_grid->history()->current();
    if (current != KVEmapForwordAndBackup::Nowhere)
        return current;
    // With no visit recorded, the grid on screen answers -1 and anything else answers Nowhere.
    if (gridShown())
        return -1;
    return KVEmapForwordAndBackup::Nowhere;
}

void widget_Emap::openMap(int emapId)
{
    // The false marks an ordinary opening; next() and backup() pass true for a step through the
    // history.
    m_grid->openEmapById(emapId, false);
}

void widget_Emap::closePreviewVideo()
{
    m_editor->closePopupVideo();
}

// The argument is ignored: the tree's own visibility decides. The icon tells what the next click
// will do, so it is "show" while the tree is hidden.
void widget_Emap::showTree(bool)
{
    if (m_tree->isVisible()) {
        m_tree->hide();
        m_pShow->setIcon(iconNamed(QStringLiteral("show")));
    } else {
        m_tree->show();
        m_pShow->setIcon(iconNamed(QStringLiteral("hide")));
    }
}

void widget_Emap::showMapPreview(bool)
{
    setMode(Mode::View);
}

void widget_Emap::showMapEdit(bool)
{
    setMode(Mode::Edit);
}

// Takes the state from the caller and does not ask the history, so each caller must know which
// steps are possible.
void widget_Emap::setHistoryButtons(bool back, bool next)
{
    m_pBackupParMap->setVisible(back);
    m_pNext->setVisible(next);
}

void widget_Emap::editEmapResponse(KVPicLable *picLable, bool fromHistory)
{
    // A label without a map leaves the page as it was, since nothing has been changed yet.
    if (!picLable || !picLable->emap())
        return;
    // A step through the history must not be recorded as a new visit, or going back would itself
    // change the way forward.
    if (!fromHistory)
        m_grid->history()->visit(int(picLable->emap()->ID));
    setHistoryButtons(true, false);
    m_pMapPreview->setChecked(true);
    m_pMapEdit->setChecked(false);
    m_scroll->hide();
    m_editor->show();
    setMode(Mode::View);
    // A hidden widget keeps its last size, so the scroll area still tells how much room the grid
    // had, which is passed to the editor for the new map.
    m_editor->showEmap(picLable, m_scroll->width(), m_scroll->height());
}

// Does what showPicList() does but records no visit, because next() and backup() have already
// moved the history to the grid.
void widget_Emap::returnToGrid()
{
    m_editor->closeEmap();
    m_editor->hide();
    m_scroll->show();
    setMode(Mode::Grid);
    // Must follow setMode(), which has just hidden the back button.
    setHistoryButtons(true, false);
}

void widget_Emap::showPicList()
{
    // The user chose to go to the grid, so this counts as a visit and can be stepped back from.
    m_grid->history()->visit(KVEmapForwordAndBackup::Grid);
    m_editor->closeEmap();
    m_scroll->show();
    m_editor->hide();
    setMode(Mode::Grid);
    setHistoryButtons(true, false);
}

void widget_Emap::jumpTOTargetMapRes(int emapId, bool)
{
    // The map on screen is closed before the target opens, so the editor does not go from one map
    // to the next with the first still open.
    m_editor->closeEmap();
    m_grid->openEmapById(emapId, false);
}

void widget_Emap::next()
{
    KVEmapForwordAndBackup *history = m_grid->history();
    const int r = history->goForward();
    // Tested first, because the branches below take any other negative result for the grid.
    if (r == KVEmapForwordAndBackup::Nowhere) {
        KVRegistryNotices::showTextId(1376);
        setHistoryButtons(true, false);
        return;
    }
    // Zero or more is a map ID: 7 closes the open map and opens map 7 without a new visit. Any
    // other result means the grid, and nothing is done if it is already shown.
    if (r >= 0) {
        m_editor->closeEmap();
        m_grid->openEmapById(r, true);
    } else if (!gridShown()) {
        returnToGrid();
    }
    // Comes last because returnToGrid() sets the pair to back only, which would hide a forward
    // step that still exists.
    setHistoryButtons(true, history->canGoForward());
}

void widget_Emap::backup()
{
    KVEmapForwordAndBackup *history = m_grid->history();
    const int r = history->goBack();
    // At the start of the history the back button goes away and the notice says why.
    if (r == KVEmapForwordAndBackup::Nowhere) {
        KVRegistryNotices::showTextId(1377);
        setHistoryButtons(false, true);
        return;
    }
    if (r >= 0) {
        m_editor->closeEmap();
        m_grid->openEmapById(r, true);
    } else if (!gridShown()) {
        returnToGrid();
    }
    // After a step back there is a step forward, so only the back side has to be asked for.
    setHistoryButtons(history->canGoBack(), true);
}

void widget_Emap::pressTreeChannel(const QModelIndex &index)
{
    // The cast gives null when the tree has no model or one of another class; both end here
    // quietly.
    auto *groups = qobject_cast<KVGroupsModel *>(m_tree->model());
    if (!groups || groups->nodeKind(index) != OBJECT_CHANNEL)
        return;
    auto *channel = qobject_cast<KVGroupChannel *>(KVGroupsModel::nodeFromIndex(index));
    if (!channel)
        return;
    // The same click has two meanings: in the grid it highlights the maps that hold the channel,
    // in the editor it selects the channel's object on the open map.
    if (gridShown())
        m_grid->highlightEmapsOfChannel(int(channel->ID));
    else if (!m_editor->isHidden())
        m_editor->selectChannelObject(int(channel->ID));
}

// The counterpart of pressTreeChannel(): a press on a map object moves the tree to its channel. An
// ID that is not among the editor's hot spots changes nothing.
void widget_Emap::pressObjectResponse(int channelId)
{
    KVGroupChannel *channel = m_editor->hotSpotChannels().value(channelId, nullptr);
    auto *groups = qobject_cast<KVGroupsModel *>(m_tree->model());
    if (!channel || !groups)
        return;
    const QModelIndex index = groups->indexForNode(channel);
    if (!index.isValid())
        return;
    // The channel's parent row and the row above it are opened from the outside in, so that the
    // channel can be seen when it becomes current.
    const QModelIndex device = index.parent();
    const QModelIndex group = device.parent();
    if (group.isValid() && !m_tree->isExpanded(group))
        m_tree->expand(group);
    if (device.isValid() && !m_tree->isExpanded(device))
        m_tree->expand(device);
    // Making a row current does not emit clicked(), so pressTreeChannel() is not called back.
    m_tree->setCurrentIndex(index);
}

void widget_Emap::showEditEmapObjectButton(bool isShow, int flag)
{
    if (!isShow) {
        m_pModifyHotSPot->hide();
        m_pDelhotSpot->hide();
        return;
    }
    m_pModifyHotSPot->show();
    m_pDelhotSpot->show();
    // 0 dresses the buttons for a hot spot and 1 for a hot region. Any other value shows them with
    // the icons and tips they last had.
    if (flag == 0) {
        m_pModifyHotSPot->setIcon(iconNamed(QStringLiteral("emap-hotspot-modify")));
        m_pDelhotSpot->setIcon(iconNamed(QStringLiteral("emap-hotspot-del")));
        m_pModifyHotSPot->setToolTip(getText(1363));
        m_pDelhotSpot->setToolTip(getText(1360));
    } else if (flag == 1) {
        m_pModifyHotSPot->setIcon(iconNamed(QStringLiteral("emap-hot-region-modify")));
        m_pDelhotSpot->setIcon(iconNamed(QStringLiteral("emap-hot-region-del")));
        m_pModifyHotSPot->setToolTip(getText(1374));
        m_pDelhotSpot->setToolTip(getText(1375));
    }
}

void widget_Emap::modifyEmapResponse()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    // The right is asked again here, since the slot does not rely on the state of the button that
    // led to it.
    if (!right || !right->canUseEmap()) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    KVPicLable *label = nullptr;
    // Remembered before the dialog runs, so that the steps after it follow the place the change
    // was started from.
    const bool grid = gridShown();
    if (grid) {
        if (!m_grid->selected()) {
            KVRegistryNotices::showTextId(1371);
            return;
        }
        label = m_grid->selected()->picLable();
    } else {
        label = m_editor->openMap();
        if (!label)
            return;
    }
    auto *form = new Widget_AddEmap(label, this);
    Dialog_Base dialog(form, getText(1373));
    dialog.activateWindow();
    const int result = EmapDialogRunner::run(&dialog);
    // KVEmap has no Q_OBJECT macro, so qobject_cast cannot be used on it. The result is null when
    // the dialog left no map.
    auto *edited = dynamic_cast<KVEmap *>(dialog.resultObject());
    // The form is still needed after the dialog has finished, so this must stay while the dialog
    // is in scope.
    EmapPictureChange picture = form->takePictureChange();
    // The grid stores the change first, from wherever it was made: it renews the thumbnail
    // and drops the former picture's while the held record still names that picture. The
    // former picture itself is given up only once the change is stored.
    if (result == 1 && edited && m_grid->refreshModifiedEmap(edited, &picture) && !grid
        && !m_editor->isHidden())
        m_editor->reloadEmap(edited);
    picture.drop();
    // Deleted last, because the grid and the editor are handed this pointer above. Deleting null
    // does nothing.
    delete edited;
}

void widget_Emap::deleteMap()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!right || !right->canUseEmap()) {
        KVRegistryNotices::showTextId(1482);
        return;
    }
    if (gridShown() && !m_grid->selected()) {
        KVRegistryNotices::showTextId(1371);
        return;
    }
    Dialog_Base dialog(new Widget_ConfirmBox(getText(1372)), getText(1633));
    dialog.activateWindow();
    // The confirm box answers 0 for yes, unlike the form and the folder chooser, where 1 means
    // accepted.
    if (EmapDialogRunner::run(&dialog) != 0)
        return;
    if (gridShown()) {
        m_grid->deleteSelectedEmap();
        m_editor->clearEmap();
    } else {
        KVPicLable *label = m_editor->openMap();
        // The ID must be read and selected before showPicList(), which closes the map. Without an
        // open map -1 is passed.
        m_grid->selectEmap(label && label->emap() ? int(label->emap()->ID) : -1);
        showPicList();
        // The selection may have found no thumbnail, and then nothing is deleted.
        if (m_grid->selected())
            m_grid->deleteSelectedEmap();
        m_editor->clearEmap();
    }
    m_grid->history()->visit(KVEmapForwordAndBackup::Grid);
    setHistoryButtons(true, false);
}

void widget_Emap::exportMap()
{
    const QString settings = userSettingsFileName();
    // The pictures lie beside the settings file: settings in /data/app/user.ini give
    // /data/app/E-Map.
    const QString source = settings.left(settings.lastIndexOf(QLatin1Char('/')))
                           + QStringLiteral("/E-Map");
    auto *chooser = new QFileDialog;
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setDirectory(QDir::homePath());
    Dialog_Base dialog(chooser, getText(102));
    const int result = EmapDialogRunner::run(&dialog);
    if (result != 1) {
        return;
    }
    // Read while the dialog is in scope, as the chooser was handed to it.
    const QStringList chosen = chooser->selectedFiles();
    if (chosen.isEmpty())
        return;
    exportPictures(source, QFileInfo(chosen.first()).absoluteFilePath());
}

bool widget_Emap::exportPictures(const QString &source, const QString &target)
{
    // Static and free of page state: the copying is done in EmapFiles, and this function turns its
    // outcome into notices.
    const EmapFiles::Export done = EmapFiles::exportPictures(source, target);
    if (!done.ok) {
        // The folder that cannot be made has no picture's reason to add.
        if (done.failedAt == target)
            KVRegistryNotices::showTextId(835);
        else
            KVRegistryNotices::showText(getText(835) + ' ' + done.why);
        return false;
    }
    // The operator's files of the same names stay; where the copies went is said.
    if (!done.renamed.isEmpty())
        KVRegistryNotices::showText(getText(5210).arg(done.renamed.join(QStringLiteral(", "))));
    // Copies made under another name still count as success.
    return true;
}
