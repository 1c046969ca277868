/*
 * Builds a narrow volume popup and turns slider drags and mute clicks into two signals for its
 * owner. The constructor creates, names and wires the widgets; from then on the slots keep the
 * volume and the sound state in members and announce what changed. Muting locks the slider but
 * leaves the stored volume alone.
 */
#include "widget_void.h"

#include "Model_ServiceLocator.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

widget_void::widget_void(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("widget_void"));
    resize(25, 165);
    setMinimumSize(25, 0);
    setMaximumSize(25, 200);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_pGrid = new QGridLayout(this);
    m_pGrid->setObjectName(QStringLiteral("gridLayout"));
    const QMargins m = m_pGrid->contentsMargins();
    m_pGrid->setContentsMargins(0, m.top(), 0, m.bottom());
    m_pLayout = new QVBoxLayout;
    m_pLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pLayout->setSpacing(6);
    m_pSlider = new QSlider(this);
    m_pSlider->setObjectName(QStringLiteral("voiceSlider"));
    m_pSlider->setFixedWidth(20);
    m_pSlider->setOrientation(Qt::Vertical);
    m_pSlider->setSingleStep(1);
    m_pSlider->setPageStep(10);
    m_pSlider->setValue(50);
    m_pSlider->setTickPosition(QSlider::NoTicks);
    m_pBtn = new QPushButton(this);
    m_pBtn->setObjectName(QStringLiteral("audioBtn"));
    m_pBtn->setMaximumSize(20, 20);
    m_pLayout->addWidget(m_pSlider);
    m_pLayout->addWidget(m_pBtn);
    m_pGrid->addLayout(m_pLayout, 0, 0);
    // Connects the slider's handler by name, so the child must already exist as voiceSlider here.
    // The button's slot does not follow the on_ pattern and is connected by hand below.
    QMetaObject::connectSlotsByName(this);

    m_soundOn = true;
    m_volume = 50;
    m_pSlider->setEnabled(true);
    m_pBtn->setIcon(iconNamed(QStringLiteral("playback-sound_on")));
    connect(m_pBtn, &QPushButton::clicked, this, &widget_void::audioBtnRespond);
    // A popup is a window of its own even with a parent, and a click outside closes it.
    setWindowFlags(Qt::Popup);
}

void widget_void::on_voiceSlider_sliderMoved(int position)
{
    // The slider runs 0-99; scale so that its top gives the full 100.
    const int maximum = m_pSlider->maximum();
    // Integer division rounds down: with a maximum of 99, position 50 gives 5000 / 99 = 50 and 99
    // gives 100. The test keeps a maximum of 0 from dividing by zero.
    m_volume = maximum > 0 ? position * 100 / maximum : 0;
    emit currentValueChanged(m_volume);
}

void widget_void::audioBtnRespond()
{
    m_soundOn = !m_soundOn;
    m_pSlider->setEnabled(m_soundOn);
    emit audioSetSignal(m_soundOn ? 1 : 0);
    m_pBtn->setIcon(iconNamed(m_soundOn ? QStringLiteral("playback-sound_on")
                                        : QStringLiteral("playback-sound_off")));
}
