#pragma once

#include <QString>

// The map editor's figures of bench_emap; dir holds the generated floor plans.
namespace EditorFigures {
void run(const QString &dir);
}
