/*
 * Describes the connection page as read-only rows for MobileRecordPage.
 */
#include "NetInfo3G.h"

namespace {

MobileRecordPage::Shape netInfoShape()
{
    using F = MobileRecordPage::Field;
    MobileRecordPage::Shape s;
    s.paramId = NetInfo3G::ParamId;
    s.recordSize = NetInfo3G::RecordSize;
    s.infoTextId = 2099;
    s.readOnly = true;
    s.labelSize = QSize(120, 23);
    s.controlSize = QSize(180, 23);
    // The fields follow the size word without gaps: 4..7, 8..39 and 40..55, which ends the 56-byte
    // record.
    s.rows = {F::number(4, 2110), F::text(8, 32, 2111), F::text(40, 16, 997)};
    return s;
}

} // namespace

NetInfo3G::NetInfo3G(QWidget *parent)
    : MobileRecordPage(netInfoShape(), parent)
{
}
