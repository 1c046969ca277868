/*
 * Edits one FTP settings record, plus a single options item on cameras, and runs a connection test
 * with the values on screen. queryParam reads the record, fills the controls and sets m_queried;
 * setParam refuses to work until that has succeeded. A save patches copies of what was read and
 * adopts them only when the device accepts them. A test is started from the unsaved texts, and its
 * result arrives later as an event, which is stored in m_test before the frame is told.
 */
#include "FTPPage.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "ParamIo.h"
#include "QKVAdapter.h"
#include "TypedText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Field offset and width of the text rows in the record.
struct TextField
{
    // Both are in bytes; the width includes room for the terminator, as the limits in initControls
    // are one lower.
    int offset;
    int width;
};

// Only the four text rows have an entry. The port and the number are 32-bit values with offsets of
// their own, and a row without text gets a width of 0.
TextField textField(FTPPage::Row row)
{
    switch (row) {
    case FTPPage::Server:
        return {FTPPage::ServerAt, 16};
    case FTPPage::User:
        return {FTPPage::UserAt, 64};
    case FTPPage::Password:
        return {FTPPage::PasswordAt, 64};
    case FTPPage::Text:
        return {FTPPage::TextAt, 96};
    default:
        return {0, 0};
    }
}

// A test field takes up to 36 bytes, without terminator when the text fills it.
void putTestText(ByteRecord *block, int offset, const QString &text)
{
    const QByteArray bytes = ByteRecord::utf8Prefix(text, FTPPage::TestField);
    std::memcpy(block->data() + offset, bytes.constData(), size_t(bytes.size()));
}

} // namespace

FTPPage::FTPPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1459));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *enableLabel = new QLabel(getText(1460), this);
    enableLabel->setFixedSize(120, 23);
    m_pEnable = new ComboBox(this);
    m_pEnable->setFixedSize(180, 23);
    grid->addWidget(enableLabel, 0, 0);
    grid->addWidget(m_pEnable, 0, 1);
    // Caption ids in the order of Row. 1466 is left out because it labels the unit beside the
    // number field.
    const int texts[RowCount] = {1461, 1462, 1463, 1464, 1465, 1467};
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row] = new QLabel(getText(texts[row]), this);
        m_pLabels[row]->setFixedSize(120, 23);
        m_pEdits[row] = new LineEdit(this, 1000);
        m_pEdits[row]->setFixedSize(row == Number ? 150 : 180, 23);
        // Grid row 0 belongs to the enable list, so each field sits one row below its enum value.
        grid->addWidget(m_pLabels[row], row + 1, 0);
    }
    // The number field is left out here, since it shares its cell with the unit label and goes in
    // through numberRow.
    for (int row = Server; row <= Password; ++row)
        grid->addWidget(m_pEdits[row], row + 1, 1);
    m_pUnit = new QLabel(getText(1466), this);
    m_pUnit->setFixedSize(20, 23);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_pEdits[Number]);
    numberRow->addWidget(m_pUnit);
    grid->addLayout(numberRow, Number + 1, 1);
    grid->addWidget(m_pEdits[Text], Text + 1, 1);
    m_pTest = new QPushButton(getText(1468), this);
    m_pTest->setFixedSize(120, 23);
    auto *testRow = new QHBoxLayout;
    testRow->addSpacing(20);
    testRow->addWidget(m_pTest);
    grid->addLayout(testRow, Text + 1, 2);
    auto *options = new QHBoxLayout;
    for (int k = 0; k < 2; ++k) {
        m_pOptions[k] = new CheckBox(this);
        m_pOptions[k]->setText(getText(k == 0 ? 1999 : 2000));
        // Hidden for every device at first; initControls shows them for cameras.
        m_pOptions[k]->hide();
        options->addWidget(m_pOptions[k]);
    }
    grid->addLayout(options, RowCount + 1, 0, 1, 2);
    m_pEdits[Password]->setEchoMode(QLineEdit::Password);
    m_pEdits[Port]->setText(QStringLiteral("21"));

    auto *gridRow = new QHBoxLayout;
    gridRow->addSpacing(40);
    gridRow->addLayout(grid);
    gridRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(gridRow);
    layout->addStretch();
    connect(m_pEnable, &QComboBox::currentIndexChanged, this, &FTPPage::OnCurrentIndexChanged);

    using Kind = RecordEdits::Kind;
    // Ties each control to the bytes it edits. These ranges must match the offsets that queryParam
    // reads and setParam writes, or an edit would be credited to the wrong field.
    bindField(m_pEnable, ParamId, RecordEdits::Header, {EnableAt, 4}, Kind::List);
    for (Row row : {Server, User, Password, Text}) {
        const TextField f = textField(row);
        if (row == Server)
            bindValue(m_pEdits[row], ParamId, RecordEdits::Header, {f.offset, f.width},
                      ValueRules::Kind::HostOrAddress);
        else
            bindField(m_pEdits[row], ParamId, RecordEdits::Header, {f.offset, f.width},
                      Kind::Text);
    }
    bindValue(m_pEdits[Port], ParamId, RecordEdits::Header, {PortAt, 4}, ValueRules::Kind::Port);
    bindNumber(m_pEdits[Number], ParamId, RecordEdits::Header, {NumberAt, 4}, 1, 10);
    // The boxes belong to item 0, not to the header, and share one byte there. setParam works out
    // which bits each of them changes.
    for (CheckBox *box : m_pOptions)
        bindField(box, ParamId, 0, {OptionsAt, 1}, Kind::Flag);
}

