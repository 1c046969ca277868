/*
 * Puts a fixed ruler strip above a scrollable column of bars and wires the two together. Zoom and
 * width changes run from the ruler to the bars; mouse moves run back from the bars to the ruler.
 * Presses and position changes leave through this class's own signals, and the other public
 * methods just pass their arguments to the ruler or the bars, which hold the state.
 */
#include "widget_Localplayback_timectrl.h"

#include "KVLocalPlaybackStore.h"
#include "LocalTimeRuler_label.h"
#include "widget_Localplayback_AllBars.h"
#include "widget_Localplayback_TimeRuler.h"

#include <QAbstractItemModel>
#include <QScrollArea>
#include <QVBoxLayout>

widget_Localplayback_timectrl::widget_Localplayback_timectrl(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_ruler = new widget_Localplayback_TimeRuler(this);
    m_ruler->setFixedHeight(30);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With both scroll bars hidden, a column taller than the view can move by wheel or by code,
    // not by a handle.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent: setWidget() below makes the scroll area its owner.
    m_bars = new widget_Localplayback_AllBars(widget_Localplayback_AllBars::kBars);
    m_scroll->setWidget(m_bars);
    column->addWidget(m_ruler);
    column->addWidget(m_scroll, 1);

    LocalTimeRuler_label *r = m_ruler->ruler();
    connect(r, &LocalTimeRuler_label::ZoomChangeSignal, m_bars,
            &widget_Localplayback_AllBars::zoomChangeRes);
    connect(r, &LocalTimeRuler_label::RulerWidthChange, m_bars,
            &widget_Localplayback_AllBars::rulerWidthChange);
    connect(m_bars, &widget_Localplayback_AllBars::mouseMoveSignal, r,
            &LocalTimeRuler_label::mouseMoveRes);
    connect(m_bars, &widget_Localplayback_AllBars::SendChangePos, this,
            &widget_Localplayback_timectrl::SendChangePosRes);
    // Joined signal to signal, so the press goes out again with the index unchanged and needs no
    // slot here.
    connect(m_bars, &widget_Localplayback_AllBars::MousePressSignal, this,
            &widget_Localplayback_timectrl::sendProgressbarPress);
    // A freed list is never painted: the bars read their lists again the moment they go.
    if (KVLocalPlaybackStore *store = KVLocalPlaybackStore::current()) {
        // SIGNAL() and SLOT() are needed as QAbstractItemModel does not declare fileListsFreed().
        // The names are matched at run time, so a renamed signal or slot still compiles and leaves
        // the lists unrenewed. The link is made once, here, and not at all if there is no store
        // yet.
        if (QAbstractItemModel *model = store->model())
            connect(model, SIGNAL(fileListsFreed()), m_bars, SLOT(renewRecordTimes()));
    }
    // The bars start on the ruler's scale.
    m_bars->zoomChangeRes(r->stepSecs(), r->beginTime());
    m_bars->rulerWidthChange(r->divisionWidthPx());
}

void widget_Localplayback_timectrl::clearRecordTimes(int position)
{
    m_bars->clearRecordTimes(position);
}

void widget_Localplayback_timectrl::loadRecordTimes(int position)
{
    m_bars->loadRecordTimes(position);
}

void widget_Localplayback_timectrl::reloadRecordTimes(int position)
{
    m_bars->reloadRecordTimes(position);
}

void widget_Localplayback_timectrl::swapBars(int first, int second)
{
    m_bars->swapBars(first, second);
}

void widget_Localplayback_timectrl::highlightBar(int position)
{
    m_bars->highlightBar(position);
}

void widget_Localplayback_timectrl::setPlayTime(int position, const QTime &t)
{
    m_bars->setPlayTime(position, t);
}

int widget_Localplayback_timectrl::recordFileCount(int position) const
{
    return m_bars->recordFileCount(position);
}

void widget_Localplayback_timectrl::setPlayPointer(int windowIndex, bool show, bool synchronous)
{
    m_bars->setPlayPointer(windowIndex, show, synchronous);
}

void widget_Localplayback_timectrl::fitRulerToRecords()
{
    m_ruler->ruler()->fitToRecords();
}

void widget_Localplayback_timectrl::showPlayTime(const QTime &t)
{
    m_ruler->ruler()->showPlayTime(t);
}

void widget_Localplayback_timectrl::SendChangePosRes(QTime dt, int index)
{
    emit SendChangePos(dt, index);
}
