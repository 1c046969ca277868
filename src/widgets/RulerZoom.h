#pragma once

class QAbstractButton;

// The zoom buttons of a time ruler show its limits: at the finest step the button that zooms
// in is disabled, at the coarsest the one that zooms out, so that a press that could change
// nothing is not offered (a button that answers with nothing reads as broken).
namespace RulerZoom {

// Levels count from 0, the coarsest, to levels - 1, the finest.
void showLimits(QAbstractButton *finer, QAbstractButton *coarser, int level, int levels);

} // namespace RulerZoom
