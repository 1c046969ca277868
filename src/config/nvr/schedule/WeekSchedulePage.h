#pragma once

#include "CopyWidget.h"
#include "ParamDlg.h"

#include <QByteArray>
#include <QPointer>
#include <QVector>

#include <vector>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class WeekScheduleFrame;

// What the week schedule pages share: the records of every channel (at most 64) kept in one
// block, one channel's week map shown on a schedule board, the record-type buttons, the
// channel box and the copy to other channels. The channel box and the type buttons are plain
// widgets: choosing a channel or a type is no edit; the board's drags and a copy are.
class WeekSchedulePage : public ParamDlg
{
    Q_OBJECT
public:
    enum { MaxRecords = 64, RecordHead = 8 };

    ~WeekSchedulePage() override;

    QComboBox *channelCombo() const { return m_pChannel; }
    QPushButton *copyButton() const { return m_pCopy; }
    // The bottom row's button (text 68); null on pages without one.
    QPushButton *returnButton() const { return m_pReturn; }
    QRadioButton *typeButton(int type) const { return m_typeButtons.value(type); }
    WeekScheduleFrame *scheduleFrame() const { return m_pFrame; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    int currentChannel() const { return m_currentChannel; }
    int recordCount() const { return m_recordCount; }
    int recordSize() const { return m_recordSize; }
    QByteArray record(int channel) const;
    // Copies of the buffer; the board keeps pointers into the page's own.
    QByteArray records() const;

protected:
    // recordSize: one channel's record; mapOffset: where its week map starts.
    WeekSchedulePage(QWidget *parent, int recordSize, int mapOffset);

    // Builds the widgets and the layout around the given frame: one radio button per text id
    // (the first checked), and the bottom row with its button when `returnRow` is set.
    void build(WeekScheduleFrame *frame, const QVector<int> &typeTextIds, bool returnRow);
    // The channel box lists text 1487 + 1 .. the channel count (at most 64 records); the first
    // item shows channel 0. Selects it and the type-0 button.
    void fillChannels();
    // Points the board at the channel's week map and makes it the current channel.
    void showChannel(int channel);
    unsigned char *weekMap(int channel);
    // One read of every channel's record (and of the header, if any) into the page's buffers;
    // a failure disables the page.
    // The records read count as what the device holds (a header read with them is the page's
    // to note); a write sends them with only the fields the operator changed taken from the
    // page's copy, the header as given.
    int readRecords(quint32 paramId, void *header, quint32 headerSize, bool defaults);
    int writeRecords(quint32 paramId, ByteRecord *header);
    // Runs before the channel box's change shows `index` (the current channel still shown).
    virtual void channelChanging(int index) { Q_UNUSED(index) }
    // The board toggled the type's bits in the shown channel's week map (already marked).
    virtual void boardEdited(int type) { Q_UNUSED(type) }
    quint32 paramId() const { return m_paramId; }
    int mapOffset() const { return m_mapOffset; }

    // Zero-filled, as before every read. Not an implicitly shared array: the board writes
    // through a pointer into it, which a detach would leave behind.
    void clearRecords();

    std::vector<char> m_records;
    int m_currentChannel = -1;
    int m_recordCount = 0;
    WeekScheduleFrame *m_pFrame = nullptr;

protected slots:
    void OnComboChannelChanged(int index);
    void OnClickRecType();
    void OnClickBtnCopy();
    void OnClickCopyButtonOk();

private:
    QByteArray recordBytes() const;

    int m_recordSize = 0;
    int m_mapOffset = 0;
    quint32 m_paramId = 0;
    QComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    QPushButton *m_pReturn = nullptr;
    QGroupBox *m_pGroup = nullptr;
    QVector<QRadioButton *> m_typeButtons;
    QPointer<CopyWidget> m_pCopyWindow;
};
