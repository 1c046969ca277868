/*
 * Edits the single record of the device's RTSP service through two lists and three text fields.
 * queryParam reads the record, fills the controls and hands the bytes to the edit tracking;
 * setParam checks the edited fields, writes the controls into a copy of m_record and sends that.
 * The on/off list drives the other four controls, which are disabled while it stands at position
 * 0. Device type and model byte decide which rows show, which hint appears and which account rules
 * apply.
 */
#include "RTSPPage.h"

#include "VexaLog.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "ParamIo.h"
#include "TypedText.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

RTSPPage::RTSPPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1453));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Text IDs in the order of Row, since the loop below uses one index for label, control and
    // grid row.
    const int texts[RowCount] = {1454, 1455, 1456, 1457, 1458};
    m_pEnable = new ComboBox(this);
    m_pAuth = new ComboBox(this);
    m_pControls[Enable] = m_pEnable;
    m_pControls[Auth] = m_pAuth;
    for (int row = Port; row < RowCount; ++row)
        m_pControls[row] = new LineEdit(this, 1000);
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row] = new QLabel(getText(texts[row]), this);
        m_pLabels[row]->setFixedSize(120, 23);
        m_pControls[row]->setFixedSize(180, 23);
        grid->addWidget(m_pLabels[row], row, 0);
        grid->addWidget(m_pControls[row], row, 1);
    }
    KVConfig *config = Model_ServiceLocator::getConfig();
    m_pHint = new QLabel(config && config->isFellspar()
                             ? getText(1831)
                             : tr("Instruction:rtsp://IP:Port:/chA/B\nA:00(ch1),01(ch2)...\n"
                                  "B:0(main stream),1(sub stream)\n"),
                         this);
    auto *gridRow = new QHBoxLayout;
    gridRow->addLayout(grid);
    gridRow->addStretch();
    auto *hintRow = new QHBoxLayout;
    hintRow->addWidget(m_pHint);
    hintRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(gridRow);
    layout->addSpacing(20);
    layout->addLayout(hintRow);
    layout->addStretch();
    connect(m_pEnable, &QComboBox::currentIndexChanged, this,
            &RTSPPage::OnCurrentIndexChanged);
    // Sets the starting state by hand, because the list is still empty and has reported no change:
    // the service counts as off.
    OnCurrentIndexChanged(0);
    using Kind = RecordEdits::Kind;
    bindField(m_pEnable, ParamId, RecordEdits::Header, {EnableAt, 4}, Kind::List);
    bindField(m_pAuth, ParamId, RecordEdits::Header, {AuthAt, 4}, Kind::List);
    // The port is the one field bound with a value rule; the lists and the two texts are bound by
    // place and kind alone.
    bindValue(edit(Port), ParamId, RecordEdits::Header, {PortAt, 4}, ValueRules::Kind::Port);
    bindField(edit(User), ParamId, RecordEdits::Header, {UserAt, TextWidth}, Kind::Text);
    bindField(edit(Password), ParamId, RecordEdits::Header, {PasswordAt, TextWidth},
              Kind::Text);
}

// The cast holds because the constructor puts a LineEdit in each row from Port on. Enable and Auth
// hold lists, so they give null.
LineEdit *RTSPPage::edit(Row row) const
{
    return row >= Port && row < RowCount ? static_cast<LineEdit *>(m_pControls[row]) : nullptr;
}

