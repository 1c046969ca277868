#pragma once

#include <QFrame>

class QLabel;

// The wizard's welcome page: a title naming the program and a line on what follows.
class Widget_Wizard_First : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Wizard_First(QWidget *parent = nullptr);

    // The program's name from its file path: the part after the last "/", without ".exe".
    static QString programName(const QString &applicationFilePath);

    QLabel *titleLabel() const { return m_pLabel; }
    QLabel *textLabel() const { return m_pLabel2; }

private:
    QLabel *m_pLabel = nullptr;
    QLabel *m_pLabel2 = nullptr;
};
