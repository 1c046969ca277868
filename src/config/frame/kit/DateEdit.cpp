/*
 * Reports date changes as page edits; setDate in code also emits dateChanged, so pageReady decides
 * what counts.
 */
#include "DateEdit.h"

#include "PageProtocol.h"

DateEdit::DateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    connect(this, &QDateEdit::dateChanged, this, &DateEdit::doDateChange, Qt::DirectConnection);
}

DateEdit::~DateEdit() = default;

void DateEdit::doDateChange()
{
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
}
