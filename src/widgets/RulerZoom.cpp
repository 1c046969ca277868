/*
 * Enables a zoom button only while a step remains its way; either may be null.
 */
#include "RulerZoom.h"

#include <QAbstractButton>

namespace RulerZoom {

void showLimits(QAbstractButton *finer, QAbstractButton *coarser, int level, int levels)
{
    if (finer)
        finer->setEnabled(level < levels - 1);
    if (coarser)
        coarser->setEnabled(level > 0);
}

} // namespace RulerZoom
