/*
 * Builds a small fixed-size form for editing one patrol point: a preset, an interval and a speed.
 * The host seeds the inputs through setValues; pressing the yes button copies their displayed text
 * into the string members and then signals acceptance, while cancelling signals without that copy.
 */
#include "Widget_MainView_PTZ_Patrol.h"

#include "KvComboBox.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

Widget_MainView_PTZ_Patrol::Widget_MainView_PTZ_Patrol(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_MainView_PTZ_Patrol"));
    setFixedSize(292, 188);
    auto label = [this](const char *name, int textId, int y) {
        auto *l = new QLabel(getText(textId), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(12, y, 132, 16);
    };
    label("label", 1061, 32);
    m_presetBox = new KvComboBox(this);
    m_presetBox->setObjectName(QStringLiteral("patrolcomboBox"));
    m_presetBox->setGeometry(150, 32, 111, 22);
    m_presetBox->setItemDelegate(new KvItemDelegate(m_presetBox));
    const QString prefix = getText(1063);
    // Row and preset number differ by one: row 0 carries number 1 and row 254 carries 255.
    for (int i = 1; i <= 255; ++i)
        m_presetBox->addItem(prefix + QString::number(i));
    label("label_2", 1060, 60);
    m_intervalSpin = new QSpinBox(this);
    m_intervalSpin->setObjectName(QStringLiteral("patrolintervalspin"));
    m_intervalSpin->setGeometry(150, 60, 111, 22);
    m_intervalSpin->setRange(1, 30);
    label("label_3", 1062, 88);
    m_speedSpin = new QSpinBox(this);
    m_speedSpin->setObjectName(QStringLiteral("patrolspeedspin"));
    m_speedSpin->setGeometry(150, 88, 111, 22);
    m_speedSpin->setRange(1, 40);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("patrolframe"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    // The button strip ends at the form's lower edge (188): placed at 140 its last two pixels
    // lay outside the form.
    frame->setGeometry(0, 138, 292, 50);
    // Positions are relative to the strip, which starts at y 138, so y 15 here lands at 153 on the
    // form.
    m_yes = new QPushButton(getText(1498), frame);
    m_yes->setObjectName(QStringLiteral("m_btnYes"));
    m_yes->setGeometry(111, 15, 80, 24);
    m_cancel = new QPushButton(getText(1496), frame);
    m_cancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_cancel->setGeometry(201, 15, 80, 24);
    connect(m_yes, &QPushButton::clicked, this, &Widget_MainView_PTZ_Patrol::additems);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_MainView_PTZ_Patrol::cancel);
}

// Expects the zero-based row, so 4 selects preset 5. The spin boxes clamp to their ranges: a speed
// of "45" becomes 40, and empty or non-numeric text converts to 0 and becomes 1.
void Widget_MainView_PTZ_Patrol::setValues(int presetIndex, int interval, const QString &speed)
{
    m_presetBox->setCurrentIndex(presetIndex);
    m_intervalSpin->setValue(interval);
    m_speedSpin->setValue(speed.toInt());
}

void Widget_MainView_PTZ_Patrol::additems()
{
    // The members are filled before the signal, so a directly connected slot already finds the new
    // values.
    m_preset = m_presetBox->currentText();
    m_interval = m_intervalSpin->text();
    m_speed = m_speedSpin->text();
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_MainView_PTZ_Patrol::cancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}

// Ignores its argument and rereads the spin box, so the member matches what is displayed.
void Widget_MainView_PTZ_Patrol::getspinvalue(const QString &)
{
    m_interval = m_intervalSpin->text();
}

void Widget_MainView_PTZ_Patrol::getspinvalue_2(const QString &)
{
    m_speed = m_speedSpin->text();
}
