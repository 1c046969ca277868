/*
 * Shows one fixed-size device record as read-only text rows. The constructor builds the rows in
 * display order, initControls hides those that do not apply, and queryParam reads the record into
 * m_record and fills the fields through the offset table. A hidden row is not shown again here, so
 * what initControls and a query hide adds up. setParam sends the record back as it was read.
 */
#include "InFoPage.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "UserSettings.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Ties a row to its bytes in the record; the label's text id is also the key that field() and
// hideRow() search by.
struct Field
{
    int labelId;
    int offset;
    int width; // text width; 0 for the numbers and the two-valued byte
};

// Offsets of the record's fields by row label.
const Field kFields[] = {{215, 4, 36},  {216, 40, 0},   {211, 44, 0},   {204, 45, 36},
                         {208, 81, 36}, {219, 117, 36}, {218, 153, 36}, {217, 189, 36},
                         {207, 225, 19}, {214, 244, 0}, {212, 248, 0},  {213, 252, 0},
                         {209, 256, 36}, {210, 292, 48}, {220, 340, 136}};

// Display order from top to bottom, independent of the offsets. It must contain every id of
// kFields, because queryParam writes straight through the result of field().
const int kRowOrder[] = {216, 215, 204, 218, 219, 217, 207, 208,
                         209, 210, 211, 212, 213, 214, 220};

} // namespace

InFoPage::InFoPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(203));
    m_pForm = new QFormLayout;
    m_pForm->setContentsMargins(8, 8, 8, 8);
    m_pForm->setHorizontalSpacing(5);
    m_pForm->setVerticalSpacing(15);
    for (int id : kRowOrder) {
        auto *label = new QLabel(getText(id), this);
        label->setFixedSize(150, 23);
        auto *edit = new QLineEdit(this);
        edit->setFixedSize(180, 23);
        edit->setReadOnly(true);
        m_pForm->addRow(label, edit);
        m_rows.append({id, label, edit, false});
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addLayout(m_pForm);
    layout->addStretch();
}

QLineEdit *InFoPage::field(int labelId) const
{
    for (const Row &row : m_rows) {
        if (row.labelId == labelId)
            return row.field;
    }
    return nullptr;
}

// Answers from the row's own flag and not from widget visibility, so the result is the same before
// the page is on screen.
bool InFoPage::rowShown(int labelId) const
{
    for (const Row &row : m_rows) {
        if (row.labelId == labelId)
            return !row.hidden;
    }
    return false;
}

void InFoPage::hideRow(int labelId)
{
    for (Row &row : m_rows) {
        if (row.labelId != labelId || row.hidden)
            continue;
        // Taken out of the form so the rows below close up.
        m_pForm->removeWidget(row.label);
        m_pForm->removeWidget(row.field);
        row.label->hide();
        row.field->hide();
        row.hidden = true;
    }
}

void InFoPage::initControls()
{
    // Without device info the flags are 0, which hides row 220 and makes the Castrow branch drop
    // 216 instead of 214.
    const quint8 flags = m_pDeviceInfo ? m_pDeviceInfo->byte(228) : 0;
    int language = 0;
    {
        UserSettingsLocker lock;
        language = getUserSettings()
                       ->value(QStringLiteral("function-customize/LanguageCurrent"))
                       .toInt();
    }
    if (!(flags & 0x40) || language == 2)
        hideRow(220);
    KVConfig *config = Model_ServiceLocator::getConfig();
    if (config && config->isCastrow()) {
        hideRow(215);
        hideRow(210);
        hideRow((flags & 0x04) ? 214 : 216);
    } else if (config && config->isBrenlow()) {
        for (int id : {214, 216, 215, 210})
            hideRow(id);
    } else {
        hideRow(209);
        hideRow(214);
        // Only model byte 2 keeps these five rows in the remaining editions.
        if (m_modelByte != 2) {
            for (int id : {207, 210, 211, 212, 213})
                hideRow(id);
        }
    }
}

// Compares code units against ASCII ranges, since Qt's own letter test would also accept letters
// of other scripts.
bool InFoPage::showsPlainId(const QString &value)
{
    if (value.isEmpty() || value.size() > 38)
        return false;
    for (QChar c : value) {
        const ushort u = c.unicode();
        const bool plain = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')
                           || (u >= 'A' && u <= 'Z');
        if (!plain)
            return false;
    }
    return true;
}

void InFoPage::itemCallback(const void *data, void *user)
{
    auto *page = static_cast<InFoPage *>(user);
    // The constructor call copies RecordSize bytes, so data must hold that many and need not
    // outlive the callback.
    if (page && data)
        page->m_record.assign(QByteArray(static_cast<const char *>(data), RecordSize));
}

int InFoPage::queryParam()
{
    m_record.clear();
    // The record serves as selector first, with its size in the first word, and is then replaced
    // by the callback with the device's data.
    m_record.setU32(0, RecordSize);
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = m_record.data();
    request.itemSize = RecordSize;
    request.itemCallback = &InFoPage::itemCallback;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    for (const Field &f : kFields) {
        QLineEdit *edit = field(f.labelId);
        if (f.width > 0) {
            edit->setText(m_record.text(f.offset, f.width));
        } else if (f.labelId == 216) {
            // Pads to six digits: 42 shows as 000042.
            edit->setText(QString::asprintf("%06d", m_record.i32(f.offset)));
        } else if (f.labelId == 211) {
            edit->setText(getText(m_record.u8(f.offset) == 0 ? 1483 : 1484));
        } else {
            edit->setText(QString::number(m_record.u32(f.offset)));
        }
    }
    // Must follow the loop, because it tests the text just put in the field.
    if (!showsPlainId(field(220)->text()))
        hideRow(220);
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int InFoPage::setParam()
{
    if (!m_pDeviceInfo)
        return 1;
    // Nothing here is edited: the record goes back as it was read, under its size word.
    ByteRecord working = m_record;
    writeSizeWord(ParamId, RecordEdits::Header, working.data(), RecordSize);
    return sendHeaderEdits(ParamId, working, &m_record);
}
