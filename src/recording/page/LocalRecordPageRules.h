#pragma once

#include <QString>

// The input rules of the local recording page, without widgets: each check answers the words
// of the refusal to show at the field, empty when the input is accepted.
namespace LocalRecordPageRules {

// Minutes after which a strategy's record files switch: a whole number from 5 to 60.
QString switchMinutesRefusal(const QString &text, int *minutes);
// Days after which loop recording may overwrite: a whole number from 1 to 999 (0 days would
// let it overwrite the files of today).
QString durationDaysRefusal(const QString &text, int *days);

// The hour scale above a day strip: the label at tick k (0, 4, ... 48) of the half-hour ticks.
// The right end closes the day, so it reads "0" and not "24".
QString scaleLabel(int halfHour);

} // namespace LocalRecordPageRules
