/*
 * Shows and saves the port authentication record, and turns the install or delete of one of its
 * three files into an ordinary Save with extra bytes set. queryParam fills m_record and the
 * controls; setParam copies the controls back and sends the record. install and remove put an
 * order into m_record and call saveNow, which goes through the frame's Save or calls setParam
 * directly. clearOperation runs after a read, after a send and again in saveNow, so that an order
 * does not outlive its Save. setParam needs an earlier successful queryParam.
 */
#include "IEEEPage.h"

#include "EnterKey.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "DeviceRecordIo.h"
#include "FormKit.h"
#include "FrameAccess.h"
#include "FrameTexts.h"
#include "GuardedFileReader.h"
#include "KvFileNameProvider.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageProtocol.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The text takes two arguments: the file's path and the reason the reader gave.
constexpr int TextCertificateRefused = 4954;

// Each pair is the gap in pixels before a widget and the widget itself. The layout is created
// without a parent, so the caller must add it to another layout, which then owns it.
QHBoxLayout *spacedRow(const QList<QPair<int, QWidget *>> &items)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto &item : items) {
        layout->addSpacing(item.first);
        layout->addWidget(item.second);
    }
    layout->addStretch();
    return layout;
}

} // namespace

IEEEPage::IEEEPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pEnable = new CheckBox(this);
    m_pEnable->setText(getText(2149));
    m_pVersion = new ComboBox(this);
    m_pVersion->setFixedSize(200, 23);
    m_pIdentity = new LineEdit(this, TextWidth - 1);
    m_pPassword = new LineEdit(this, TextWidth - 1);
    m_pPassword->setEchoMode(QLineEdit::Password);
    for (LineEdit *edit : {m_pIdentity, m_pPassword})
        edit->setFixedSize(200, 23);
    // Indexed by Kind, so the order must follow that enum.
    const int kindLabels[KindCount] = {2146, 2147, 2148};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    const QList<QPair<int, QWidget *>> rows[4] = {
        {{20, FormKit::fixedLabel(2143, 120, this)}, {20, m_pEnable}},
        {{20, FormKit::fixedLabel(2144, 120, this)}, {20, m_pVersion}},
        {{20, FormKit::fixedLabel(2145, 120, this)}, {20, m_pIdentity}},
        {{20, FormKit::fixedLabel(1464, 120, this)}, {20, m_pPassword}}};
    for (const auto &r : rows) {
        layout->addSpacing(10);
        layout->addLayout(spacedRow(r));
    }
    for (int kind = 0; kind < KindCount; ++kind) {
        m_pPath[kind] = new QLineEdit(this);
        m_pPath[kind]->setFixedSize(200, 23);
        m_pScan[kind] = new QPushButton(getText(2150), this);
        m_pInstall[kind] = new QPushButton(getText(2151), this);
        m_pDelete[kind] = new QPushButton(getText(1629), this);
        EnterKey::keepOff(m_pDelete[kind]);
        for (QPushButton *button : {m_pScan[kind], m_pInstall[kind], m_pDelete[kind]})
            button->setFixedSize(100, 23);
        m_pStatus[kind] = new QLabel(getText(2152), this);
        m_pStatus[kind]->setFixedSize(120, 23);
        // There is nothing to delete until a read reports the file as installed; queryParam
        // enables the button then.
        m_pDelete[kind]->setEnabled(false);
        layout->addSpacing(kind == 0 ? 50 : 10);
        layout->addLayout(spacedRow({{20, FormKit::fixedLabel(kindLabels[kind], 120, this)},
                                     {30, m_pPath[kind]},
                                     {30, m_pScan[kind]}}));
        layout->addSpacing(10);
        layout->addLayout(spacedRow({{160, m_pInstall[kind]},
                                     {50, m_pDelete[kind]},
                                     {20, m_pStatus[kind]}}));
    }
    layout->addStretch();
    // These offsets must match the ones queryParam and storeControls use, or an edit would be
    // tracked on other bytes than those it changes.
    bindField(m_pEnable, ParamId, RecordEdits::Header, {EnableAt, 1}, RecordEdits::Kind::Flag);
    bindField(m_pVersion, ParamId, RecordEdits::Header, {VersionAt, 1},
              RecordEdits::Kind::List);
    bindField(m_pIdentity, ParamId, RecordEdits::Header, {IdentityAt, TextWidth},
              RecordEdits::Kind::Text);
    bindField(m_pPassword, ParamId, RecordEdits::Header, {PasswordAt, TextWidth},
              RecordEdits::Kind::Text);
    // The file of an install: part of an order, not of the settings.
    for (QLineEdit *path : m_pPath)
        edits().addOrderInput(path);
    // The indexes 0, 1 and 2 are CaCertificate, ClientCertificate and PrivateKey, the kinds the
    // slots pass on.
    connect(m_pScan[0], &QPushButton::clicked, this, &IEEEPage::OnCAScanClicked);
    connect(m_pInstall[0], &QPushButton::clicked, this, &IEEEPage::OnCAInstallClicked);
    connect(m_pDelete[0], &QPushButton::clicked, this, &IEEEPage::OnCADeleteClicked);
    connect(m_pScan[1], &QPushButton::clicked, this, &IEEEPage::OnCCScanClicked);
    connect(m_pInstall[1], &QPushButton::clicked, this, &IEEEPage::OnCCInstallClicked);
    connect(m_pDelete[1], &QPushButton::clicked, this, &IEEEPage::OnCCDeleteClicked);
    connect(m_pScan[2], &QPushButton::clicked, this, &IEEEPage::OnCPKScanClicked);
    connect(m_pInstall[2], &QPushButton::clicked, this, &IEEEPage::OnCPKInstallClicked);
    connect(m_pDelete[2], &QPushButton::clicked, this, &IEEEPage::OnCPKDeleteClicked);
}

