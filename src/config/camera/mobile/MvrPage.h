#pragma once

#include "MobileRecordPage.h"

// Options of a mobile recorder (parameter 538, 60 bytes).
class MvrPage : public MobileRecordPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 46, ParamId = 538, RecordSize = 60 };
    explicit MvrPage(QWidget *parent = nullptr);
};