void RTSPPage::initControls()
{
    for (ComboBox *combo : {m_pEnable, m_pAuth}) {
        combo->clear();
        combo->addItem(getText(1493));
        combo->addItem(getText(1494));
        combo->setCurrentIndex(0);
    }
    // The limit of 31 characters is one less than the 32 bytes each text has in the record.
    TypedText::setCharLimit(edit(User), TextChars);
    TypedText::setCharLimit(edit(Password), TextChars);
    edit(Password)->setEchoMode(QLineEdit::Password);
    KVConfig *config = Model_ServiceLocator::getConfig();
    if (m_modelByte == 2 && config && (config->isSendra() || config->isGeneric()))
        m_pHint->setText(getText(2002));
    // Type 4 shows neither authentication nor account, and setParam skips its user and password
    // rules for the same type.
    if (m_deviceType == 4) {
        for (Row row : {Auth, User, Password}) {
            m_pLabels[row]->hide();
            m_pControls[row]->hide();
        }
        m_pHint->setText(getText(2001));
    }
    // Comes last on purpose of order: this hint replaces one set above for the model or for type
    // 4.
    if (m_pDeviceInfo && m_pDeviceInfo->facts().hybridKind == 1) {
        m_pHint->setText(tr("Instruction:\nAnalog Channel:  rtsp://IP:Port/chA/B\n"
                            "IP Channel:  rtsp://IP:Port/ipA/B\nA:00(ch1),01(ch2)...\n"
                            "B:0(main stream),1(sub stream)"));
    }
}

void RTSPPage::OnCurrentIndexChanged(int index)
{
    // Clearing a filled list reports index -1, which is no choice, so the controls keep their
    // state.
    if (index == -1)
        return;
    for (Row row : {Auth, Port, User, Password})
        m_pControls[row]->setEnabled(index != 0);
}

int RTSPPage::queryParam()
{
    const int result = ParamIo::query(m_loginHandle, ParamId, &m_record);
    // A failed read disables the page and returns before the controls are filled.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The password stays out of the log.
    qCDebug(lcConfig) << "Port" << m_record.u32(PortAt);
    qCDebug(lcConfig) << "enAuthMode" << m_record.u32(AuthAt);
    qCDebug(lcConfig) << "RtspEnable" << m_record.u32(EnableAt);
    qCDebug(lcConfig) << "RtspUserName" << m_record.text(UserAt, TextWidth);
    qCDebug(lcConfig) << "Checkflag" << m_record.u8(CheckflagAt);
    FormKit::showValue(m_pEnable, int(m_record.u32(EnableAt)));
    FormKit::showValue(m_pAuth, int(m_record.u32(AuthAt)));
    edit(Port)->setText(QString::number(m_record.u32(PortAt)));
    edit(User)->setText(m_record.text(UserAt, TextWidth));
    edit(Password)->setText(m_record.text(PasswordAt, TextWidth));
    // The bytes as read become the state against which later edits are told apart.
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int RTSPPage::setParam()
{
    // Only what the operator changed is checked: a device may hold a port or a name these
    // rules refuse, and a Save of another field sends that value back as it was.
    if (!checkEdits())
        return SaveRefused;
    // With model byte 2, a user name edited to empty is refused. A name that was already empty on
    // the device passes, since it is no edit.
    if (m_modelByte == 2 && edits().isInputEdited(edit(User)) && edit(User)->text().isEmpty()
        && m_deviceType != 4) {
        if (PageQuestion::ask(1631, getText(1667), this) == 0)
            edit(User)->setFocus();
        return 1;
    }
    // The length counts UTF-8 bytes, and at least six are needed: "abcde" is refused, while three
    // letters of two bytes each pass.
    if (edits().isInputEdited(edit(Password)) && edit(Password)->text().toUtf8().size() <= 5
        && m_deviceType != 4) {
        if (PageQuestion::ask(1631, getText(1668), this) == 0)
            edit(User)->setFocus();
        return 1;
    }
    quint32 port = 0;
    // The control values go onto a copy, so returning at the log-in check below leaves m_record as
    // it was read.
    ByteRecord working = m_record;
    working.setU32(EnableAt, quint32(FormKit::valueOf(m_pEnable)));
    working.setU32(AuthAt, quint32(FormKit::valueOf(m_pAuth)));
    ParamIo::number(edit(Port)->text(), &port);
    working.setU32(PortAt, port);
    working.setText(UserAt, TextWidth, edit(User)->text());
    working.setText(PasswordAt, TextWidth, edit(Password)->text());
    if (!m_loginHandle || !m_pDeviceInfo)
        return 1;
    return sendHeaderEdits(ParamId, working, &m_record);
}
