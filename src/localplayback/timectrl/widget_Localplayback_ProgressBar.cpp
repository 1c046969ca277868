/*
 * Frames one record time bar, with a fixed-width name label on its left and a border that shows
 * the highlight.
 */
#include "widget_Localplayback_ProgressBar.h"

#include "LocalRecTimeLabel.h"

#include <QHBoxLayout>
#include <QLabel>

widget_Localplayback_ProgressBar::widget_Localplayback_ProgressBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("progressBar"));
    setMouseTracking(true);
    setFixedHeight(kHeightPx);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_name = new QLabel(this);
    m_name->setFixedWidth(80);
    m_bar = new LocalRecTimeLabel(this);
    row->addWidget(m_name);
    row->addWidget(m_bar);
    setHighlighted(false);
}

void widget_Localplayback_ProgressBar::setHighlighted(bool on)
{
    m_highlighted = on;
    // Selecting by object name keeps the border off the child labels, which are QFrames too. Both
    // borders are equally wide, so highlighting does not shift the content.
    setStyleSheet(on ? QStringLiteral("QFrame#progressBar {border: 1px solid rgba(255,255, 0, 150);}")
                     : QStringLiteral("QFrame#progressBar {border: 1px solid rgb(0,0,0);}"));
}
