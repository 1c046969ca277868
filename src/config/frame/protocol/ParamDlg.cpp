/*
 * Gives configuration pages their shared editing and saving: inputs are bound to fields of device
 * records, the operator's changes are noted per input, and a save merges only those into the
 * records as read. Before a save the checks look at this page and the pages nested in it, and the
 * first refused input stops it. The send functions all end in sendEdits, which makes the single
 * adapter call and updates the page's copies only on success. The store functions change a working
 * copy and mark the field, so they must run before the send.
 */
#include "ParamDlg.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "FieldHint.h"
#include "LineEdit.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "RemoteSetWidget.h"
#include "Slider.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <QtEndian>

ParamDlg::ParamDlg(QWidget *parent)
    : Widget_DialogBase(parent)
{
    // An explicitly hidden child stays hidden when its parent is shown, so the page appears only
    // when it is shown itself.
    hide();
    m_pInfo = new QLabel(this);
    m_pInfo->setObjectName(QStringLiteral("info"));
    m_pInfo->setFixedSize(560, 50);
    m_pInfo->setWordWrap(true);
}

void ParamDlg::setDeviceInfo(const RemoteDeviceInfo *record)
{
    // Only the pointer is kept, so the record must outlive its use by the page. With null the
    // facts derived earlier stay as they were.
    m_pDeviceInfo = record;
    if (!record)
        return;
    const DeviceFacts facts = record->facts();
    m_deviceType = facts.rawType;
    m_modelByte = facts.modelByte;
    m_makerCamera = facts.makerCamera() ? 1 : 0;
}

bool ParamDlg::isDeviceConfigurable() const
{
    return m_pDeviceInfo && m_pDeviceInfo->facts().configurable;
}

bool ParamDlg::hasDeviceUserFlag() const
{
    return m_pDeviceInfo && m_pDeviceInfo->facts().userFlag != 0;
}

QString ParamDlg::titleOf(const QString &infoText)
{
    // "Network: port" gives "Network"; a text that starts with a colon gives an empty title.
    const int colon = infoText.indexOf(QLatin1Char(':'));
    return colon < 0 ? infoText : infoText.left(colon);
}

QString ParamDlg::title() const
{
    return titleOf(m_pInfo->text());
}

void ParamDlg::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType))
        markModified();
    else
        Widget_DialogBase::customEvent(event);
}

void ParamDlg::markModified()
{
    // The entry is set before the frame is notified, so the frame finds it when the event arrives.
    // A page without a catalogue index (-1) sets no entry but still notifies.
    RemoteConfig::setPageModified(m_catalogueIndex, true);
    RemoteConfig::notifyFrame(this);
}

void ParamDlg::bindField(QWidget *input, quint32 paramId, int item, RecordEdits::Field field,
                         RecordEdits::Kind kind)
{
    bindField(input, paramId, item, QList<RecordEdits::Field>{field}, kind);
}

void ParamDlg::bindField(QWidget *input, quint32 paramId, int item,
                         const QList<RecordEdits::Field> &fields, RecordEdits::Kind kind)
{
    m_edits.bind(input, paramId, item, fields, kind);
    watchUserEdits(input);
}

void ParamDlg::bindNumber(QWidget *input, quint32 paramId, int item, RecordEdits::Field field,
                          qint64 minimum, qint64 maximum)
{
    bindField(input, paramId, item, field, RecordEdits::Kind::Number);
    m_edits.setRange(input, minimum, maximum);
}

void ParamDlg::bindValue(QWidget *input, quint32 paramId, int item, RecordEdits::Field field,
                         ValueRules::Kind kind)
{
    using ValueRules::Kind;
    // The field's width decides between the two address forms: a Mask in a 4-byte field is bound
    // as Address, the same kind in a 16-byte field as Text. A Port is a Number at any width.
    const RecordEdits::Kind fieldKind = kind == Kind::Port ? RecordEdits::Kind::Number
        : (kind == Kind::Address || kind == Kind::Mask || kind == Kind::Gateway
           || kind == Kind::DeviceAddress || kind == Kind::ServerAddress)
            && field.width == 4
        ? RecordEdits::Kind::Address
        : RecordEdits::Kind::Text;
    bindField(input, paramId, item, field, fieldKind);
    m_edits.setValueKind(input, kind);
}

