#pragma once

#include "MobileRecordPage.h"

// How a mobile recorder reaches its platform server (parameter 529, 88 bytes).
class PlatformPage : public MobileRecordPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 45, ParamId = 529, RecordSize = 88 };
    explicit PlatformPage(QWidget *parent = nullptr);
};
