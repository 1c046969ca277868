/*
 * Leads through a welcome page and two steps with one page index: 0 is the welcome page, 1 the
 * first step and 2 the second. next() and previous() move the index, switch the page and have
 * updateButtons() show the buttons that fit, which keeps the operator's moves within 0 to 2. The
 * outer stack holds the welcome page and the steps page; the latter changes its step on
 * showStepRequest. open() puts the wizard into a frame and shows it.
 */
#include "Widget_Wizard.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Widget_Wizard_1234.h"
#include "Widget_Wizard_First.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Widget_Wizard::Widget_Wizard(QWidget *parent) : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_Wizard"));
    resize(900, 660);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(900, 660);
    setMaximumSize(900, 860);
    auto *layout = new QVBoxLayout(this);
    m_pMainContent = new QStackedWidget(this);
    layout->addWidget(m_pMainContent);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("m_pBottom"));
    auto *row = new QHBoxLayout(bottom);
    row->addSpacerItem(new QSpacerItem(604, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnPrevious = new QPushButton(getText(1194), bottom);
    m_pBtnNext = new QPushButton(getText(1195), bottom);
    m_pBtnCancel = new QPushButton(getText(1496), bottom);
    for (QPushButton *b : {m_pBtnPrevious, m_pBtnNext, m_pBtnCancel}) {
        b->setFixedHeight(25);
        b->setObjectName(QStringLiteral("pushbutton"));
        row->addWidget(b);
    }
    layout->addWidget(bottom);

    m_pFirst = new Widget_Wizard_First(this);
    m_pSteps = new Widget_Wizard_1234(this);
    m_pMainContent->addWidget(m_pFirst);
    m_pMainContent->addWidget(m_pSteps);
    connect(this, &Widget_Wizard::showStepRequest, m_pSteps, &Widget_Wizard_1234::showStep);
    connect(m_pBtnNext, &QPushButton::clicked, this, &Widget_Wizard::next);
    connect(m_pBtnPrevious, &QPushButton::clicked, this, &Widget_Wizard::previous);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Wizard::cancel);
    updateButtons();
    setWindowTitle(getText(1193));
    // As wide as its steps need in the skin, never narrower than before: the import step
    // shows one more button in some editions, and at 900 pixels its row of add buttons got
    // less than their captions need ("Add Virtual Devic").
    ensurePolished();
    const QMargins margins = layout->contentsMargins();
    // Steps needing 930 with margins of 11 on both sides give 952; steps needing 870 give 892, so
    // 900 stays.
    const int needed = qMax(900, m_pSteps->neededWidth() + margins.left() + margins.right());
    setMinimumWidth(needed);
    setMaximumWidth(needed);
    resize(needed, height());
}

void Widget_Wizard::updateButtons()
{
    switch (m_pageIndex) {
    case 0:
    case 1:
        m_pBtnPrevious->hide();
        m_pBtnNext->show();
        m_pBtnCancel->setText(getText(1496));
        break;
    case 2:
        m_pBtnPrevious->show();
        m_pBtnNext->hide();
        m_pBtnCancel->setText(getText(1196));
        break;
    default:
        break;
    }
}

void Widget_Wizard::next()
{
    ++m_pageIndex;
    // No step is sent here, since the steps page starts on step 0. Going from page 1 to 2 sends
    // step 1.
    if (m_pageIndex == 1)
        m_pMainContent->setCurrentIndex(1);
    else
        emit showStepRequest(m_pageIndex - 1);
    updateButtons();
}

void Widget_Wizard::previous()
{
    --m_pageIndex;
    // Previous is shown on page 2 alone, so this leads back to step 0 and not to the welcome page.
    emit showStepRequest(m_pageIndex - 1);
    updateButtons();
}

void Widget_Wizard::cancel()
{
    // The last page sends the same result under another caption, so the result does not tell a
    // finished wizard from a cancelled one.
    emit doneRequest(ResultType(-1), nullptr);
}

QWidget *Widget_Wizard::open(const ModalRunner &runModal)
{
    auto *wizard = new Widget_Wizard;
    if (KVConfig::instance()->isStellwick()) {
        // Beside the main window: a tool window the window manager still handles like the
        // client's other frames.
        auto *frame = new Dialog_Base(wizard, getText(1345));
        // Set before show(), as changing the flags of a visible window hides it.
        frame->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->setModal(false);
        frame->show();
        frame->raise();
        frame->activateWindow();
        return frame;
    }
    // This frame lives on the stack and is gone on return, hence the null pointer; the modeless
    // one has to outlive the call.
    Dialog_Base frame(wizard, getText(1345));
    frame.raise();
    frame.activateWindow();
    if (runModal)
        runModal(frame);
    else
        frame.exec();
    return nullptr;
}