void FTPPage::initControls()
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    // The number is hidden but not dropped: it is still read into the edit and written back on
    // saving.
    if (config && config->isFellspar() && m_modelByte == 0) {
        m_pLabels[Number]->hide();
        m_pEdits[Number]->hide();
        m_pUnit->hide();
    }
    m_pEnable->clear();
    m_pEnable->addItem(getText(1493));
    m_pEnable->addItem(getText(1494));
    m_pEnable->setCurrentIndex(0);
    // Adding the first item to an empty list already selects it, so setCurrentIndex(0) may emit
    // nothing. The direct call makes sure the fields start disabled.
    OnCurrentIndexChanged(0);
    // Each character limit is one below the field's width: 15 of 16, 63 of 64, 95 of 96.
    TypedText::setCharLimit(m_pEdits[Server], 15);
    TypedText::setCharLimit(m_pEdits[User], 63);
    // The record keeps 63 bytes of the password.
    TypedText::setCharLimit(m_pEdits[Password], 63);
    // A character limit alone is not enough for UTF-8: 40 two-byte characters pass a limit of 63
    // characters but need 80 bytes.
    m_pEdits[Password]->setByteLimit(63);
    TypedText::setCharLimit(m_pEdits[Text], 95);
    m_pEdits[Port]->setText(QStringLiteral("21"));
    if (isCamera()) {
        m_pTest->hide();
        m_pLabels[Text]->hide();
        m_pEdits[Text]->hide();
        m_pOptions[0]->show();
        m_pOptions[1]->show();
    }
}

// Index 0 disables the text fields and the test button, any later entry enables them. Clearing the
// list reports -1, which is ignored because no choice has been made.
void FTPPage::OnCurrentIndexChanged(int index)
{
    if (index == -1)
        return;
    for (LineEdit *e : m_pEdits)
        e->setEnabled(index != 0);
    m_pTest->setEnabled(index != 0);
}

int FTPPage::queryParam()
{
    // While a test result is outstanding the read is refused before anything changes, so the
    // controls and the last record stay as they are.
    if (!isCamera() && m_test.resultPending)
        return 1;
    // Stays false if the read fails, which blocks setParam from sending a record that was just
    // cleared.
    m_queried = false;
    m_record.clear();
    // The record carries its own size in its first word, and this is set before the adapter gets
    // the buffer.
    m_record.setU32(0, RecordSize);
    m_cameraItem.clear();
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.header = m_record.data();
    request.headerSize = RecordSize;
    if (isCamera()) {
        request.items = m_cameraItem.data();
        request.itemSize = CameraItemSize;
        request.itemCount = 1;
    }
    const int result = QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    FormKit::showValue(m_pEnable, int(m_record.u32(EnableAt)));
    for (Row row : {Server, User, Password, Text}) {
        const TextField f = textField(row);
        m_pEdits[row]->setText(m_record.text(f.offset, f.width));
    }
    m_pEdits[Port]->setText(QString::number(m_record.u32(PortAt)));
    m_pEdits[Number]->setText(QString::number(m_record.u32(NumberAt)));
    if (isCamera()) {
        // Bit 1 drives the first box, and any of bits 2 to 7 drives the second. So 0x06 ticks
        // both, 0x08 only the second, and 0x01 neither.
        const quint8 options = m_cameraItem.u8(OptionsAt);
        m_pOptions[0]->setChecked(options & 0x02);
        m_pOptions[1]->setChecked(options & 0xFC);
    }
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    if (isCamera())
        edits().setRead(ParamId, 0, m_cameraItem.bytes());
    m_queried = true;
    // With an answer of 1 the page stays disabled and m_test waits for a result. The read still
    // counts as successful, so the page is reported ready and 0 is returned.
    if (QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, TestId) == 1) {
        setEnabled(false);
        m_test.awaitResult();
    } else {
        setEnabled(true);
    }
    RemoteConfig::setPageReady(true);
    return result;
}

