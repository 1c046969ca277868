#pragma once

#include "ParamDlg.h"

#include <QByteArray>

class CheckBox;
class ComboBox;
class GroupBox;
class LineEdit;
class RecScheduleBox;

// The alarm kit's detector editor (door contacts, PIR detectors, remote controls): name,
// value, choice, flags, the linked siren and the channels bound to the sensor. It keeps the
// six settings words of the record (bytes 40-63) so that the two it does not show go back.
class AlarmKitSub3 : public ParamDlg
{
    Q_OBJECT
public:
    enum { StripChannels = 32, ExtraSirenText = 1998 };

    explicit AlarmKitSub3(QWidget *parent = nullptr);

    int queryParam() override { return 0; }
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void initControls() override;

    void setName(const QString &name);
    QString name();
    void setSettings(const quint32 words[6]);
    void settings(quint32 words[6]);
    // Lists the kit's sirens (kind 4) by name with their codes and picks the linked one;
    // a code no siren has stays as an extra item, so an untouched editor keeps it.
    void setSirenList(const QByteArray *records);

    LineEdit *nameEdit() const { return m_pName; }
    LineEdit *valueEdit() const { return m_pValue; }
    ComboBox *choiceCombo() const { return m_pChoice; }
    ComboBox *sirenCombo() const { return m_pSiren; }
    GroupBox *bindingGroup() const { return m_pBinding; }
    RecScheduleBox *channelStrip() const { return m_pStrip; }

private:
    LineEdit *m_pName = nullptr;
    LineEdit *m_pValue = nullptr;
    ComboBox *m_pChoice = nullptr;
    ComboBox *m_pSiren = nullptr;
    CheckBox *m_pBox1995 = nullptr;
    CheckBox *m_pBox1475 = nullptr;
    CheckBox *m_pBox1476 = nullptr;
    CheckBox *m_pBox1996 = nullptr;
    GroupBox *m_pBinding = nullptr;
    RecScheduleBox *m_pStrip = nullptr;
    QByteArray m_words;
};
