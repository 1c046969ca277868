#pragma once

#include "CopyWidget.h"
#include "ParamDlg.h"

#include <QPointer>

class QPushButton;

// A page of per-channel records: its query and default query are one read of the device, with
// or without its defaults (loading the defaults marks the page modified, so Save writes them
// back), and its Copy button opens the copy window over the channels.
class QueriedPage : public ParamDlg
{
    Q_OBJECT
public:
    using ParamDlg::ParamDlg;

    int queryParam() final;
    int queryDefaultParam() final;

    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }

protected:
    // Reads the device's values (or its defaults) into the controls; 0 on success.
    virtual int query(bool defaults) = 0;
    // The copy window's OK: copies the shown channel's record to the ticked channels.
    virtual void clickCopyButtonOk() = 0;
    // Opens the copy window under the Copy button, over `channels` channels with `current`
    // ticked; a window still open goes first.
    void openCopyWindow(int channels, int current);

    QPushButton *m_pCopy = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;
};