void IEEEPage::initControls()
{
    m_pVersion->clear();
    m_pVersion->addItem(QStringLiteral("1"));
    m_pVersion->addItem(QStringLiteral("2"));
    m_pVersion->setCurrentIndex(0);
}

int IEEEPage::queryParam()
{
    // Read into a local record, so a failed query leaves m_record and the controls as they were.
    ByteRecord read(RecordSize);
    const int result = DeviceRecordIo::queryHeader(m_loginHandle, ParamId, &read);
    if (result != 0)
        return result;
    m_record = read;
    edits().setRead(ParamId, RecordEdits::Header, read.bytes());
    m_pEnable->setChecked(m_record.u8(EnableAt) != 0);
    FormKit::showValue(m_pVersion, m_record.u8(VersionAt));
    m_pIdentity->setText(m_record.text(IdentityAt, TextWidth));
    m_pPassword->setText(m_record.text(PasswordAt, TextWidth));
    for (int kind = 0; kind < KindCount; ++kind) {
        // One byte per kind from offset 70: 70 for the CA certificate, 71 for the client
        // certificate, 72 for the private key.
        const bool installed = m_record.u8(InstalledAt + kind) != 0;
        m_pStatus[kind]->setText(getText(installed ? 2153 : 2152));
        m_pDelete[kind]->setEnabled(installed);
    }
    // The record just read may hold non-zero operation bytes; left in place, they would go out as
    // an order with the next plain Save.
    clearOperation();
    m_queried = true;
    RemoteConfig::setPageReady(true);
    return 0;
}

// The file's text stays in m_record; with m_contentCarried false, storeControls no longer marks it
// for sending.
void IEEEPage::clearOperation()
{
    m_record.setU8(DeleteOpAt, 0);
    m_record.setU8(InstallOpAt, 0);
    m_contentCarried = false;
}

void IEEEPage::storeControls()
{
    m_record.setU8(VersionAt, quint8(FormKit::valueOf(m_pVersion)));
    m_record.setText(IdentityAt, TextWidth, m_pIdentity->text());
    m_record.setText(PasswordAt, TextWidth, m_pPassword->text());
    m_record.setU8(EnableAt, m_pEnable->isChecked() ? 1 : 0);
    // The two operation bytes are orders: every Save sends them, set only with the Save that
    // carries an install or a delete, and the file only with an install.
    edits().markEdited(ParamId, RecordEdits::Header, {DeleteOpAt, 2});
    if (m_contentCarried)
        edits().markEdited(ParamId, RecordEdits::Header, {ContentAt, ContentSize});
}

