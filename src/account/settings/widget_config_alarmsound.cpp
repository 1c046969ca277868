/*
 * Shows one sound file for each of three alarm kinds and plays a file on request so that the user
 * can hear it. The boxes are loaded from the configuration, with the default standing in for an
 * empty entry, and the getters hand the choices back without saving them. The three test buttons
 * share one play routine and one player owned by the page. That routine remembers whether the
 * first test has been started, because the first sound is held under a fixed kind while later ones
 * get fresh numbers.
 */
#include "widget_config_alarmsound.h"
#include "AlarmSoundFile.h"
#include "FieldHint.h"

#include "KVConfig.h"
#include "KVQtAlarmSoundPlayer.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace {
// This text takes two arguments, the file and then the reason it was refused.
constexpr int TextSoundRefused = 5276;

// Leaves exactly one row, so right afterwards the first row and the current text are the same
// file.
void setSingleFile(KvFileComboBox *box, const QString &file)
{
    box->clear();
    box->addItem(file);
    box->setToolTip(file);
}
} // namespace

// A null player is replaced by the Qt Multimedia one, so m_pPlayer is set from here on and is used
// without null checks. The page takes ownership of a player passed in.
widget_config_alarmsound::widget_config_alarmsound(QWidget *parent,
                                                   std::unique_ptr<KVAlarmSoundPlayer> player)
    : QWidget(parent),
      m_pPlayer(player ? std::move(player) : std::make_unique<KVQtAlarmSoundPlayer>())
{
    setupForm();
    setUp();
}

widget_config_alarmsound::~widget_config_alarmsound()
{
    // Tests may still be sounding when the page closes, and they must not outlast it.
    m_pPlayer->stopAll();
}

void widget_config_alarmsound::setupForm()
{
    resize(535, 286);
    // Positions are fixed, with no layout. The box and its button sit 25 below the caption, so a
    // top of 90 puts them at 115. The pointers are taken by reference so that each call fills its
    // three members.
    auto block = [this](int top, QLabel *&caption, KvFileComboBox *&box, QPushButton *&button,
                        const char *boxName, const char *buttonName) {
        caption = new QLabel(this);
        caption->setGeometry(20, top, 420, 20);
        box = new KvFileComboBox(this);
        box->setObjectName(QLatin1String(boxName));
        box->setGeometry(20, top + 25, 420, 25);
        button = new QPushButton(this);
        button->setObjectName(QLatin1String(buttonName));
        button->setGeometry(450, top + 25, 30, 25);
    };
    block(10, sound_motionlabel, configsoundmotionBox, hornButton_1, "configsoundmotionBox",
          "hornButton_1");
    block(90, sound_videolabel, configsoundvideoBox, hornButton_2, "configsoundvideoBox",
          "hornButton_2");
    block(170, sound_alarmlabel, configsoundalarmBox, hornButton_3, "configsoundalarmBox",
          "hornButton_3");
}

void widget_config_alarmsound::setUp()
{
    const KVConfig *c = Model_ServiceLocator::getConfig();
    struct Sound
    {
        KvFileComboBox *box;
        const ConfigKey *key;
        int titleId;
    };
    const Sound sounds[] = {{configsoundmotionBox, &c->m_soundMotionDetection, 1387},
                            {configsoundvideoBox, &c->m_soundVideoException, 1388},
                            {configsoundalarmBox, &c->m_soundAlarmInput, 1389}};
    for (const Sound &s : sounds) {
        // An empty stored entry shows the default file, so the getters then return that default
        // rather than an empty name.
        QString file = s.key->stringValue();
        if (file.isEmpty())
            file = s.key->defaultValue().toString();
        setSingleFile(s.box, file);
    }
    for (QPushButton *button : {hornButton_1, hornButton_2, hornButton_3}) {
        button->setIcon(iconNamed(QStringLiteral("config-horn")));
        button->setIconSize(QSize(18, 18));
    }
    for (const Sound &s : sounds) {
        s.box->setDialogTitle(getText(s.titleId));
        s.box->setFileMode(QFileDialog::ExistingFile);
        s.box->setNameFilter(getText(1390));
        // Browsing starts in the working directory of the process, not in the folder of the file
        // shown.
        s.box->setStartDirectory(QDir::currentPath());
    }
    connect(hornButton_1, &QPushButton::clicked, this, &widget_config_alarmsound::playmotionsound);
    connect(hornButton_2, &QPushButton::clicked, this, &widget_config_alarmsound::playvideosound);
    connect(hornButton_3, &QPushButton::clicked, this, &widget_config_alarmsound::playalarmsound);
    sound_motionlabel->setText(getText(1382));
    sound_videolabel->setText(getText(1383));
    sound_alarmlabel->setText(getText(1384));
}

QString widget_config_alarmsound::getMotionSound() const
{
    return configsoundmotionBox->currentText();
}

QString widget_config_alarmsound::getVideoExceptionSound() const
{
    return configsoundvideoBox->currentText();
}

QString widget_config_alarmsound::getAlarmInputSound() const
{
    return configsoundalarmBox->itemText(0);
}

// Only the boxes change. Sounds already playing go on, and the configuration keeps its values
// until they are saved.
void widget_config_alarmsound::setDefault()
{
    const KVConfig *c = Model_ServiceLocator::getConfig();
    setSingleFile(configsoundmotionBox, c->m_soundMotionDetection.defaultValue().toString());
    setSingleFile(configsoundvideoBox, c->m_soundVideoException.defaultValue().toString());
    setSingleFile(configsoundalarmBox, c->m_soundAlarmInput.defaultValue().toString());
}

void widget_config_alarmsound::testPlay(KvFileComboBox *box)
{
    const QString file = box->itemText(0);
    // Said beside the file even where no sound can play; the player itself refuses it too.
    const QString why = AlarmSoundFile::refusal(file);
    // Set anew at each test, so a good file clears the refusal left by an earlier one. The
    // two-argument arg() fills both places in one pass, so a percent sign with a digit in the file
    // name is not taken for a placeholder.
    m_lastRefusal = why.isEmpty() ? QString()
                                  : getText(TextSoundRefused)
                                        .arg(QDir::toNativeSeparators(file), why);
    if (!m_lastRefusal.isEmpty())
        FieldHint::show(box, m_lastRefusal);
    // Leaves before m_holdsSound is touched, so the held kind is kept for the first test that
    // reaches an available player.
    if (!m_pPlayer->available())
        return;
    // The flag is never reset, so the held kind is started once in the life of the page. Three
    // presses in a row give play 0, then stop 0 and play 1, then stop 0 and play 2.
    if (!m_holdsSound) {
        m_holdsSound = true;
        m_pPlayer->play(HeldSoundKind, file);
        return;
    }
    // The first test's sound stops; one-shots of earlier tests play on.
    m_pPlayer->stop(HeldSoundKind);
    // A new number for each test keeps it from sharing a kind with an earlier one that is still
    // playing.
    m_pPlayer->play(m_nextOneShotKind++, file);
}

void widget_config_alarmsound::playmotionsound()
{
    testPlay(configsoundmotionBox);
}

void widget_config_alarmsound::playvideosound()
{
    testPlay(configsoundvideoBox);
}

void widget_config_alarmsound::playalarmsound()
{
    testPlay(configsoundalarmBox);
}
