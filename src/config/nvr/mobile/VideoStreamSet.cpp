/*
 * Hosts three stream pages in one stack and passes queries and saves to the page on display. The
 * hosted pages are registered with the surrounding frame under their own indexes and also added to
 * the stack, and a button works only for a page found in both. The constructor makes the widgets,
 * while initControls lays them out and creates the pages, so it has to run before a button or a
 * query can reach a page.
 */
#include "VideoStreamSet.h"

#include "LanguageTable.h"
#include "MainStreamPage.h"
#include "MobileStreamPage.h"
#include "PageProtocol.h"
#include "RemoteSetWidget.h"
#include "SubStreamPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

VideoStreamSet::VideoStreamSet(RemoteSetWidget *frame)
    : ParamDlg(frame)
    , m_pFrame(frame)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(253));
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    // The panel is not added to the layout built in initControls, so it keeps this fixed geometry
    // and the stack inside it does too.
    panel->setGeometry(0, 50, 900, 600);
    m_pStack = new QStackedWidget(panel);
    m_pStack->setObjectName(QStringLiteral("stackedWidget"));
    m_pStack->setGeometry(0, 50, 700, 600);
    m_pStack->setStyleSheet(QString());
    m_pMain = new QPushButton(QStringLiteral("MainStream"), this);
    m_pSub = new QPushButton(QStringLiteral("SubStream"), this);
    m_pMobile = new QPushButton(QStringLiteral("MobileStream"), this);
    for (QPushButton *button : {m_pMain, m_pSub, m_pMobile})
        button->setFixedSize(90, 25);
    connect(m_pMain, &QPushButton::clicked, this, &VideoStreamSet::ShowMainStreamPage);
    connect(m_pSub, &QPushButton::clicked, this, &VideoStreamSet::ShowSubStreamPage);
    connect(m_pMobile, &QPushButton::clicked, this, &VideoStreamSet::ShowMobileStreamPage);
}

void VideoStreamSet::initControls()
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addSpacing(150);
    buttons->addWidget(m_pMain);
    buttons->addSpacing(10);
    buttons->addWidget(m_pSub);
    buttons->addSpacing(10);
    buttons->addWidget(m_pMobile);
    buttons->addStretch();
    // A widget takes one layout, so this function is meant to run once per instance.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    layout->addSpacing(10);
    layout->addStretch();
    if (!m_pFrame)
        return;
    for (int index : {int(MainIndex), int(SubIndex), int(MobileIndex)}) {
        // A page the frame does not report as pending is skipped, so the stack can hold fewer than
        // three pages and its positions need not match the frame's indexes.
        if (!m_pFrame->pageCreationPending(index))
            continue;
        RemoteConfig::setPageReady(false);
        ParamDlg *page = nullptr;
        if (index == MainIndex)
            page = new MainStreamPage(this);
        else if (index == SubIndex)
            page = new SubStreamPage(this);
        else
            page = new MobileStreamPage(this);
        m_pFrame->insertHostedPage(page, index);
        m_pStack->addWidget(page);
    }
    m_pStack->setCurrentIndex(0);
}

ParamDlg *VideoStreamSet::shownPage() const
{
    return qobject_cast<ParamDlg *>(m_pStack->currentWidget());
}

void VideoStreamSet::showHosted(int frameIndex, int textId)
{
    if (!m_pFrame)
        return;
    ParamDlg *page = m_pFrame->page(frameIndex);
    // indexOf gives -1 for a page that is not in this stack; the view and the title then stay as
    // they are.
    if (!page || m_pStack->indexOf(page) < 0)
        return;
    m_pStack->setCurrentWidget(page);
    m_pFrame->activateHostedPage(frameIndex);
    m_pInfo->setText(getText(textId));
}

void VideoStreamSet::ShowMainStreamPage()
{
    showHosted(MainIndex, 253);
}

void VideoStreamSet::ShowSubStreamPage()
{
    showHosted(SubIndex, 703);
}

void VideoStreamSet::ShowMobileStreamPage()
{
    showHosted(MobileIndex, 315);
}

int VideoStreamSet::queryParam()
{
    if (!m_pFrame)
        return -1;
    ParamDlg *page = shownPage();
    // Returns -1 without a frame and 1 with an empty stack; otherwise the result is the shown
    // page's own. Hidden pages are not read here.
    return page ? page->queryParam() : 1;
}

int VideoStreamSet::setParam()
{
    if (!m_pFrame)
        return -1;
    ParamDlg *page = shownPage();
    return page ? page->setParam() : 1;
}
