#pragma once

#include "PageInterfaces.h"
#include "ParamDlg.h"

class CloudEmailPage;
class CloudStoragePage;

// The cloud button's page: the cloud storage page and the cloud e-mail page, one shown at a
// time, presented to the frame as one page.
class CloudStorage_And_EmailPage : public ParamDlg, public RemoteTestHost
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 19 };

    explicit CloudStorage_And_EmailPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    CloudStoragePage *storagePage() const { return m_pStorage; }
    CloudEmailPage *emailPage() const { return m_pEmail; }
    bool emailVisited() const { return m_emailVisited; }

    // ---- activation, upgrade and test mail, run by the frame
    QList<RemoteTestKind> remoteTests() const override;
    QAbstractButton *testButton(RemoteTestKind kind) const override;
    int startRemoteTest(RemoteTestKind kind) override;
    RemoteTestState *remoteTestState(RemoteTestKind kind) override;
    QWidget *remoteTestPage(RemoteTestKind kind) override;

private slots:
    void OnBtnClickedButtonEmailAndReturn();

private:
    CloudStoragePage *m_pStorage = nullptr;
    CloudEmailPage *m_pEmail = nullptr;
    bool m_emailVisited = false;
};
