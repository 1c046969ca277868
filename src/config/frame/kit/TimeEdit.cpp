/*
 * Reports time changes as page edits. Setting the time from code emits timeChanged too, so focus
 * events keep a flag in RemoteConfig, which the TimeEdits share, and a change counts while it is
 * set.
 */
#include "TimeEdit.h"

#include "PageProtocol.h"

TimeEdit::TimeEdit(QWidget *parent)
    : QTimeEdit(parent)
{
    connect(this, &QTimeEdit::timeChanged, this, &TimeEdit::doTimeChanged, Qt::DirectConnection);
}

TimeEdit::~TimeEdit() = default;

bool TimeEdit::event(QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        RemoteConfig::setTimeEditFocused(true);
    else if (event->type() == QEvent::FocusOut)
        RemoteConfig::setTimeEditFocused(false);
    return QTimeEdit::event(event);
}

void TimeEdit::doTimeChanged()
{
    if (RemoteConfig::pageReady() && RemoteConfig::timeEditFocused())
        RemoteConfig::postPageModified(this);
}
