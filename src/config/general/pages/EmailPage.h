#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"

class ComboBox;
class LineEdit;
class QGroupBox;
class QLabel;
class QPushButton;

// The device's e-mail notification settings (parameter 514) and its test mail (remote test
// 301). A child of the e-mail container (and of the cloud container): it has no object name
// of its own, so its edits reach the container.
class EmailPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { ParamId = 514, RecordSize = 228, TestId = 301, TestBlockSize = 164 };
    enum Field { Server, Sender, Password, Receiver1, Receiver2, Receiver3, FieldCount };
    // Where the record keeps its fields.
    enum { TextWidth = 36, PortAt = 220, ModeAt = 224, SslAt = 225, OptionAt = 226 };

    explicit EmailPage(QWidget *parent = nullptr);

    int queryParam() override { return query(false); }
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // Stops a test the adapter accepted (the dialog is closing).
    void stopEmailTest();

    ComboBox *modeCombo() const { return m_pMode; }
    ComboBox *sslCombo() const { return m_pSsl; }
    ComboBox *optionCombo() const { return m_pOption; }
    LineEdit *portEdit() const { return m_pPort; }
    LineEdit *fieldEdit(Field field) const { return m_pFields[field]; }
    QLabel *fieldLabel(Field field) const { return m_pFieldLabels[field]; }
    QGroupBox *settingsGroup() const { return m_pGroup; }
    QPushButton *scheduleButton() const { return m_pSchedule; }
    QPushButton *testButton() const { return m_pTest; }
    bool scheduleAvailable() const { return m_scheduleAvailable; }
    RemoteTestState *testState() { return &m_test; }
    const ByteRecord &record() const { return m_record; }

public slots:
    int OnBtnEMailTest();

private slots:
    void disableChose(int index);
    void modePicked(int index);
    void OnCbnSelchangeComboSsl() {}
    void OnBnClickedBtnSchedule() {}

protected:
    void customEvent(QEvent *event) override;

private:
    int query(bool defaults);
    bool receiversWritable() const;
    quint8 byte240() const;

    ComboBox *m_pMode = nullptr;
    ComboBox *m_pSsl = nullptr;
    ComboBox *m_pOption = nullptr;
    LineEdit *m_pPort = nullptr;
    LineEdit *m_pFields[FieldCount] = {};
    QLabel *m_pFieldLabels[FieldCount] = {};
    QLabel *m_pPortLabel = nullptr;
    QGroupBox *m_pGroup = nullptr;
    QPushButton *m_pSchedule = nullptr;
    QPushButton *m_pTest = nullptr;
    ByteRecord m_record{RecordSize};
    RemoteTestState m_test;
    bool m_scheduleAvailable = false;
    bool m_loadingFromDevice = false;
};
