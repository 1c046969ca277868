/*
 * Declares a settings page whose one record holds both a host name and a device ID, while a single
 * edit shows one of them at a time. The enums fix the byte layout that reading, binding and saving
 * share. The mode flag and the two kept texts carry the value that is not on screen from one
 * provider change to the next, until a query resets them.
 */
#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"

class ComboBox;
class GroupBox;
class LineEdit;
class QLabel;
class QPushButton;

// The device's dynamic-DNS registration (parameter 512): on/off, provider, host name and the
// provider account, or the device ID for the two providers that identify devices by it. Runs
// the DDNS test (302) and the get-ID request (403) for the frame.
class DDNSPage : public ParamDlg, public RemoteTestHost
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 12, ParamId = 512, RecordSize = 176, TestBlockSize = 124 };
    // Indexes both the edits and the labels. A new row goes before RowCount and needs its text id
    // in the constructor's list.
    enum Row { Host, User, Password, SecondId, IdState, RowCount };
    // Where the record keeps its fields.
    enum { HostAt = 4, UserAt = 40, PasswordAt = 76, MaskAt = 112, ProviderAt = 116,
           EnableAt = 117, IdStateAt = 118, DeviceIdAt = 120, DeviceIdWidth = 12,
           SecondIdAt = 132, SecondIdWidth = 44, TextWidth = 36 };

    explicit DDNSPage(QWidget *parent = nullptr);

    int queryParam() override { return query(false); }
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    void stopDdnsTest();
    void stopGetIdTest();

    ComboBox *providerCombo() const { return m_pProvider; }
    GroupBox *enableBox() const { return m_pEnable; }
    LineEdit *edit(Row row) const { return m_pEdits[row]; }
    QLabel *rowLabel(Row row) const { return m_pLabels[row]; }
    QLabel *suffixLabel() const { return m_pSuffix; }
    QPushButton *ddnsTestButton() const { return m_pTest; }
    QPushButton *getIdButton() const { return m_pGetId; }
    const ByteRecord &record() const { return m_record; }

    // ---- remote tests, run by the frame
    QList<RemoteTestKind> remoteTests() const override;
    QAbstractButton *testButton(RemoteTestKind kind) const override;
    int startRemoteTest(RemoteTestKind kind) override;
    RemoteTestState *remoteTestState(RemoteTestKind kind) override;

public slots:
    int OnBtnDDNSTest();
    int OnGetButtonClicked();

private slots:
    void OnCbnSelchangeComboAddress();
    void OnBnClickedCheckDdns();

protected:
    void customEvent(QEvent *event) override;

private:
    int query(bool defaults);
    int currentProvider() const;
    void applyHostMode(bool account);
    QString firstUserPassword();

    GroupBox *m_pEnable = nullptr;
    ComboBox *m_pProvider = nullptr;
    QLabel *m_pProviderLabel = nullptr;
    LineEdit *m_pEdits[RowCount] = {};
    QLabel *m_pLabels[RowCount] = {};
    QLabel *m_pSuffix = nullptr;
    QPushButton *m_pGetId = nullptr;
    QPushButton *m_pTest = nullptr;
    ByteRecord m_record{RecordSize};
    RemoteTestState m_ddnsTest;
    RemoteTestState m_getId;
    // Tells which of the two texts the host edit holds now.
    bool m_accountMode = true;
    QString m_accountHost;
    QString m_idHost;
    // Cleared by each query, so that the texts are taken from the new record.
    bool m_accountHostLoaded = false;
    bool m_idHostLoaded = false;
};
