#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ValueRules.h"

#include <memory>

class QLineEdit;

// What a page read from its device, which field of those records each of its inputs edits,
// and which fields the operator changed since the read. A Save sends the read bytes with only
// the changed fields taken, whole, from the page's own copy: a value the page cannot show (a
// list entry it lacks, a tick byte other than 0 and 1, a number past its range, a text's
// bytes after its terminator) goes back as the device sent it unless the operator changed
// its input, and an edited field of several bytes never mixes in bytes of the old value.
//
// A record is named by its parameter id and its item (`Header` for the record in the
// request's header slot). Inputs that show the item the page has chosen (a channel picked in
// a list) are bound to `ShownItem` and follow `showItem`: an edit counts for the item shown
// when it was made.
class RecordEdits
{
public:
    enum { Header = -1, ShownItem = -2 };

    // What the input holds, so a check (and a test) knows what it may enter.
    enum class Kind {
        List,    // an entry of a list
        Flag,    // a tick box (or a bit of a byte)
        Number,  // a decimal number in a text field, within a range
        Text,    // a UTF-8 text field
        Address, // a dotted IPv4 address
        Time,
        Date,
        Level,   // a slider
        Area     // drawn on the page (a grid, a board): marked by the page itself
    };

    struct Field
    {
        int offset = 0;
        int width = 0;
    };

    struct Binding
    {
        QPointer<QWidget> input;
        quint32 paramId = 0;
        int item = Header;
        QList<Field> fields;
        Kind kind = Kind::List;
        qint64 minimum = 0;
        qint64 maximum = 0;
        // A text input's own limits (the kit's bytes, the line's characters), taken when the
        // first record is read: the page's limits for new text (see fitTextLimit).
        int textLimit = -1;
        int lengthLimit = -1;
        // The page writes the text to the field's last byte, without a terminator (the
        // device reads it so): new text may fill the field.
        bool fillsField = false;
        // The UTF-8 bytes a text input takes now (-1: no limit), held by TypedText as every
        // input's limits are (see fitTextLimit).
        int byteLimit = -1;
        // The field holds ASCII (a device's account names and passwords): the input takes
        // nothing else.
        bool asciiOnly = false;
        // The kind of value the input holds (an address, a port, an e-mail address ...): a
        // changed one is checked by the kind's rule before a Save.
        ValueRules::Kind value = ValueRules::Kind::None;
    };

    // The input edits the field(s) of the record. A Number's range defaults to what the
    // field's width holds unsigned; setRange narrows it.
    void bind(QWidget *input, quint32 paramId, int item, Field field, Kind kind);
    void bind(QWidget *input, quint32 paramId, int item, const QList<Field> &fields, Kind kind);
    void setRange(QWidget *input, qint64 minimum, qint64 maximum);
    // A text the page writes to the field's last byte, without a terminator.
    void setFillsField(QWidget *input);
    // A text whose field holds ASCII only: an edit drops any other character, with a tip.
    void setAsciiOnly(QWidget *input);
    // The input holds a value of that kind (a Port is a Number of 1 to 65535 as well).
    void setValueKind(QWidget *input, ValueRules::Kind kind);
    const QList<Binding> &bindings() const { return m_bindings; }
    // An input that chooses what the page shows (a channel, an alarm input, a tab of
    // settings) rather than a value of a record.
    void addSelector(QWidget *input);
    // An input of an order the page sends (the groups a restore covers, a log search's span):
    // it edits no record the device holds.
    void addOrderInput(QWidget *input) { addSelector(input); }
    bool isSelector(const QWidget *input) const;
    // A value the operator types twice (a password and its confirmation): `twin` takes the
    // same text as `input`, and the page refuses a save where the two differ.
    void setTwin(QWidget *input, QWidget *twin);
    QWidget *twinOf(const QWidget *input) const;
    const Binding *bindingOf(const QWidget *input) const;

    // The device's bytes of a record, after a read (or the defaults the operator loaded):
    // the record's marks are cleared, since the inputs now show exactly these bytes.
    void setRead(quint32 paramId, int item, const QByteArray &bytes);

    // The item the ShownItem inputs show from now on.
    void showItem(quint32 paramId, int item);
    int shownItem(quint32 paramId) const;

    // The operator changed the input: its fields of the record it shows count as changed (an
    // input without a binding changes nothing that reaches the device).
    void inputEdited(const QWidget *input);
    // A change the page made for the operator outside an input (a copy to other channels, a
    // drawn area, a board) or as the consequence of one (a list refilled by another).
    void markEdited(quint32 paramId, int item, Field field);
    // Every field bound to the record counts as changed (a copy of a whole channel).
    void markAllEdited(quint32 paramId, int item);
    bool isEdited(quint32 paramId, int item, Field field) const;
    // Whether the operator changed the field(s) the input is bound to (in the item it shows).
    bool isInputEdited(const QWidget *input) const;
    // Whether the input shows what it showed as read in the item it shows (false where that
    // is not known: an item shown only after the read).
    bool showsAsRead(const QWidget *input) const;

    // The device's bytes of the record as last read (or saved); empty when never read.
    QByteArray readBytes(quint32 paramId, int item) const;

