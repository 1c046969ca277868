#pragma once

#include "ParamDlg.h"

// A page whose query and default query are one read of the device, with or without its
// defaults; loading the defaults marks the page modified, so Save writes them back.
class QueriedPage : public ParamDlg
{
    Q_OBJECT
public:
    using ParamDlg::ParamDlg;

    int queryParam() final;
    int queryDefaultParam() final;

protected:
    // Reads the device's values (or its defaults) into the controls; 0 on success.
    virtual int query(bool defaults) = 0;
};
