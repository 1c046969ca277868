/*
 * Edits a user name, a password and a port held in one 84-byte record. The constructor binds each
 * input to its place in the record, queryParam fills the inputs from a fresh read and registers
 * that read with edits(), and setParam writes the inputs into a copy of the record and sends it
 * beside the original. The offsets in the bindings, the read and the save must agree.
 */
#include "MobilePage.h"

#include "FormKit.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "ParamIo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using FormKit::rowLabel;
} // namespace

MobilePage::MobilePage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(310));
    auto *group = new QGroupBox(this);
    auto *form = new QFormLayout(group);
    form->setContentsMargins(8, 8, 8, 8);
    form->setHorizontalSpacing(0);
    form->setVerticalSpacing(15);
    m_pUser = new LineEdit(group, 16);
    m_pPassword = new LineEdit(group, 16);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPort = new LineEdit(group, 1000);
    const int texts[] = {311, 312, 313};
    LineEdit *edits[] = {m_pUser, m_pPassword, m_pPort};
    // Pairs texts and edits by position, so the two arrays must keep the same order and length.
    for (int k = 0; k < 3; ++k) {
        edits[k]->setFixedSize(160, 23);
        form->addRow(rowLabel(texts[k], group), edits[k]);
    }
    auto *row = new QHBoxLayout;
    row->addSpacing(10);
    row->addWidget(group);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(60);
    layout->addLayout(row);
    layout->addStretch();
    // The name takes bytes 4 to 39, the password 40 to 75 and the port 76 to 79. The four bytes
    // after the port have no input here.
    bindField(m_pUser, ParamId, RecordEdits::Header, {UserAt, TextWidth},
              RecordEdits::Kind::Text);
    bindField(m_pPassword, ParamId, RecordEdits::Header, {PasswordAt, TextWidth},
              RecordEdits::Kind::Text);
    bindValue(m_pPort, ParamId, RecordEdits::Header, {PortAt, 4}, ValueRules::Kind::Port);
}

void MobilePage::initControls()
{
    // Without a configuration the port stays editable.
    KVConfig *config = Model_ServiceLocator::getConfig();
    // These editions fix the port on the device: shown, not editable.
    if (config && (config->isCastrow() || config->isBrenlow()))
        m_pPort->setEnabled(false);
}

int MobilePage::queryParam()
{
    const int result = ParamIo::query(m_loginHandle, ParamId, &m_record);
    // A failed read disables the whole page and leaves the inputs as they were; the next read that
    // succeeds enables it again.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    m_pUser->setText(m_record.text(UserAt, TextWidth));
    m_pPassword->setText(m_record.text(PasswordAt, TextWidth));
    m_pPort->setText(QString::number(m_record.i32(PortAt)));
    // Registers the same bytes the inputs were just filled from, so later edits are judged against
    // what the device sent.
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int MobilePage::setParam()
{
    // Only what the operator changed is checked (a port the device fixes cannot be changed):
    // a device may hold a port or a name these rules refuse, and a Save of another field
    // sends that value back as it was.
    if (!checkEdits())
        return SaveRefused;
    // An empty name is refused only if the operator emptied it; one that came empty from the
    // device does not block saving another field.
    if (edits().isInputEdited(m_pUser) && m_pUser->text().isEmpty()) {
        PageQuestion::ask(1631, getText(314), this);
        return 1;
    }
    quint32 port = 0;
    // Starting from the record read keeps the bytes this page has no input for, such as those
    // after the port.
    ByteRecord working = m_record;
    working.setText(UserAt, TextWidth, m_pUser->text());
    working.setText(PasswordAt, TextWidth, m_pPassword->text());
    ParamIo::number(m_pPort->text(), &port);
    working.setI32(PortAt, qint32(port));
    return sendHeaderEdits(ParamId, working, &m_record);
}
