/*
 * Keeps the operator's position between two stacks: a step pushes the current entry on one and
 * pops the next from the other, while a new visit empties the forward stack.
 */
#include "KVEmapForwordAndBackup.h"

#include "KVEMapsModel.h"

KVEmapForwordAndBackup::KVEmapForwordAndBackup(KVEMapsModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
}

void KVEmapForwordAndBackup::visit(int entry)
{
    m_back.push(m_current);
    m_forward.clear();
    m_current = entry;
}

int KVEmapForwordAndBackup::goBack()
{
    return step(m_back, m_forward);
}

int KVEmapForwordAndBackup::goForward()
{
    return step(m_forward, m_back);
}

int KVEmapForwordAndBackup::step(QStack<int> &from, QStack<int> &to)
{
    if (!m_model || from.isEmpty())
        return Nowhere;
    if (m_model->containsEmap(m_current))
        to.push(m_current);
    // The grid's -1 counts as existing, so only deleted maps are dropped here.
    while (!from.isEmpty()) {
        m_current = from.pop();
        if (m_model->containsEmap(m_current))
            return m_current;
    }
    return Nowhere;
}
