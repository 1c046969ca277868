#pragma once

#include <QAtomicPointer>

// Lock-free first use of a process-wide object: the first thread to publish its instance wins;
// a thread that lost the race deletes its own copy and takes the winner's. make() may therefore
// run more than once, so it must have no effects beyond building the object.
template<typename T, typename Make>
T *publishOnce(QAtomicPointer<T> &slot, Make make)
{
    if (T *existing = slot.loadAcquire())
        return existing;
    T *mine = make();
    if (slot.testAndSetOrdered(nullptr, mine))
        return mine;
    delete mine;
    return slot.loadAcquire();
}
