#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class CheckBox;
class ComboBox;
class LineEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// IEEE 802.1X port authentication of the device (parameter 1003, 19552 bytes): on or off,
// version, identity and password, and the three files it may hold (CA certificate, client
// certificate, client private key). Install and Delete are Saves of the record with an
// operation byte set; the operation and the file text go out with that Save only.
class IEEEPage : public ParamDlg
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 54,
        ParamId = 1003,
        RecordSize = 19552,
        IdentityAt = 4,
        PasswordAt = 36,
        TextWidth = 32,
        VersionAt = 68,
        EnableAt = 69,
        ContentAt = 80,
        ContentSize = 19456,
        MaxFileBytes = ContentSize - 1,
        DeleteOpAt = 73,
        InstallOpAt = 74,
        InstalledAt = 70
    };
    enum Kind { CaCertificate, ClientCertificate, PrivateKey, KindCount };

    explicit IEEEPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    CheckBox *enableBox() const { return m_pEnable; }
    ComboBox *versionCombo() const { return m_pVersion; }
    LineEdit *identityEdit() const { return m_pIdentity; }
    LineEdit *passwordEdit() const { return m_pPassword; }
    QPushButton *scanButton(Kind kind) const { return m_pScan[kind]; }
    QPushButton *installButton(Kind kind) const { return m_pInstall[kind]; }
    QPushButton *deleteButton(Kind kind) const { return m_pDelete[kind]; }
    QLabel *statusLabel(Kind kind) const { return m_pStatus[kind]; }
    QLineEdit *pathField(Kind kind) const { return m_pPath[kind]; }
    QString storedPath(Kind kind) const { return m_paths[kind]; }
    const ByteRecord &record() const { return m_record; }

public slots:
    void OnCAScanClicked() { scan(CaCertificate); }
    void OnCAInstallClicked() { install(CaCertificate); }
    void OnCADeleteClicked() { remove(CaCertificate); }
    void OnCCScanClicked() { scan(ClientCertificate); }
    void OnCCInstallClicked() { install(ClientCertificate); }
    void OnCCDeleteClicked() { remove(ClientCertificate); }
    void OnCPKScanClicked() { scan(PrivateKey); }
    void OnCPKInstallClicked() { install(PrivateKey); }
    void OnCPKDeleteClicked() { remove(PrivateKey); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void scan(Kind kind);
    void install(Kind kind);
    void remove(Kind kind);
    // Runs the frame's Save (or the page's own, outside a frame).
    void saveNow();
    void storeControls();
    void clearOperation();

    ByteRecord m_record{RecordSize};
    CheckBox *m_pEnable = nullptr;
    ComboBox *m_pVersion = nullptr;
    LineEdit *m_pIdentity = nullptr;
    LineEdit *m_pPassword = nullptr;
    QLineEdit *m_pPath[KindCount] = {};
    QPushButton *m_pScan[KindCount] = {};
    QPushButton *m_pInstall[KindCount] = {};
    QPushButton *m_pDelete[KindCount] = {};
    QLabel *m_pStatus[KindCount] = {};
    QString m_paths[KindCount];
    bool m_queried = false;
    // The next Save carries an install's file.
    bool m_contentCarried = false;
};