void ParamDlg::watchUserEdits(QWidget *input)
{
    // The kit reports the operator's changes itself (postPageModified notes them here).
    if (qobject_cast<ComboBox *>(input) || qobject_cast<CheckBox *>(input)
        || qobject_cast<LineEdit *>(input) || qobject_cast<Slider *>(input)
        || input->property("kitInput").toBool())
        return;
    // The signals connected below follow the operator's actions, not setText, setCurrentIndex,
    // setChecked or setValue. The pageReady test also drops whatever arrives before the page shows
    // the device's values.
    const auto report = [input] {
        if (RemoteConfig::pageReady())
            RemoteConfig::postPageModified(input);
    };
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        connect(edit, &QLineEdit::textEdited, this, report, Qt::UniqueConnection);
    else if (auto *combo = qobject_cast<QComboBox *>(input))
        connect(combo, &QComboBox::activated, this, report);
    else if (auto *button = qobject_cast<QAbstractButton *>(input))
        connect(button, &QAbstractButton::clicked, this, report);
    else if (auto *slider = qobject_cast<QAbstractSlider *>(input))
        connect(slider, &QAbstractSlider::actionTriggered, this, report);
}

void ParamDlg::noteInputsShown()
{
    m_edits.noteShown();
    // findChildren searches recursively, so pages nested at any depth are covered, hidden ones
    // too.
    for (ParamDlg *child : findChildren<ParamDlg *>())
        child->edits().noteShown();
}

void ParamDlg::noteInputEdited(const QWidget *input)
{
    m_edits.inputEdited(input);
}

bool ParamDlg::inputChanged(const QWidget *input) const
{
    QList<const ParamDlg *> owners{this};
    for (const ParamDlg *child : findChildren<ParamDlg *>())
        owners << child;
    // The first page that has the input bound decides. A field changed from 5 to 6 and back to 5
    // is edited but shows what was read, so it counts as unchanged; an input bound nowhere does
    // too.
    for (const ParamDlg *owner : std::as_const(owners)) {
        if (owner->edits().bindingOf(input))
            return owner->edits().isInputEdited(input) && !owner->edits().showsAsRead(input);
    }
    return false;
}

bool ParamDlg::checkEdits()
{
    QString message;
    // The kinds of value first: a port refused says the port's range, whatever the number
    // check would make of the text.
    QWidget *input = m_edits.firstRefusedValue(&message);
    // Once an input is refused the later checks are skipped, so the message still belongs to the
    // input that gets the focus.
    for (const ParamDlg *child : findChildren<ParamDlg *>()) {
        if (!input)
            input = child->edits().firstRefusedValue(&message);
    }
    if (!input)
        input = m_edits.firstInvalidNumber(&message);
    for (const ParamDlg *child : findChildren<ParamDlg *>()) {
        if (!input)
            input = child->edits().firstInvalidNumber(&message);
    }
    if (!input)
        return true;
    refuseInput(input, message);
    return false;
}

bool ParamDlg::takeJudgedTexts()
{
    QList<ParamDlg *> owners{this};
    owners += findChildren<ParamDlg *>();
    QString message;
    // All pages are checked before any text is rewritten, so a refusal leaves every input as the
    // operator typed it.
    for (ParamDlg *owner : std::as_const(owners)) {
        if (QWidget *input = owner->edits().firstRefusedText(&message)) {
            refuseInput(input, message);
            return false;
        }
    }
    for (ParamDlg *owner : std::as_const(owners))
        owner->m_edits.storeAsJudged();
    return true;
}

void ParamDlg::refuseInput(QWidget *input, const QString &message)
{
    // Without a frame of this class above the page, only the focus and the hint tell the operator;
    // with a null input, only the status line does.
    if (auto *frame = qobject_cast<RemoteSetWidget *>(RemoteConfig::frameOf(this)))
        frame->showStatus(message);
    if (!input)
        return;
    input->setFocus();
    FieldHint::show(input, message);
}

