#pragma once

#include "KVAlarmSoundPlayer.h"

#include <QWidget>

#include <memory>

class KvFileComboBox;
class QLabel;
class QPushButton;

// The alarm-sound page of the client settings: one sound file per alarm kind (motion
// detection, video exception, alarm input) with a test button each. The settings dialog writes
// the chosen files.
class widget_config_alarmsound : public QWidget
{
    Q_OBJECT
public:
    // The test sounds play through the given player; by default one on Qt Multimedia.
    explicit widget_config_alarmsound(QWidget *parent = nullptr,
                                      std::unique_ptr<KVAlarmSoundPlayer> player = nullptr);
    ~widget_config_alarmsound() override;

    QString getMotionSound() const;
    QString getVideoExceptionSound() const;
    QString getAlarmInputSound() const;
    void setDefault();

    // The player's kind of the sound the first test started; later tests play one-shots.
    static constexpr int HeldSoundKind = 0;

    KvFileComboBox *motionBox() const { return configsoundmotionBox; }
    KvFileComboBox *videoBox() const { return configsoundvideoBox; }
    KvFileComboBox *alarmBox() const { return configsoundalarmBox; }
    QPushButton *motionButton() const { return hornButton_1; }
    QPushButton *videoButton() const { return hornButton_2; }
    QPushButton *alarmButton() const { return hornButton_3; }
    // What the last test play said about its file (empty when it could be played).
    QString lastRefusal() const { return m_lastRefusal; }

public slots:
    void playmotionsound();
    void playvideosound();
    void playalarmsound();

private:
    void setupForm();
    void setUp();
    void testPlay(KvFileComboBox *box);

    std::unique_ptr<KVAlarmSoundPlayer> m_pPlayer;
    bool m_holdsSound = false;
    QString m_lastRefusal;
    int m_nextOneShotKind = HeldSoundKind + 1;

    QLabel *sound_motionlabel = nullptr;
    KvFileComboBox *configsoundmotionBox = nullptr;
    QPushButton *hornButton_1 = nullptr;
    QLabel *sound_videolabel = nullptr;
    KvFileComboBox *configsoundvideoBox = nullptr;
    QPushButton *hornButton_2 = nullptr;
    QLabel *sound_alarmlabel = nullptr;
    KvFileComboBox *configsoundalarmBox = nullptr;
    QPushButton *hornButton_3 = nullptr;
};
