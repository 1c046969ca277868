#pragma once

#include <QString>

// The map editor's figures of bench_emap; dir holds the generated floor plans. False, with an
// error line, when a figure could not be measured as it claims.
namespace EditorFigures {
bool run(const QString &dir);
}
