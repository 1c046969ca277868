/*
 * Describes the platform server page as rows for MobileRecordPage, with value kinds on the port
 * and on the last address row.
 */
#include "PlatformPage.h"

namespace {

MobileRecordPage::Shape platformShape()
{
    using F = MobileRecordPage::Field;
    MobileRecordPage::Shape s;
    s.paramId = PlatformPage::ParamId;
    s.recordSize = PlatformPage::RecordSize;
    s.infoTextId = 2092;
    s.labelSize = QSize(100, 23);
    s.controlSize = QSize(250, 23);
    // Row 1 carries the label of its own second item.
    s.rows = {F::option(81, 1494, MobileRecordPage::texts({1493, 1494})),
              F::text(40, 36, 2094),
              F::number(76, 2095).holding(ValueRules::Kind::Port),
              F::option(80, 2096, {QStringLiteral("Platfrom")}),
              F::option(82, 2097, {QStringLiteral("UDP"), QStringLiteral("TCP")}),
              F::text(4, 36, 2098).holding(ValueRules::Kind::HostOrAddress)};
    return s;
}

} // namespace

PlatformPage::PlatformPage(QWidget *parent)
    : MobileRecordPage(platformShape(), parent)
{
}
