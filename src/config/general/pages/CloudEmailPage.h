#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"

class ComboBox;
class LineEdit;
class QLabel;
class QPushButton;

// The mail settings of the device's cloud service (parameter 564 on cloud kind 3, else 552)
// and their test mail (301). Second child of the cloud container.
class CloudEmailPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { ContainerIndex = 19, KindExParam = 564, KindExSize = 240, PlainParam = 552,
           PlainSize = 228 };
    enum Row { Mode, Ssl, Port, Server, Sender, Password, Receiver, RowCount };
    // Where the record keeps its fields.
    enum { ServerAt = 4, SenderAt = 40, PasswordAt = 76, ReceiverAt = 112, PortAt = 220,
           SslAt = 224, ModeAt = 225, TextWidth = 36 };

    explicit CloudEmailPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    void stopCloudEmailTest();
    // The storage page's receiver field, the test's receiver outside cloud kind 3.
    void setStorageReceiver(LineEdit *edit) { m_pStorageReceiver = edit; }

    ComboBox *modeCombo() const { return m_pMode; }
    ComboBox *sslCombo() const { return m_pSsl; }
    LineEdit *edit(Row row) const;
    QPushButton *testButton() const { return m_pTest; }
    QPushButton *backButton() const { return m_pBack; }
    RemoteTestState *testState() { return &m_test; }

public slots:
    int OnBtnCloudEmailTest();

private slots:
    void OnComboxChangedEmailEnable(int nIndex);
    void modePicked(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    ByteRecord &record() { return m_kind == 3 ? m_recordEx : m_record; }
    quint32 paramId() const { return m_kind == 3 ? KindExParam : PlainParam; }

    ComboBox *m_pMode = nullptr;
    ComboBox *m_pSsl = nullptr;
    QWidget *m_pControls[RowCount] = {};
    QLabel *m_pLabels[RowCount] = {};
    QPushButton *m_pTest = nullptr;
    QPushButton *m_pBack = nullptr;
    LineEdit *m_pStorageReceiver = nullptr;
    ByteRecord m_record{PlainSize};
    ByteRecord m_recordEx{KindExSize};
    RemoteTestState m_test;
    int m_kind = 0;
};
