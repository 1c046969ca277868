#pragma once

#include "ParamDlg.h"

class QPushButton;
class QStackedWidget;
class RemoteSetWidget;

// One frame page gathering the main-stream, sub-stream and mobile-stream pages behind three
// buttons. The hosted pages keep their own frame indexes (5, 8, 9), so the frame's modified
// table, first-visit query and status line work per hosted page; the buttons address them by
// that index, not by their place in the stack.
class VideoStreamSet : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 7, MainIndex = 5, SubIndex = 8, MobileIndex = 9 };

    explicit VideoStreamSet(RemoteSetWidget *frame);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    QStackedWidget *stack() const { return m_pStack; }
    QPushButton *mainButton() const { return m_pMain; }
    QPushButton *subButton() const { return m_pSub; }
    QPushButton *mobileButton() const { return m_pMobile; }
    // The hosted page shown now, or null.
    ParamDlg *shownPage() const;

private slots:
    void ShowMainStreamPage();
    void ShowSubStreamPage();
    void ShowMobileStreamPage();

private:
    void showHosted(int frameIndex, int textId);

    RemoteSetWidget *m_pFrame = nullptr;
    QStackedWidget *m_pStack = nullptr;
    QPushButton *m_pMain = nullptr;
    QPushButton *m_pSub = nullptr;
    QPushButton *m_pMobile = nullptr;
};
