#pragma once

#include <QString>

// The input rules of the local recording page, without widgets: each check answers the text id
// of the message to show, or 0 when the input is accepted.
namespace LocalRecordPageRules {

// Minutes after which a strategy's record files switch: 5 to 60.
int switchMinutesError(const QString &text, int *minutes);
// Days after which loop recording may overwrite: 1 to 999.
int durationDaysError(const QString &text, int *days);

// The hour scale above a day strip: the label at tick k (0, 4, ... 48) of the half-hour ticks.
// The right end closes the day, so it reads "0" and not "24".
QString scaleLabel(int halfHour);

} // namespace LocalRecordPageRules
