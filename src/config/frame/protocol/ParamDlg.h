#pragma once

#include "ByteRecord.h"
#include "RecordEdits.h"
#include "RemoteDeviceInfo.h"
#include "Widget_DialogBase.h"

#include <QVector>

#include <functional>

class QLabel;

// The base of every configuration page. A page is created by its catalogue factory with the
// frame as parent, bound to the device record (bind order: login handle, channel count,
// setDeviceInfo, channel-status table, IPC ability, then initControls), and then asked by the
// frame to query, save and load defaults. Every page sets its object name to "pageWidget":
// the input kit reports edits to the nearest ancestor of that name.
//
// Result contract: queryParam 0 = the controls show the device's values (set pageReady at
// the end), non-zero = not queried yet; setParam 0 = saved, -1 = the page reported the
// outcome itself, SaveRefused = nothing sent because an input holds what its field cannot
// (the page said so; Save stays on), other = failed; queryDefaultParam's result is not used.
// On a result other than 0 and -1 where a write failed at the device (RemoteConfig::
// failedWrites), the frame shows the inputs as they were before the Save and counts their
// edits again (KeptEdits), whatever the page showed on the failure.
class ParamDlg : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit ParamDlg(QWidget *parent = nullptr);

    enum { SaveRefused = -2 };

    virtual int queryParam() = 0;
    virtual int queryDefaultParam() = 0;
    virtual int setParam() = 0;
    // Adapts the controls to the bound device; runs once, before the first query.
    virtual void initControls() {}

    // The page's entry in the pageModified table; set by the frame when it inserts the page.
    int catalogueIndex() const { return m_catalogueIndex; }
    void setCatalogueIndex(int index) { m_catalogueIndex = index; }

    void setLoginHandle(void *handle) { m_loginHandle = handle; }
    void setChannelCount(int count) { m_channelCount = count; }
    // Keeps the record and derives the device type, model byte and maker-camera flag.
    void setDeviceInfo(const RemoteDeviceInfo *record);
    void setChannelStatusTable(const QVector<KVChannelStatus> *table)
    {
        m_channelStatusTable = table;
    }
    void setIpcAbility(int storagePageValue) { m_sdCardAbility = storagePageValue; }

    bool isDeviceConfigurable() const;
    bool hasDeviceUserFlag() const;

    QLabel *infoLabel() const { return m_pInfo; }
    // The info label's text up to its first colon (all of it when there is none).
    QString title() const;
    static QString titleOf(const QString &infoText);

    const RemoteDeviceInfo *deviceRecord() const { return m_pDeviceInfo; }
    void *loginHandle() const { return m_loginHandle; }
    int channelCount() const { return m_channelCount; }
    int deviceType() const { return m_deviceType; }
    quint8 modelByte() const { return m_modelByte; }
    bool isMakerCamera() const { return m_makerCamera != 0; }
    int sdCardAbility() const { return m_sdCardAbility; }
    const QVector<KVChannelStatus> *channelStatusTable() const { return m_channelStatusTable; }

    // The device records this page read, the field each input edits and what the operator
    // changed since: a Save sends `edits().compose(...)` of each record.
    RecordEdits &edits() { return m_edits; }
    const RecordEdits &edits() const { return m_edits; }
    // Binds the input to its field. Inputs outside the kit (a plain line edit, list, tick box
    // or slider) are watched for the operator's own changes here; kit inputs report theirs.
    void bindField(QWidget *input, quint32 paramId, int item, RecordEdits::Field field,
                   RecordEdits::Kind kind);
    void bindField(QWidget *input, quint32 paramId, int item,
                   const QList<RecordEdits::Field> &fields, RecordEdits::Kind kind);
    // A Number input bound with its range (what the field holds and the device accepts).
    void bindNumber(QWidget *input, quint32 paramId, int item, RecordEdits::Field field,
                    qint64 minimum, qint64 maximum);
    // An input holding a value of a kind (an address, mask, gateway, port, e-mail address, host
    // name): bound as its field's kind (a port as a Number of 1 to 65535) and checked by the
    // kind's rule (ValueRules) before a Save, as checkEdits says.
    void bindValue(QWidget *input, quint32 paramId, int item, RecordEdits::Field field,
                   ValueRules::Kind kind);
    // Before a Save: every changed value of a kind fits its kind's rule, and every changed
    // number of the page and of the child pages it holds fits its field and range. Otherwise the frame's status line and a hint at the field say what
    // the field takes, the field takes the focus, and false. A container calls it before any
    // of its pages sends, so a refused field of one sends nothing of the other.
    bool checkEdits();
    // Before every Save, by the frame (whatever the page checks itself): no changed text input
    // of the page or its child pages holds NUL or another control character its field cannot
    // keep (refused as refuseInput says, and false); then each changed value of a kind shows
    // what is sent, as its rule stores it (an address in its canonical form, a host trimmed).
    bool takeJudgedTexts();
    // A Save refused for what the input holds: the frame's status line and a hint at the
    // input say why, and the input takes the focus; the page's setParam then sends nothing
    // and returns a failure (SaveRefused where Save stays as it was).
    void refuseInput(QWidget *input, const QString &message);
    // Whether the operator changed the input since the read or the last accepted save and did
    // not set it back: the one test of every page's own checks and refusals, so that a value
    // the device holds never stops the Save of another field.
    bool inputChanged(const QWidget *input) const;
    // The inputs of the page and of the child pages it shows hold what was read or saved: an
    // input set back to this later counts as not changed (called by the frame after a read
    // and after an accepted save).
    void noteInputsShown();
    // Called by the kit when the operator changed an input of the page. A part of a drawn
    // area (an hour button of a strip, a board) edits the area's field.
    void noteInputEdited(const QWidget *input);
    // The one Save of a parameter's records: the header (none when null) and `count` items of
    // `itemSize` bytes at `items` (none when null) are the page's copies with its inputs
    // written in; each goes out as it was read with only the fields the operator changed taken
    // from the copy. Once the device accepted them the copies hold what was sent, and it counts
    // as read. The adapter's result.
    // Item k is the record of item `itemIndexes[k]` where indexes are given (a page that writes
    // some of its items alone: one channel, the channels a delete takes), of item k otherwise.
    int sendEdits(quint32 paramId, ByteRecord *header, char *items = nullptr, int itemSize = 0,
                  int count = 0, const QList<int> &itemIndexes = {});
    // Sends the parameter's header record: what was read, with the fields the operator changed
    // taken from `working` (the page's copy with its inputs written in). Once the device
    // accepted it, what was sent counts as read and `*kept` (the page's copy) holds it. The
    // adapter's result.
    int sendHeaderEdits(quint32 paramId, const ByteRecord &working, ByteRecord *kept);
    // The same for the first `count` item records of `itemSize` bytes in `*block` (the page's
    // copy of all its records): once the device accepted them, `*block` holds what was sent.
    int sendItemEdits(quint32 paramId, QByteArray *block, int itemSize, int count);
    // The record's leading size word, which the page writes before every save: `size` goes
    // into the working copy and is sent whatever the device had there.
    void writeSizeWord(quint32 paramId, int item, void *record, quint32 size);
    // A board of buttons or boxes (channels, hours, outputs) shows `shownBits` of the 32-bit
    // word at `offset` of a record: those bits take `bits`, the word's other bits stay as
    // they are, and the word counts as changed when it changed.
    void storeBoardWord(quint32 paramId, int item, void *record, int offset, quint32 shownBits,
                        quint32 bits);
    // A board's button shows a flag byte as on when it is not 0: a byte whose shown state
    // did not change stays as it is, another becomes 1 or 0 and counts as changed.
    void storeFlagByte(quint32 paramId, int item, void *record, int offset, bool on);
    // The bits of word `word` (32 buttons a word) that a board of `buttons` buttons shows.
    static quint32 boardBits(int buttons, int word);

protected:
    // Marks the page modified on a PageModifiedEvent and tells the frame; a page that handles
    // further events passes the others here.
    void customEvent(QEvent *event) override;
    // Sets this page's pageModified entry and notifies the frame (also for container pages
    // whose child page was edited).
    void markModified();

    QLabel *m_pInfo = nullptr;
    const RemoteDeviceInfo *m_pDeviceInfo = nullptr;
    const QVector<KVChannelStatus> *m_channelStatusTable = nullptr;
    qint32 m_makerCamera = 0;
    qint32 m_channelCount = 0;
    qint32 m_deviceType = 0;
    qint32 m_sdCardAbility = 1;
    quint8 m_modelByte = 0;
    quint64 m_channelMask = 0;
    void *m_loginHandle = nullptr;
    int m_catalogueIndex = -1;

private:
    void watchUserEdits(QWidget *input);

    RecordEdits m_edits;
};