int IEEEPage::setParam()
{
    // Without a successful read the record does not hold the device's values, so nothing is sent
    // and a pending order is dropped.
    if (!m_queried) {
        clearOperation();
        return 1;
    }
    storeControls();
    // Worked out before clearOperation below, which zeroes both bytes.
    const bool operation = m_record.u8(DeleteOpAt) != 0 || m_record.u8(InstallOpAt) != 0;
    const int result = sendHeaderEdits(ParamId, m_record, &m_record);
    // An install or delete goes out with the Save that carried it and never again.
    clearOperation();
    // The device's installed flags may have changed, so the record is read again to renew the
    // status labels and the Delete buttons. The result of that read is not passed on: the caller
    // gets the result of the Save.
    if (result == 0 && operation)
        queryParam();
    return result;
}

void IEEEPage::saveNow()
{
    if (!FrameAccess::save(this))
        setParam();
    // Also when the frame refused to save: a later plain Save must not carry the operation.
    clearOperation();
}

// Stores the choice in m_paths; the path field follows in paintEvent, which update() requests. A
// cancelled dialog keeps the earlier path.
void IEEEPage::scan(Kind kind)
{
    KvFileNameProvider::Request request;
    request.mode = KvFileNameProvider::Open;
    request.title = getText(119);
    request.nameFilters = {QStringLiteral("Crt File(*.crt*)")};
    request.startFolder = QDir::homePath();
    QString chosen;
    if (KvFileNameProvider::choose(request, &chosen) && !chosen.isEmpty())
        m_paths[kind] = chosen;
    update();
}

// Checks and converts the file before m_record is touched, so a refused file leaves the record as
// it was. It then places the text and the order and saves at once, together with whatever the
// other controls hold.
void IEEEPage::install(Kind kind)
{
    if (m_paths[kind].isEmpty())
        return;
    // Looked at before it is read, and never read past the limit: the limit keeps the read
    // short enough for the window's thread. Twice the text's: a text of CR LF lines has its
    // size once the CRs are gone.
    QByteArray raw;
    // The limit is 2 * 19455 = 38910 bytes. A text of nothing but CR LF pairs of that size shrinks
    // to exactly 19455 bytes.
    const GuardedFileReader::Refusal refusal =
        GuardedFileReader::read(m_paths[kind], 2 * qint64(MaxFileBytes), &raw);
    if (refusal != GuardedFileReader::Refusal::None) {
        FrameAccess::showStatus(
            this, getText(TextCertificateRefused)
                      .arg(QDir::toNativeSeparators(m_paths[kind]),
                           GuardedFileReader::refusalText(refusal, 2 * qint64(MaxFileBytes))));
        return;
    }
    // Read as a text file is: every CR goes.
    raw.removeIf([](char c) { return c == '\r'; });
    // The round trip replaces byte sequences that are not valid UTF-8, which can change the
    // length, so the final size is checked after it.
    const QByteArray text = QString::fromUtf8(raw).toUtf8();
    // At most 19455 of the 19456 content bytes may be used, which leaves at least one zero after
    // the text.
    if (text.size() > MaxFileBytes) {
        FrameAccess::showStatus(this, FrameTexts::saveFailed());
        return;
    }
    // Must come before the new order is set, since it resets the operation bytes and
    // m_contentCarried.
    clearOperation();
    // The whole area is zeroed first; otherwise a short text would be followed by the tail of a
    // longer one placed earlier.
    std::fill(m_record.data() + ContentAt, m_record.data() + ContentAt + ContentSize, '\0');
    std::copy(text.constBegin(), text.constEnd(), m_record.data() + ContentAt);
    // Zero means no operation, so the kinds are sent as 1 to 3: PrivateKey, 2 in the enum, goes
    // out as 3.
    m_record.setU8(InstallOpAt, quint8(kind + 1));
    m_contentCarried = true;
    saveNow();
}

// Sends the kind plus one, as install does, but in the delete byte and without any file text.
void IEEEPage::remove(Kind kind)
{
    m_record.setU8(DeleteOpAt, quint8(kind + 1));
    saveNow();
}

// m_paths is the source of the path fields: text that differs from it is replaced at the next
// paint, and install reads m_paths, not the field.
void IEEEPage::paintEvent(QPaintEvent *event)
{
    for (int kind = 0; kind < KindCount; ++kind) {
        // Setting the text only when it differs keeps a paint from causing a further change and
        // repaint without end.
        if (m_pPath[kind]->text() != m_paths[kind])
            m_pPath[kind]->setText(m_paths[kind]);
    }
    ParamDlg::paintEvent(event);
}
