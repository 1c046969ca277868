#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QStringList>

class CheckBox;
class ComboBox;
class QLabel;

// The camera's audio: voice control, two levels and the codec with its bit rate. The maker's
// cameras name the rate inside the codec item; other devices choose codec and rate apart.
class VoiceControl : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 37, ParamId = 581, RecordSize = 24 };

    explicit VoiceControl(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    static QStringList familyCodecs();
    static QStringList otherCodecs();
    // The rate items of another device's codec, and the one chosen with it.
    static QStringList ratesFor(int codecIndex);

    CheckBox *voiceBox() const { return m_pVoice; }
    ComboBox *levelCombo(int textId) const;
    ComboBox *codecCombo() const { return m_pCodec; }
    ComboBox *rateCombo() const { return m_pRate; }

public slots:
    void OnVoiceCtrlClicked();
    void OnAudioCodeTypeChanged();

private:
    static void copyRecord(const void *data, void *user);

    CheckBox *m_pVoice = nullptr;
    ComboBox *m_pLevel1984 = nullptr;
    ComboBox *m_pLevel1985 = nullptr;
    ComboBox *m_pCodec = nullptr;
    ComboBox *m_pRate = nullptr;
    QLabel *m_pRateLabel = nullptr;
    ByteRecord m_record{RecordSize};
    bool m_queryOk = false;
};
