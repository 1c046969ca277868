#pragma once

// A date-time field's parts reached as an operator reaches them: a click over the part's
// first digit, found in the text the field shows (its format may drop leading zeros).

#include "KvDateTimeEdit.h"

#include <QLineEdit>
#include <QtTest>

namespace DateTimeSections {

inline void click(KvDateTimeEdit *edit, int section)
{
    QLineEdit *line = edit->findChild<QLineEdit *>();
    const QString text = line->text();
    int start = 0;
    for (int i = 0; i < section; ++i) {
        while (start < text.size() && text.at(start).isDigit())
            ++start;
        ++start;
    }
    int x = 0;
    while (x < line->width() && line->cursorPositionAt(QPoint(x, 1)) <= start)
        ++x;
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(x, line->height() / 2));
}

} // namespace DateTimeSections
