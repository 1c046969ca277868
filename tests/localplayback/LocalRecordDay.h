#pragma once

// The day the local playback tests put their hand-made and recorded files on.

#include <QDate>

inline const QDate kDay(2026, 3, 9);
