#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;

// The wizard's information panel: icon, title and instructions of the current step.
class Widget_Wizard_Info : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Wizard_Info(QWidget *parent = nullptr);

    QString iconName() const { return m_shownIcon; }
    QString title() const;
    QString info() const;

public slots:
    void setCurrentIndex(int index);

private:
    QLabel *m_pIcon = nullptr;
    QLabel *m_pTitle = nullptr;
    QLabel *m_pInfo = nullptr;
    QStringList m_icons;
    QStringList m_titles;
    QStringList m_infos;
    QString m_shownIcon;
};
