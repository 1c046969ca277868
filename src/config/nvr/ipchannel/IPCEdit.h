#pragma once

#include "ByteRecord.h"
#include "RecordEdits.h"
#include "Widget_DialogBase.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RefusalLine;

// Edits the IP-channel record of a channel that has a camera. OK hands back the record with the
// fields the operator changed written anew and every other byte as it came (doneRequest 1); an
// address another channel already uses, a missing address or one that is neither IPv4 nor a
// host name, a subnet mask part beyond 255 or a port out of range keep the dialog open, saying
// why in its refusal line and beside the field.
class IPCEdit : public Widget_DialogBase
{
    Q_OBJECT
public:
    IPCEdit(const ByteRecord &record, QWidget *parent = nullptr);

    void setChannelList(const QList<ByteRecord> &records) { m_records = records; }

    QLineEdit *channelEdit() const { return m_pEditChannel; }
    QLineEdit *addressEdit() const { return m_pEditIP; }
    QLineEdit *maskEdit() const { return m_pEditNetmask; }
    QLineEdit *portEdit() const { return m_pEditPort; }
    QLineEdit *userEdit() const { return m_pEditUser; }
    QLineEdit *passwordEdit() const { return m_pEditPwd; }
    QComboBox *protocolCombo() const { return m_pComProtocol; }
    QPushButton *okButton() const { return m_pBtnOK; }
    RefusalLine *refusalLine() const { return m_pRefusal; }

public slots:
    void OnClickOk();
    void OnClickCancel();

    const RecordEdits &edits() const { return m_edits; }

private:
    ByteRecord m_record;
    QList<ByteRecord> m_records;
    RecordEdits m_edits;
    QLineEdit *m_pEditChannel = nullptr;
    QLineEdit *m_pEditChAlias = nullptr;
    QComboBox *m_pComAliasPos = nullptr;
    QLineEdit *m_pEditIP = nullptr;
    QLineEdit *m_pEditNetmask = nullptr;
    QLineEdit *m_pEditPort = nullptr;
    QComboBox *m_pComProtocol = nullptr;
    QLineEdit *m_pEditUser = nullptr;
    QLineEdit *m_pEditPwd = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    RefusalLine *m_pRefusal = nullptr;
};
