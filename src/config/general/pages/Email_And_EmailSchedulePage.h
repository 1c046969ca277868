#pragma once

#include "PageInterfaces.h"
#include "ParamDlg.h"

#include <functional>

class EmailPage;
class QAbstractButton;

// The e-mail button's page: the e-mail page and, on devices with an e-mail schedule, the
// schedule page, one shown at a time and presented to the frame as one page.
class Email_And_EmailSchedulePage : public ParamDlg, public RemoteTestHost
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 10 };

    // The schedule child of network recorders and of model-byte-2 devices is the NVR
    // schedule page in e-mail mode, which lives in a library this one does not link; the
    // client installs its maker. Without one those devices offer no schedule.
    struct ScheduleChild
    {
        ParamDlg *page = nullptr;
        QAbstractButton *returnButton = nullptr;
    };
    using NvrScheduleFactory = std::function<ScheduleChild(
        QWidget *parent, int mode, int alarmInputs, const RemoteDeviceInfo *record,
        quint8 modelByte)>;
    static void setNvrScheduleFactory(NvrScheduleFactory factory);

    explicit Email_And_EmailSchedulePage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    EmailPage *emailPage() const { return m_pEmail; }
    ParamDlg *scheduleChild() const { return m_pSchedule; }
    bool scheduleVisited() const { return m_scheduleVisited; }

    // ---- the e-mail test, run by the frame
    QList<RemoteTestKind> remoteTests() const override { return {RemoteTestKind::Email}; }
    QAbstractButton *testButton(RemoteTestKind kind) const override;
    int startRemoteTest(RemoteTestKind kind) override;
    RemoteTestState *remoteTestState(RemoteTestKind kind) override;
    QWidget *remoteTestPage(RemoteTestKind kind) override;

private slots:
    void emailPageSwitchEmailSchedule();

private:
    void bindChild(ParamDlg *child);

    EmailPage *m_pEmail = nullptr;
    ParamDlg *m_pSchedule = nullptr;
    bool m_scheduleVisited = false;
};
