#pragma once

#include <QWidget>

class QStackedWidget;
class Widget_Wizard_ImportGroup;
class Widget_Wizard_Info;
class Widget_Wizard_Step;

// The wizard's steps page: the step indicator, the information panel and the step's page (the
// import page, then the empty completed page).
class Widget_Wizard_1234 : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Wizard_1234(QWidget *parent = nullptr);

    Widget_Wizard_Step *stepIndicator() const { return m_pStep; }
    Widget_Wizard_Info *infoPanel() const { return m_pInfo; }
    Widget_Wizard_ImportGroup *importPage() const { return m_pImport; }
    int currentStep() const;
    // The width at which each of its steps gives every item its size hint, once polished: the
    // import page lets a narrow main window squeeze it as a tab, and its columns share their
    // room by stretch, so its own minimum and size hint both say less.
    int neededWidth() const;

signals:
    void showInfoRequest(int index);

public slots:
    void showStep(int index);

private:
    Widget_Wizard_Step *m_pStep = nullptr;
    Widget_Wizard_Info *m_pInfo = nullptr;
    QStackedWidget *m_pPages = nullptr;
    Widget_Wizard_ImportGroup *m_pImport = nullptr;
};
