#pragma once

#include "Widget_DialogBase.h"

#include <functional>

class Dialog_Base;
class QPushButton;
class QStackedWidget;
class Widget_Wizard_1234;
class Widget_Wizard_First;

// The add-device wizard: a welcome page, then the steps Import (a full import page) and
// Completed. It stores nothing itself: what the operator does on the import page is done at
// once through the models, and stays whichever way the wizard ends.
class Widget_Wizard : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Wizard(QWidget *parent = nullptr);

    int pageIndex() const { return m_pageIndex; }
    Widget_Wizard_First *welcomePage() const { return m_pFirst; }
    Widget_Wizard_1234 *stepsPage() const { return m_pSteps; }
    QStackedWidget *mainContent() const { return m_pMainContent; }
    QPushButton *previousButton() const { return m_pBtnPrevious; }
    QPushButton *nextButton() const { return m_pBtnNext; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

    // Runs a modal frame and returns its result (exec() when none is given).
    using ModalRunner = std::function<int(Dialog_Base &)>;
    // The wizard in its frame (titled 1345): modal, or in the Stellwick edition a modeless
    // frameless tool window that deletes itself when closed. Returns the frame when modeless.
    static QWidget *open(const ModalRunner &runModal = ModalRunner());

signals:
    void showStepRequest(int index);

private slots:
    void next();
    void previous();
    void cancel();

private:
    void updateButtons();

    int m_pageIndex = 0;
    QStackedWidget *m_pMainContent = nullptr;
    Widget_Wizard_First *m_pFirst = nullptr;
    Widget_Wizard_1234 *m_pSteps = nullptr;
    QPushButton *m_pBtnPrevious = nullptr;
    QPushButton *m_pBtnNext = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