int ParamDlg::sendEdits(quint32 paramId, ByteRecord *header, char *items, int itemSize,
                        int count, const QList<int> &itemIndexes)
{
    const bool withItems = items && itemSize > 0 && count > 0;
    // A mismatch ends here with nothing sent, and it does not count as a failed write.
    if (withItems && !itemIndexes.isEmpty() && itemIndexes.size() != count)
        return 1;
    const auto indexOf = [&itemIndexes](int k) {
        return itemIndexes.isEmpty() ? k : itemIndexes.at(k);
    };
    // The request holds raw pointers into head and block, so both must live until the adapter call
    // returns.
    const QByteArray head =
        header ? m_edits.compose(paramId, RecordEdits::Header, header->bytes()) : QByteArray();
    QByteArray block;
    for (int k = 0; withItems && k < count; ++k)
        block += m_edits.compose(paramId, indexOf(k),
                                 QByteArray(items + qsizetype(k) * itemSize, itemSize));
    ParamSetRequest request;
    request.paramId = paramId;
    request.header = header ? head.constData() : nullptr;
    // Items given with a count of 0 are an empty list (every entry deleted), not no list.
    request.items = withItems ? block.constData() : (items && count == 0 ? items : nullptr);
    request.itemCount = withItems ? quint32(count) : 0;
    // On failure the page's copies and the noted edits stay untouched, so the same changes can be
    // sent again.
    const int result = RemoteConfig::countedWrite(QKVAdapterSetParam(m_loginHandle, &request));
    if (result != 0)
        return result;
    if (header) {
        header->assign(head);
        m_edits.saved(paramId, RecordEdits::Header, head);
    }
    if (withItems) {
        // In place: a page may edit its block through pointers into it (the week boards).
        std::memcpy(items, block.constData(), size_t(block.size()));
        // Positions in the block and record numbers differ when indexes are given: with {2, 5}, k
        // = 1 takes the second record of the block and files it as item 5.
        for (int k = 0; k < count; ++k)
            m_edits.saved(paramId, indexOf(k), block.mid(k * itemSize, itemSize));
    }
    return result;
}

int ParamDlg::sendHeaderEdits(quint32 paramId, const ByteRecord &working, ByteRecord *kept)
{
    // Works on a copy because sendEdits overwrites the header it is given; after a failure `*kept`
    // is unchanged.
    ByteRecord header = working;
    const int result = sendEdits(paramId, &header);
    if (result == 0 && kept)
        kept->assign(header.bytes());
    return result;
}

void ParamDlg::storeBoardWord(quint32 paramId, int item, void *record, int offset,
                              quint32 shownBits, quint32 bits)
{
    auto *at = static_cast<uchar *>(record) + offset;
    const quint32 old = qFromLittleEndian<quint32>(at);
    // With old 0xF0F, shownBits 0x0FF and bits 0x0A3, the result is 0xFA3: the hidden 0xF00
    // survives and only the shown bits are replaced.
    const quint32 value = (old & ~shownBits) | (bits & shownBits);
    // An equal word is not marked, so a board that was merely stored again adds no edit.
    if (value == old)
        return;
    qToLittleEndian<quint32>(value, at);
    m_edits.markEdited(paramId, item, {offset, 4});
}

int ParamDlg::sendItemEdits(quint32 paramId, QByteArray *block, int itemSize, int count)
{
    // The product is taken in 64 bits so that it cannot overflow. Records beyond `count` are
    // allowed and are not sent.
    if (block->size() < qint64(itemSize) * count)
        return 1;
    return sendEdits(paramId, nullptr, block->data(), itemSize, count);
}

void ParamDlg::writeSizeWord(quint32 paramId, int item, void *record, quint32 size)
{
    // Stored with the low byte first, so 300 becomes 2C 01 00 00. Unlike the board functions it
    // marks the field even when the value is the same.
    qToLittleEndian<quint32>(size, record);
    m_edits.markEdited(paramId, item, {0, 4});
}

void ParamDlg::storeFlagByte(quint32 paramId, int item, void *record, int offset, bool on)
{
    auto *at = static_cast<uchar *>(record) + offset;
    // A byte of 5 that stays on remains 5 and is not marked; switched off it becomes 0.
    if ((*at != 0) == on)
        return;
    *at = on ? 1 : 0;
    m_edits.markEdited(paramId, item, {offset, 1});
}

quint32 ParamDlg::boardBits(int buttons, int word)
{
    // For 40 buttons word 0 gives 32 bits, word 1 gives 8 (0xFF) and word 2 is bounded to 0, an
    // empty mask. A full word is handled apart because shifting a 32-bit value by 32 is undefined.
    const int n = qBound(0, buttons - 32 * word, 32);
    return n == 32 ? ~quint32(0) : (quint32(1) << n) - 1;
}
