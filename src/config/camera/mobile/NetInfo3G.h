#pragma once

#include "MobileRecordPage.h"

// The state of a mobile recorder's 3G connection (parameter 533, 56 bytes), read only: its
// Save reports success without contacting the device.
class NetInfo3G : public MobileRecordPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 47, ParamId = 533, RecordSize = 56 };
    explicit NetInfo3G(QWidget *parent = nullptr);

protected:
    void customEvent(QEvent *) override {}
};
