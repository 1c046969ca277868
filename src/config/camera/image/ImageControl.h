#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QStringList>

class CheckBox;
class ComboBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
class Slider;

// The picture settings of an IP camera, or of one IP channel of a recorder (104-byte records:
// parameter 587 per channel on recorders and on the maker's cameras, 583 on other cameras),
// beside the channel's live video. Five combos and the two flips write to the device at once;
// everything else waits for Save.
class ImageControl : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum Form { Recorder, MakerCamera, OtherCamera };
    enum {
        CatalogueIndex = 35,
        RecorderParamId = 587,
        OtherCameraParamId = 583,
        RecordSize = 104,
        MaxChannels = 64
    };
    // Fields of the record by offset.
    enum Field {
        SceneField = 8, DelayField = 9, AngleFlipField = 11, LensFlipField = 12,
        RotationField = 13, BacklightField = 14, DayNightField = 15, NoiseField = 16,
        NoiseLevelField = 17, WdrField = 18, WdrLevelField = 19, SharpnessField = 20,
        WhiteBalanceField = 21, RedField = 22, GreenField = 23, BlueField = 24,
        ExposureField = 25, ShutterField = 28, ShutterUnsetField = 32, DefogField = 33,
        DefogStrengthField = 34
    };

    explicit ImageControl(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override;
    void stopPreview() override;

    Form form() const;
    QComboBox *channelCombo() const { return m_pChannel; }
    // The combo of a combo field, the slider of a slider field, the box of a flip field.
    ComboBox *combo(Field field) const;
    Slider *slider(Field field) const;
    CheckBox *flip(Field field) const;
    ComboBox *shutterCombo() const { return m_pShutter; }
    QWidget *videoPanel() const { return m_pVideo; }
    // The record the controls show (camera forms) or channel n's (recorder form).
    ByteRecord record(int channel = 0) const;
    quint64 channelMask() const { return m_channelMask; }
    static QStringList shutterList();

signals:
    void previewRequest();

public slots:
    void doPreview();
    void OnChannelComboxChange();
    void doLensFlipClicked();
    void doAngleFlipClicked();
    void On3DNoiseComChanged(int index);
    void OnWDRComChanged(int index);
    void OnWBComChanged(int index);
    void OnDefogModeChanged(int index);
    void OnAngleTradChanged(int index);

private:
    enum Remembered { NoiseMemo, WdrMemo, WbMemo, DefogMemo, RotationMemo, MemoCount };

    int query(bool defaults);
    int queryRecorder(bool defaults);
    int queryCamera(bool defaults);
    void finishLoad(bool defaults);
    void enableInputs(bool on);
    void listRecorderChannels();
    void switchChannelRecord(int index, bool store, bool load);
    void loadRecord(const ByteRecord &record);
    void storeRecord(ByteRecord &record);
    void encodeInto(ByteRecord &record) const;
    void loadShutter(const ByteRecord &record);
    void showRotationRows(bool shown);
    void fillSceneCombo(bool threeItems);
    void immediateSave(Remembered memo, int index);
    void saveNow();
    int channelCapacity() const;
    // The parameter of this device's records, and the item the controls show.
    quint32 paramId() const;
    int shownItem() const;
    // The fields the inputs edit, bound once the device's form is known.
    void bindInputs();
    static void copyImageRecord(const void *data, void *user);

    QComboBox *m_pChannel = nullptr;
    ComboBox *m_combos[40] = {};
    Slider *m_sliders[40] = {};
    QLabel *m_values[40] = {};
    QWidget *m_rows[40] = {};
    CheckBox *m_pLensFlip = nullptr;
    CheckBox *m_pAngleFlip = nullptr;
    QLabel *m_pRotationLabel = nullptr;
    QLabel *m_pDefogLabel = nullptr;
    ComboBox *m_pShutter = nullptr;
    QWidget *m_pVideo = nullptr;

    QByteArray m_array;                   // the recorder form's 64 records
    ByteRecord m_single{RecordSize};      // both camera forms
    int m_shown = -1;
    int m_memo[MemoCount] = {-1, -1, -1, -1, -1};
    bool m_queryOk = false;
    bool m_loading = false;
    PagePreview m_preview;
    // The shown record as the controls gave it after loading (or after the last store).
};
