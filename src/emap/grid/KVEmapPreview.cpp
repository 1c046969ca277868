#include "KVEmapPreview.h"

#include "EmapPictureChange.h"

#include "Dialog_Base.h"
#include "EmapDialogRunner.h"
#include "EmapFiles.h"
#include "EmapThumbnailCache.h"
#include "KVCurUserRight.h"
#include "KVEMapsModel.h"
#include "KVEmap.h"
#include "KVEmapForwordAndBackup.h"
#include "KVEmapObjectTable.h"
#include "KVEmapShowWidget.h"
#include "KVEmapTable.h"
#include "KVFlowlayout.h"
#include "KVPicLable.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_AddEmap.h"

#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

KVEmapPreview::KVEmapPreview(QWidget *parent, KVEMapsModel *model)
    : QWidget(parent)
    , m_model(model ? model : Model_ServiceLocator::getEMapsModel())
{
    m_layout = new KVFlowlayout(nullptr, -1, -1, -1);
    initThumbnails();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setLayout(m_layout);
}

KVEmapPreview::~KVEmapPreview()
{
    delete m_history;
    m_history = nullptr;
    while (!m_thumbnails.isEmpty()) {
        KVEmapShowWidget *w = m_thumbnails.takeLast();
        m_layout->removeWidget(w);
        delete w;
    }
}

void KVEmapPreview::initThumbnails()
{
    m_history = new KVEmapForwordAndBackup(m_model, this);
    // A read that failed at start (the database held by another program) is tried again here,
    // so the maps are not taken for none for the rest of the session.
    if (m_model)
        m_model->reloadIfFailed();
    if (!m_model || m_model->emaps().isEmpty())
        makeAddButton();
    buildThumbnails();
    showThumbnails(m_thumbnails);
}

void KVEmapPreview::buildThumbnails()
{
    m_thumbnails.clear();
    m_waiting.clear();
    if (!m_model)
        return;
    const QList<KVEmap *> maps = m_model->emaps();
    for (int i = 0; i < maps.size(); ++i) {
        if (i < FirstScreenful)
            m_thumbnails.append(makeThumbnail(maps.at(i)));
        else
            m_waiting.append(maps.at(i));
    }
    if (!m_waiting.isEmpty() && !m_batchQueued) {
        m_batchQueued = true;
        QTimer::singleShot(0, this, &KVEmapPreview::makeBatch);
    }
}

KVEmapShowWidget *KVEmapPreview::makeThumbnail(KVEmap *emap)
{
    // The pictures are loaded right after, side by side.
    auto *w = new KVEmapShowWidget(emap, this, false);
    w->setToolTip(getText(472) + emap->Path);
    connect(w->picLable(), &KVPicLable::editPiclableRequest, this,
            &KVEmapPreview::editEmapRequest);
    w->setSelectedBorder(false);
    return w;
}

void KVEmapPreview::makeBatch()
{
    m_batchQueued = false;
    if (m_waiting.isEmpty())
        return;
    QList<KVEmapShowWidget *> made;
    while (!m_waiting.isEmpty() && made.size() < BatchSize) {
        // Laid out and shown below.
        made.append(makeThumbnail(m_waiting.takeFirst()));
    }
    m_thumbnails.append(made);
    // A last batch of one is no reason to decode a large plan on the GUI thread.
    showThumbnails(made, true);
    if (!m_waiting.isEmpty()) {
        m_batchQueued = true;
        QTimer::singleShot(0, this, &KVEmapPreview::makeBatch);
    }
}

void KVEmapPreview::makeWaiting() const
{
    auto *self = const_cast<KVEmapPreview *>(this);
    while (!self->m_waiting.isEmpty())
        self->makeBatch();
}

const QList<KVEmapShowWidget *> &KVEmapPreview::thumbnails() const
{
    makeWaiting();
    return m_thumbnails;
}

