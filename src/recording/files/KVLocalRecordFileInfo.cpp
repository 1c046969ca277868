/*
 * Converts record times between UTC instants and the fixed-width text the index stores, and keeps
 * a record's save time and local day in step.
 */
#include "KVLocalRecordFileInfo.h"

namespace {
// Zero-padded, so texts of one time zone sort in time order; timeFromText relies on these 17
// characters and separator positions.
const QString kFormat = QStringLiteral("yyyyMMdd hh:mm:ss");
}

KVLocalRecordFileInfo::KVLocalRecordFileInfo(QObject *parent)
    : QObject(parent)
{
}

KVLocalRecordFileInfo::~KVLocalRecordFileInfo() = default;

QString KVLocalRecordFileInfo::timeText(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(kFormat) : QString();
}

QDateTime KVLocalRecordFileInfo::timeFromText(const QString &text, Qt::TimeSpec spec)
{
    // Read by hand: the index loads a row per record file at every start, and a general date
    // parser costs more than everything else of the load together.
    if (text.size() != 17 || text.at(8) != QLatin1Char(' ') || text.at(11) != QLatin1Char(':')
        || text.at(14) != QLatin1Char(':'))
        return QDateTime();
    int digits[14];
    int n = 0;
    for (int i = 0; i < 17; ++i) {
        if (i == 8 || i == 11 || i == 14)
            continue;
        const QChar c = text.at(i);
        // ASCII digits alone pass, so the subtraction below yields 0 to 9.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
        digits[n++] = c.unicode() - '0';
    }
    const auto number = [&digits](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + digits[i];
        return v;
    };
    // For "20240305 14:07:09", number(4, 2) gives month 3 and number(8, 2) hour 14.
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    const QTime time(number(8, 2), number(10, 2), number(12, 2));
    // Month 13 or hour 24 passes the digit check and is refused here.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    if (spec == Qt::LocalTime)
        return QDateTime(date, time, Qt::LocalTime).toUTC();
    return QDateTime(date, time, Qt::UTC);
}

void KVLocalRecordFileInfo::setSaveTime(const QDateTime &time)
{
    SaveTime = time.isValid() ? time.toUTC() : QDateTime();
    // At UTC+8, a SaveTime of 20:00 UTC on 5 March gives 6 March.
    saveDay = time.isValid() ? time.toLocalTime().date() : QDate();
}