    // What each input shows now is what the device's records read as (after a read or an
    // accepted save; a later setRead of a record forgets it for that record's inputs until
    // the next call): an input changed and then set back to this counts as not changed, and
    // its field goes out as it was read even where the page writes that value otherwise (a
    // tick byte other than 1, a text's bytes after its terminator).
    void noteShown();

    // The record to send: the read bytes, with each changed field copied whole from
    // `working` (the page's copy with its inputs written in), but for fields whose inputs
    // show again what they showed as read. A record never read, or one whose size changed, is
    // returned as `working`.
    QByteArray compose(quint32 paramId, int item, const QByteArray &working) const;
    // The device accepted `sent`: it is what the device holds now, and nothing is changed.
    // What a tick box showed for each byte the device sent since its last read stays known.
    void saved(quint32 paramId, int item, const QByteArray &sent);

    // What the operator changed, taken before a Save: the changed fields of every record and
    // what each input showed as read.
    struct Unsaved;
    Unsaved unsaved() const;
    // The Save failed: each record neither saved nor read since counts its changes again,
    // and its inputs what they showed as read, as before the Save (a page that read its
    // records again on the failure forgot them).
    void keepUnsaved(const Unsaved &before);

    // The same for a block of equal-sized items sent together (item k at k * itemSize): the
    // records of every channel a page reads and saves in one request.
    void setReadItems(quint32 paramId, const QByteArray &items, int itemSize);
    QByteArray composeItems(quint32 paramId, const QByteArray &working, int itemSize) const;
    void savedItems(quint32 paramId, const QByteArray &sent, int itemSize);

    // The first changed Number input whose text is not a number within its range, with the
    // message the page shows, naming the input's label (null when every changed number fits).
    // Numbers the operator did not change are not checked: a device may hold one out of range.
    QWidget *firstInvalidNumber(QString *message) const;
    // The first changed input of a kind of value (ValueRules) whose text its kind's rule
    // refuses, with the message the page shows: "<label>: <reason>" (a port's is the number
    // range message). A gateway is checked against the address and mask bound beside it.
    QWidget *firstRefusedValue(QString *message) const;
    // The first changed text input holding a character its field cannot keep (NUL or another
    // control character), with the reason in *message.
    QWidget *firstRefusedText(QString *message) const;
    // Each changed input of a kind of value shows, and so sends, its value as the kind's rule
    // stores it (ValueRules::storedText): an address in its canonical form, a host trimmed.
    void storeAsJudged();
    // The text an input of a kind of value shows (a line's, an editable list's).
    static QString valueText(const QWidget *input);
    // "<label>: Enter a whole number from <minimum> to <maximum>." (without the label when the
    // page shows none for the input).
    static QString numberRangeMessage(const Binding &b);

private:
    struct RecordState
    {
        QByteArray read;
        bool hasRead = false;
        QList<Field> marks;
    };
    using Key = QPair<quint32, int>;

    int resolvedItem(const Binding &b) const;
    bool bindingEdited(const Binding &b) const;
    // What a text input lets the operator type (held by TypedText): the page's own limit for
    // new text, held inside the field with room for the terminator its record keeps, and
    // raised only to what the item shown now holds as read (a text the device sent longer, or
    // filling the field to its end), so that it can be typed back and goes out as read. A
    // number input has no such limit: what is typed is refused at the Save, never cut. Run whenever the item shown, its record or the input's text changes,
    // so a longer text of another item or of an earlier read never stays with the input.
    // `afterRead`: a record was just handed over (or another item shown), and an input the
    // page filled before, cut at its limit, shows the field whole.
    void fitTextLimits(quint32 paramId);
    void fitTextLimit(Binding &b, bool afterRead = false);
    // What the input showed as read in the item it shows now, as typed (null: not noted).
    QString heldText(const Binding &b) const;
    // A tick box that alone edits its field: the byte it writes for a state is the byte the
    // device held when the box last showed that state (see m_flagBytes).
    bool keepsFlagBytes(const Binding &b) const;
    void noteFlagBytes(const Binding &b);
    // Whether the field's inputs, where the item is shown, all show what they showed as read.
    bool setBack(quint32 paramId, int item, const Field &field) const;

    QList<Binding> m_bindings;
    QList<QPointer<QWidget>> m_selectors;
    QList<QPair<QPointer<QWidget>, QPointer<QWidget>>> m_twins;
    QHash<Key, RecordState> m_records;
    QHash<quint32, int> m_shownItems;
    // What an input showed as read, by the item it showed.
    QHash<QPair<const QWidget *, int>, QString> m_shownAsRead;
    // A tick box's field as the device held it while the box showed a state ("0", "1"), by
    // input and item, since the record was last read: a box ticked and cleared again, with a
    // Save between (the image page saves each click), writes back the byte the device held
    // for clear (a 0x7F the page shows as clear), not the page's own 0.
    QHash<QPair<const QWidget *, int>, QHash<QString, QByteArray>> m_flagBytes;
    // Lives as long as this object: the inputs' text signals check it before refitting.
    std::shared_ptr<char> m_alive = std::make_shared<char>();

public:
    struct Unsaved
    {
        QHash<Key, RecordState> records;
        QHash<QPair<const QWidget *, int>, QString> shownAsRead;
    };
};
