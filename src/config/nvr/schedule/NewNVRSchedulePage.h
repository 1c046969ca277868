#pragma once

#include "WeekSchedulePage.h"

struct DeviceFacts;

// The week schedule of network recorders, model-byte-2 devices and the maker's cameras, in one
// of two modes fixed at construction. Record mode (520, 732-byte records, week map at 348)
// is the record-schedule section's page; e-mail mode (578, a 388-byte header and 392-byte
// records, week map at 8) is the e-mail page's schedule half. In e-mail mode type 2 is
// device-wide: the page keeps its bit equal on every channel and sends it in the header too.
class NewNVRSchedulePage : public WeekSchedulePage
{
    Q_OBJECT
public:
    enum Mode { RecordMode = 0, EmailMode = 1 };
    enum {
        CatalogueIndex = 4, EmailCatalogueIndex = 10,
        RecordParamId = 520, RecordSize = 732, RecordMapOffset = 348,
        EmailParamId = 578, EmailRecordSize = 392, EmailMapOffset = 8,
        HeaderSize = 388, HeaderMapOffset = 4, EmailType = 2
    };

    // modelByte: 0 from the record-schedule section, the device's model byte from the e-mail
    // page. The type mask and the shown buttons follow the record given here.
    NewNVRSchedulePage(QWidget *parent, int mode, int alarmInputs,
                       const RemoteDeviceInfo *record, quint8 modelByte);

    // The lanes of the board: 31, 15, 7, 5 or 3.
    static int typeMaskFor(int mode, int alarmInputs, const DeviceFacts &facts,
                           quint8 modelByte);
    // An IP camera with the analytics ability bit (byte 230, 0x40).
    static bool isAbilityCamera(const DeviceFacts &facts);
    // The devices whose record schedule is this page rather than the recorder's older one.
    static bool servesRecordSchedule(const DeviceFacts &facts);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    int mode() const { return m_mode; }
    int typeMask() const { return m_typeMask; }
    const QByteArray &header() const { return m_header; }

protected:
    void channelChanging(int index) override;
    void boardEdited(int type) override;

private:
    int query(bool defaults);
    // E-mail mode: bit 2 of every cell on every channel from the header (spread) or from the
    // shown channel (equalise).
    void spreadHeader();
    void equaliseEmailType(int fromChannel);

    int m_mode;
    int m_alarmInputs;
    quint8 m_modelArgument;
    int m_typeMask = 0;
    QByteArray m_header;
};
