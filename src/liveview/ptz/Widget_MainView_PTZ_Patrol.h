#pragma once

#include "Widget_DialogBase.h"

#include <QString>

class KvComboBox;
class QPushButton;
class QSpinBox;

// The editor of one patrol point: a preset, a switching interval (1-30 s) and a patrol speed
// (1-40). Yes keeps the three values as the controls show them, for the panel to read.
class Widget_MainView_PTZ_Patrol : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_MainView_PTZ_Patrol(QWidget *parent = nullptr);

    void setValues(int presetIndex, int interval, const QString &speed);
    QString presetValue() const { return m_preset; }
    QString intervalValue() const { return m_interval; }
    QString speedValue() const { return m_speed; }

    KvComboBox *presetBox() const { return m_presetBox; }
    QSpinBox *intervalSpin() const { return m_intervalSpin; }
    QSpinBox *speedSpin() const { return m_speedSpin; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void additems();
    void cancel();
    void getspinvalue(const QString &spinvalue);
    void getspinvalue_2(const QString &spinvalue_2);

private:
    KvComboBox *m_presetBox = nullptr;
    QSpinBox *m_intervalSpin = nullptr;
    QSpinBox *m_speedSpin = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_preset;
    QString m_interval;
    QString m_speed;
};
