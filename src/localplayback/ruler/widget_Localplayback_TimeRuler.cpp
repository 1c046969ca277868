/*
 * Lays out the ruler between move and zoom buttons on a black strip and wires their clicks to the
 * ruler's slots. The ruler holds all the range state; its ZoomChangeSignal comes back here so that
 * the zoom buttons follow the current index.
 */
#include "widget_Localplayback_TimeRuler.h"

#include "LanguageTable.h"
#include "LocalTimeRuler_label.h"
#include "Model_ServiceLocator.h"
#include "RulerZoom.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {
// The parent owns the returned button. The tooltip text is looked up once, when the button is
// made.
QToolButton *rulerButton(QWidget *parent, const char *icon, int tipId)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(iconPath(QString::fromLatin1(icon))));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(getText(tipId));
    button->setAutoRaise(true);
    return button;
}
} // namespace

widget_Localplayback_TimeRuler::widget_Localplayback_TimeRuler(QWidget *parent)
    : QWidget(parent)
{
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(45, 0, 10, 0);
    box->setSpacing(0);
    m_left = rulerButton(this, "playback-ruler-left", 1378);
    m_ruler = new LocalTimeRuler_label(this);
    m_right = rulerButton(this, "playback-ruler-right", 1379);
    m_zoomOut = rulerButton(this, "playback-ruler-zoomout", 1380);
    m_zoomIn = rulerButton(this, "playback-ruler-zoomin", 1381);
    box->addWidget(m_left, 0, Qt::AlignRight);
    // The stretch of 1 gives the ruler the spare width, from which its resizeEvent works out the
    // division width.
    box->addWidget(m_ruler, 1);
    box->addWidget(m_right);
    box->addSpacing(6);
    box->addWidget(m_zoomOut);
    box->addSpacing(6);
    box->addWidget(m_zoomIn);
    // The left button's forward slot shows earlier times, the right button's back slot later ones.
    connect(m_left, &QToolButton::clicked, m_ruler, &LocalTimeRuler_label::forward);
    connect(m_right, &QToolButton::clicked, m_ruler, &LocalTimeRuler_label::back);
    connect(m_zoomOut, &QToolButton::clicked, m_ruler, &LocalTimeRuler_label::zoomout);
    connect(m_zoomIn, &QToolButton::clicked, m_ruler, &LocalTimeRuler_label::zoomin);
    // Every change of the step (a zoom, or the fit after a search) comes with the signal.
    connect(m_ruler, &LocalTimeRuler_label::ZoomChangeSignal, this,
            &widget_Localplayback_TimeRuler::showZoomLimits);
    // The ruler has emitted nothing yet, so the buttons are set here for its initial index.
    showZoomLimits();
}

void widget_Localplayback_TimeRuler::showZoomLimits()
{
    // "Zoom in" (the zoom-out icon, by the ruler's own naming) goes to finer steps.
    RulerZoom::showLimits(m_zoomOut, m_zoomIn, m_ruler->zoomIndex(),
                          LocalTimeRuler_label::kZoomSteps);
}

void widget_Localplayback_TimeRuler::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}
