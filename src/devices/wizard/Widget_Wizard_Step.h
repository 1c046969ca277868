#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;

// The wizard's step indicator: two step images with an arrow between them and the step names.
// Step images show their done picture up to the current step, the pending one after it.
class Widget_Wizard_Step : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Wizard_Step(QWidget *parent = nullptr);

    // The image names shown, in order: step 1, arrow, step 2.
    QStringList shownImages() const;

public slots:
    void setCurrentIndex(int index);
    void setNum(int index);
    void setArrow(int index);

private:
    void show(QLabel *label, const QString &image);

    QLabel *m_pLabel2 = nullptr;
    QLabel *m_pImport = nullptr;
    QLabel *m_pArrow2 = nullptr;
    QLabel *m_pLabel4 = nullptr;
    QLabel *m_pCompleted = nullptr;
};
