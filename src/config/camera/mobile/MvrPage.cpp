/*
 * Describes the recorder's option page as a table of rows for MobileRecordPage, which does the
 * reading, showing and saving.
 */
#include "MvrPage.h"

namespace {

MobileRecordPage::Shape mvrShape()
{
    using F = MobileRecordPage::Field;
    const QStringList offOn = MobileRecordPage::texts({1493, 1494});
    MobileRecordPage::Shape s;
    s.paramId = MvrPage::ParamId;
    s.recordSize = MvrPage::RecordSize;
    s.infoTextId = 2099;
    s.labelSize = QSize(100, 23);
    s.controlSize = QSize(150, 23);
    // Rows stand in screen order, not byte order: the option at 48 comes before the number at
    // 44..47. An option's byte is its item's index, so "Sensor" is 1.
    s.rows = {F::option(4, 2100, offOn),
              F::option(5, 2101, offOn),
              F::option(6, 2102, offOn),
              F::option(7, 2103, {QStringLiteral("GPS"), QStringLiteral("Sensor")}),
              F::text(8, 36, 2104),
              F::option(48, 2105,
                        MobileRecordPage::texts({1493, 1512, 1515, 1516, 1517, 1518, 2107, 2108,
                                                 1519})),
              F::number(44, 2106)};
    return s;
}

} // namespace

MvrPage::MvrPage(QWidget *parent)
    : MobileRecordPage(mvrShape(), parent)
{
}
