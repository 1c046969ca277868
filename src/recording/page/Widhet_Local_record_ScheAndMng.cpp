/*
 * Builds a row of two buttons above a thin divider and puts both pages into one shared layout
 * below it. Each button's click runs a slot that hides one page and shows the other, so the
 * visibility of the two widgets is the only state of the switch. Both pages are created once, in
 * the constructor, and live until the destructor.
 */
#include "Widhet_Local_record_ScheAndMng.h"

#include "Widget_local_record_RunningInfo.h"
#include "Widget_local_record_schedule.h"

#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The parent serves as the main window until setMainWindow names another one.
Widhet_Local_record_ScheAndMng::Widhet_Local_record_ScheAndMng(QWidget *parent)
    : QFrame(parent), m_pMainWindow(parent)
{
    setObjectName(QStringLiteral("Widhet_Local_record_ScheAndMng"));
    resize(400, 300);
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout"));
    page->setSpacing(12);
    page->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    // Only the left and top margins become 5; the right and bottom ones keep the layout's own
    // values.
    QMargins margins = buttons->contentsMargins();
    buttons->setContentsMargins(5, 5, margins.right(), margins.bottom());
    m_recordMngShow = new QPushButton(this);
    m_recordMngShow->setObjectName(QStringLiteral("m_recordMngShow"));
    m_recordScheShow = new QPushButton(this);
    m_recordScheShow->setObjectName(QStringLiteral("m_recordScheShow"));
    for (QPushButton *b : {m_recordMngShow, m_recordScheShow}) {
        b->setMinimumSize(130, 30);
        b->setMaximumSize(170, 30);
        buttons->addWidget(b);
    }
    // The expanding spacer takes the width left over once the buttons reach their 170 maximum,
    // which keeps them at the left.
    buttons->addItem(new QSpacerItem(198, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    page->addLayout(buttons);
    auto *cutoff = new QFrame(this);
    cutoff->setObjectName(QStringLiteral("m_cutoffFrame"));
    cutoff->setFixedHeight(5);
    cutoff->setFrameShape(QFrame::StyledPanel);
    cutoff->setFrameShadow(QFrame::Raised);
    cutoff->setStyleSheet(QStringLiteral(
        "background-color: qlineargradient(spread:pad, x1:1, y1:0.636, x2:1, y2:0.296, "
        "stop:0.480226 rgba(191, 191, 191, 255), stop:1 rgba(255, 255, 255, 255));"));
    page->addWidget(cutoff);
    auto *pages = new QHBoxLayout;
    pages->setObjectName(QStringLiteral("m_widgetlayput"));
    pages->setSpacing(0);
    // Stretch 1 gives the pages the spare height, as the button row and the divider have none.
    page->addLayout(pages, 1);

    m_pRecordMng = new Widget_local_record_RunningInfo(this);
    m_pRecordSche = new Widget_local_record_schedule(this);
    // An explicit hide is needed: a child not hidden this way would appear together with its
    // parent.
    m_pRecordSche->hide();
    m_pRecordMng->show();
    pages->addWidget(m_pRecordMng);
    pages->addWidget(m_pRecordSche);

    connect(m_recordMngShow, &QPushButton::clicked, this,
            &Widhet_Local_record_ScheAndMng::RecoedmanagerShow);
    connect(m_recordScheShow, &QPushButton::clicked, this,
            &Widhet_Local_record_ScheAndMng::ReocrdSCheduleShow);
    // The main window renames the page "localrecordschedule" when it makes it a tab.
    setObjectName(QStringLiteral("LocalRecordScheAndMng"));
    // Replaces the name set above, so style sheet selectors and findChild match only this one.
    cutoff->setObjectName(QStringLiteral("cutoffFram"));
    m_recordMngShow->setText(getText(1291));
    m_recordScheShow->setText(getText(1292));
}

Widhet_Local_record_ScheAndMng::~Widhet_Local_record_ScheAndMng()
{
    // Deleting a child takes it out of this widget's child list, so the base destructor does not
    // delete it again.
    delete m_pRecordMng;
    m_pRecordMng = nullptr;
    delete m_pRecordSche;
    m_pRecordSche = nullptr;
}

void Widhet_Local_record_ScheAndMng::RecoedmanagerShow()
{
    // Both pages are set on each click, so pressing the button of the page already shown changes
    // nothing.
    m_pRecordSche->hide();
    m_pRecordMng->show();
}

void Widhet_Local_record_ScheAndMng::ReocrdSCheduleShow()
{
    m_pRecordSche->show();
    m_pRecordMng->hide();
}
