/*
 * Keeps the upload settings in one 256-byte record, with a separate 12-byte item for cameras, and
 * lets the frame drive the upload test through the RemoteTestHost overrides.
 */
#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"

class CheckBox;
class ComboBox;
class LineEdit;
class QLabel;
class QPushButton;

// The FTP server the device uploads to (parameter 549), with the device's upload test (323)
// on recorders and two upload options on IP cameras.
class FTPPage : public ParamDlg, public RemoteTestHost
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 14, ParamId = 549, RecordSize = 256, CameraItemSize = 12,
           TestId = 323, TestBlockSize = 128 };
    enum Row { Server, Port, User, Password, Number, Text, RowCount };
    // Where the record keeps its fields.
    enum { ServerAt = 4, UserAt = 20, PasswordAt = 84, PortAt = 148, EnableAt = 152,
           NumberAt = 156, TextAt = 160, OptionsAt = 9, TestField = 36 };

    explicit FTPPage(QWidget *parent = nullptr);

    int queryParam() override;
    // Reports success without asking the device for anything, so a request for defaults leaves the
    // inputs and the record as they were.
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    int startFtpTest();
    void stopFtpTest();

    ComboBox *enableCombo() const { return m_pEnable; }
    // The row is not range-checked: it must be Server to Text, since RowCount is the array's size
    // and not a row.
    LineEdit *edit(Row row) const { return m_pEdits[row]; }
    QPushButton *ftpTestButton() const { return m_pTest; }
    CheckBox *cameraOption(int k) const { return m_pOptions[k]; }
    const ByteRecord &record() const { return m_record; }

    // ---- the upload test, run by the frame
    QList<RemoteTestKind> remoteTests() const override;
    QAbstractButton *testButton(RemoteTestKind kind) const override;
    int startRemoteTest(RemoteTestKind kind) override;
    RemoteTestState *remoteTestState(RemoteTestKind kind) override;

private slots:
    void OnCurrentIndexChanged(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    // Device type 4 is an IP camera.
    bool isCamera() const { return m_deviceType == 4; }

    ComboBox *m_pEnable = nullptr;
    LineEdit *m_pEdits[RowCount] = {};
    QLabel *m_pLabels[RowCount] = {};
    QLabel *m_pUnit = nullptr;
    QPushButton *m_pTest = nullptr;
    CheckBox *m_pOptions[2] = {};
    // Sized up front, so the highest named offset, TextAt at 160, lies inside the record before
    // any read, with 96 bytes from there to the end.
    ByteRecord m_record{RecordSize};
    ByteRecord m_cameraItem{CameraItemSize};
    RemoteTestState m_test;
    // A read succeeded.
    bool m_queried = false;
};
