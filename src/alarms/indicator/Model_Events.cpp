/*
 * Sets up an empty item table that Qt parenting deletes with its owner.
 */
#include "Model_Events.h"

#include <QStandardItemModel>

Model_Events::Model_Events(QObject *parent)
    : QObject(parent)
    , m_pTable(new QStandardItemModel(this))
{
}
