/*
 * Stores a node's kind and check state; the base setter narrows the state to qint8 and accepts it.
 */
#include "KVModel_Base.h"

KVModel_Base::KVModel_Base(int nodeType, QObject *parent)
    : QObject(parent)
    , m_nodeType(nodeType)
{
}

KVModel_Base::~KVModel_Base() = default;

void KVModel_Base::announceRemoval()
{
    emit aboutToBeRemoved();
}

bool KVModel_Base::setCheckState(int state)
{
    m_checkState = qint8(state);
    return true;
}