int FTPPage::setParam()
{
    // The controls' fields are written into the record as read: what the page does not show
    // goes back as the device sent it.
    if (!m_queried)
        return 1;
    if (!checkEdits())
        return 1;
    // Changes go into a copy, so a refused or failed save leaves m_record as it was last read.
    ByteRecord working = m_record;
    writeSizeWord(ParamId, RecordEdits::Header, working.data(), RecordSize);
    quint32 value = 0;
    ParamIo::number(m_pEdits[Port]->text(), &value);
    working.setU32(PortAt, value);
    ParamIo::number(m_pEdits[Number]->text(), &value);
    working.setU32(NumberAt, value);
    working.setU32(EnableAt, quint32(FormKit::valueOf(m_pEnable)));
    for (Row row : {Server, User, Password, Text}) {
        const TextField f = textField(row);
        working.setText(f.offset, f.width, m_pEdits[row]->text());
    }
    ByteRecord cameraItem = m_cameraItem;
    if (isCamera()) {
        // Each box stands for its bits of the options byte: the byte's other bits stay.
        quint8 options = m_cameraItem.u8(OptionsAt);
        options = m_pOptions[0]->isChecked() ? (options | 0x02) : (options & ~0x02);
        // The upper bits change only if the box no longer agrees with them. A byte of 0x18 with
        // the box still ticked stays 0x18; unticking clears it to 0x00, and ticking it again on a
        // later save gives 0x04. Writing 0x04 every time would lose the device's own combination.
        if (m_pOptions[1]->isChecked() != bool(options & 0xFC))
            options = m_pOptions[1]->isChecked() ? (options | 0x04) : (options & ~0xFC);
        writeSizeWord(ParamId, 0, cameraItem.data(), CameraItemSize);
        cameraItem.setU8(OptionsAt, options);
    }
    if (!m_loginHandle || !m_pDeviceInfo)
        return 1;
    // Other devices get a null item and a count of 0, so only the header is sent.
    const bool withItem = isCamera() && cameraItem.size() == CameraItemSize;
    const int result = sendEdits(ParamId, &working, withItem ? cameraItem.data() : nullptr,
                                 CameraItemSize, withItem ? 1 : 0);
    if (result == 0) {
        // After a success the sent data becomes the base for the next save, which then keeps these
        // values in the bytes it does not touch.
        m_record.assign(working.bytes());
        if (withItem)
            m_cameraItem = cameraItem;
    }
    return result;
}

// Tests what is typed, saved or not. An empty server, user or password gives 1 and nothing is
// started.
int FTPPage::startFtpTest()
{
    if (m_pEdits[Server]->text().isEmpty() || m_pEdits[User]->text().isEmpty()
        || m_pEdits[Password]->text().isEmpty())
        return 1;
    // The block holds the server at 0, the port as a 32-bit number at 36, the user at 40 and the
    // password at 76. Each text has 36 bytes, so a full server text ends at byte 35, just before
    // the port, and a full password at 111.
    ByteRecord block(TestBlockSize);
    putTestText(&block, 0, m_pEdits[Server]->text());
    quint32 port = 0;
    ParamIo::number(m_pEdits[Port]->text(), &port);
    block.setU32(36, port);
    putTestText(&block, 40, m_pEdits[User]->text());
    putTestText(&block, 76, m_pEdits[Password]->text());
    return m_test.start(this, m_loginHandle, TestId, 120000, block.constData(), TestBlockSize);
}

// Does nothing unless a test is running, so it can be called at any time.
void FTPPage::stopFtpTest()
{
    if (m_test.running)
        QKVAdapterRemoteTestStop(m_loginHandle, TestId);
}

void FTPPage::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(KVSdkEvent::RemoteTestResult)) {
        // The cast relies on the type check above. The result is stored before the frame is
        // notified, so that the frame finds it when it asks for remoteTestState.
        m_test.takeResult(*static_cast<KVSdkEvent *>(event));
        RemoteConfig::notifyFrame(this);
        return;
    }
    ParamDlg::customEvent(event);
}

QList<RemoteTestKind> FTPPage::remoteTests() const
{
    return {RemoteTestKind::Ftp};
}

QAbstractButton *FTPPage::testButton(RemoteTestKind kind) const
{
    return kind == RemoteTestKind::Ftp ? m_pTest : nullptr;
}

// Another kind gives 1, the same value startFtpTest returns when a required text is empty.
int FTPPage::startRemoteTest(RemoteTestKind kind)
{
    return kind == RemoteTestKind::Ftp ? startFtpTest() : 1;
}

// Points into this page, so it is valid only as long as the page exists and must not be deleted by
// the caller.
RemoteTestState *FTPPage::remoteTestState(RemoteTestKind kind)
{
    return kind == RemoteTestKind::Ftp ? &m_test : nullptr;
}
