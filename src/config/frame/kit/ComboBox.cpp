/*
 * Reports an entry the operator picks as a page edit, even when it is the one already shown.
 */
#include "ComboBox.h"

#include "PageProtocol.h"

ComboBox::ComboBox(QWidget *parent)
    : KvComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &ComboBox::doCurrentIndexChanged,
            Qt::DirectConnection);
}

ComboBox::~ComboBox() = default;

void ComboBox::doCurrentIndexChanged(int)
{
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
}