void KVEmapPreview::makeAddButton()
{
    if (m_addButton) {
        m_addButton->show();
        return;
    }
    m_addButton = new QPushButton(getText(468), this);
    m_addButton->setObjectName(QStringLiteral("pushbutton"));
    m_addButton->move(9, 9);
    m_addButton->show();
    connect(m_addButton, &QPushButton::clicked, this, &KVEmapPreview::addEmapResponse);
}

bool KVEmapPreview::mayChangeMaps() const
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (right && right->canUseEmap())
        return true;
    KVRegistryNotices::showTextId(1482);
    return false;
}

void KVEmapPreview::eMapPicListShow()
{
    makeWaiting();
    showThumbnails(m_thumbnails);
}

void KVEmapPreview::showThumbnails(const QList<KVEmapShowWidget *> &thumbnails,
                                   bool alwaysInBackground)
{
    QList<KVPicLable *> labels;
    for (KVEmapShowWidget *w : thumbnails) {
        // A widget already laid out moves to the end, so the layout follows the list.
        m_layout->removeWidget(w);
        m_layout->addWidget(w);
        labels.append(w->picLable());
        w->setFixedSize(200, 236);
        // The layout would show it one pass of the event loop later: a batch made while the
        // grid is on screen shows in the pass that makes it.
        if (isVisible())
            w->show();
    }
    if (alwaysInBackground)
        KVPicLable::setPicturesInBackground(labels, 200, 0);
    else
        KVPicLable::setPictures(labels, 200, 0);
}

void KVEmapPreview::addEmapResponse()
{
    if (!m_model || !mayChangeMaps())
        return;
    // New maps go after every map already in the grid.
    makeWaiting();
    auto *form = new Widget_AddEmap(this);
    form->setMapsModel(m_model);
    Dialog_Base dialog(form, getText(468));
    const int result = EmapDialogRunner::run(&dialog);
    if (result != 1) {
        eMapPicListShow();
        return;
    }
    const QList<KVEmap *> added = form->takeNewEmaps();
    const QPointer<KVEmapPreview> self(this);
    KVEMapsModel *model = m_model;
    for (int i = 0; i < added.size(); ++i) {
        KVEmap *emap = added.at(i);
        if (!m_model->addEmap(emap)) {
            // The failed insert deleted its record; the rest were never stored.
            qDeleteAll(added.mid(i + 1));
            break;
        }
        auto *w = new KVEmapShowWidget(emap, this);
        w->show();
        w->picLable()->setPicture(200, 200);
        w->setFixedSize(200, 236);
        m_thumbnails.append(w);
        w->setSelectedBorder(false);
        // The grid's own button stands over the first thumbnail: once a map exists it goes,
        // whether the map came through it or through the page's Add button.
        if (m_addButton)
            m_addButton->hide();
        m_layout->addWidget(w);
        connect(w->picLable(), &KVPicLable::editPiclableRequest, this,
                &KVEmapPreview::editEmapRequest);
        m_selected = w;
        update();
        // The map opens under a wait that serves the window's events: the page closed
        // meanwhile, the maps the operator chose are stored all the same.
        emit editEmapRequest(w->picLable(), false);
        if (!self) {
            for (int k = i + 1; k < added.size(); ++k) {
                if (!model->addEmap(added.at(k))) {
                    qDeleteAll(added.mid(k + 1));
                    break;
                }
            }
            return;
        }
        m_history->visit(KVEmapForwordAndBackup::Grid);
    }
}

void KVEmapPreview::openEmapById(int emapId, bool fromHistory)
{
    makeWaiting();
    for (KVEmapShowWidget *w : std::as_const(m_thumbnails)) {
        if (w->emap() && w->emap()->ID == qint64(emapId)) {
            w->emap()->IsOpen = true;
            emit editEmapRequest(w->picLable(), fromHistory);
            return;
        }
    }
}

void KVEmapPreview::jumpTOTargetMapRes(int linkEmapID)
{
    openEmapById(linkEmapID, false);
}

void KVEmapPreview::backUpPreviousMap()
{
    openEmapById(m_history->goBack(), true);
}

void KVEmapPreview::highlightEmapsOfChannel(int channelId)
{
    QList<int> maps;
    {
        // Unread, no map is highlighted.
        KVEmapObjectTable table;
        maps = table.emapIdsOfChannel(channelId).value();
    }
    makeWaiting();
    for (KVEmapShowWidget *w : std::as_const(m_thumbnails))
        w->setSelectedBorder(!maps.isEmpty() && w->emap() && maps.contains(int(w->emap()->ID)));
}

void KVEmapPreview::deleteSelectedEmap()
{
    if (!m_selected || !mayChangeMaps())
        return;
    makeWaiting();
    KVEmapShowWidget *w = m_selected;
    KVEmap *emap = w->emap();
    {
        KVEmapTable table;
        if (!table.remove(emap)) {
            KVRegistryNotices::showTextId(470);
            return;
        }
    }
    if (m_model) {
        m_model->removeEmap(emap);
        const QList<int> channels = m_model->removeEmapFromChannels(int(emap->ID));
        if (!channels.isEmpty())
            emit deleteEmapUpdateTree(channels);
    }
    // Only a picture the client copied into its own folder is ever removed.
    if (!EmapFiles::removePicture(emap->Path))
        KVRegistryNotices::showTextId(467);
    EmapThumbnailCache::remove(emap->Path);
    m_thumbnails.removeOne(w);
    m_layout->removeWidget(w);
    delete w;
    m_selected = nullptr;
    delete emap;
    if (m_thumbnails.isEmpty())
        makeAddButton();
    KVRegistryNotices::showTextId(469);
}

bool KVEmapPreview::refreshModifiedEmap(KVEmap *emap, EmapPictureChange *picture)
{
    // A change not stored leaves the map its picture and drops the copy made for it.
    const auto notStored = [picture] {
        if (picture)
            picture->drop();
        return false;
    };
    if (!emap || !m_model || !mayChangeMaps())
        return notStored();
    makeWaiting();
    QString formerPath;
    for (KVEmapShowWidget *w : std::as_const(m_thumbnails)) {
        if (w->emap() && w->emap()->ID == emap->ID)
            formerPath = w->emap()->Path;
    }
    if (!m_model->modifyEmap(emap))
        return notStored();
    if (picture)
        picture->finish();
    for (KVEmapShowWidget *w : std::as_const(m_thumbnails)) {
        if (w->emap() && w->emap()->ID == emap->ID) {
            // The thumbnail of a replaced picture is of no further use.
            if (w->emap()->Path != formerPath)
                EmapThumbnailCache::remove(formerPath);
            w->picLable()->setPicture(200, 200);
            w->setFixedSize(200, 236);
            w->refreshName();
        }
    }
    return true;
}

void KVEmapPreview::selectEmap(int emapId)
{
    makeWaiting();
    m_selected = nullptr;
    for (KVEmapShowWidget *w : std::as_const(m_thumbnails)) {
        if (w->emap() && w->emap()->ID == qint64(emapId))
            m_selected = w;
    }
}

void KVEmapPreview::mousePressEvent(QMouseEvent *event)
{
    QWidget *child = childAt(event->position().toPoint());
    KVEmapShowWidget *found = nullptr;
    if (child) {
        found = dynamic_cast<KVEmapShowWidget *>(child);
        if (!found)
            found = dynamic_cast<KVEmapShowWidget *>(child->parentWidget());
    }
    for (KVEmapShowWidget *w : std::as_const(m_thumbnails)) {
        if (w != found)
            w->setSelectedBorder(false);
    }
    m_selected = found;
    if (found)
        found->setSelectedBorder(true);
    QWidget::mousePressEvent(event);
}
