/*
 * Builds the whole page in the constructor and afterwards only passes actions on. The buttons'
 * slots ask currentSearch() for the tab on show at that moment, so no slot remembers which search
 * is active. checkStatus() works the same way: it runs when the tab changes or when either search
 * asks for it, and sets the tree's state afresh from the search on show.
 */
#include "Widget_FileManagement.h"

#include "CaptureSearchWidget.h"
#include "KVGroupsModel.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "VideoSearchWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

Widget_FileManagement::Widget_FileManagement(QWidget *parent)
    : QFrame(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);

    auto *top = new QHBoxLayout;
    m_pGroupTreeWidget = new QFrame(this);
    m_pGroupTreeWidget->setFrameShape(QFrame::StyledPanel);
    m_pGroupTreeWidget->setFrameShadow(QFrame::Raised);
    m_pGroupTreeWidget->setFixedWidth(205);
    m_pGroupLayout = new QVBoxLayout(m_pGroupTreeWidget);
    m_pGroupLayout->setSpacing(3);
    m_pBtnShow = new QPushButton(this);
    m_pBtnShow->setMaximumWidth(10);
    m_pBtnShow->setObjectName(QStringLiteral("showorhide"));
    m_pBtnShow->setIcon(QIcon(iconPath(QStringLiteral("hide"))));
    tabWidget = new QTabWidget(this);
    top->addWidget(m_pGroupTreeWidget);
    top->addWidget(m_pBtnShow);
    // Only the tabs stretch, so they take over the tree's 205 pixels when it is hidden.
    top->addWidget(tabWidget, 1);

    frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto *buttons = new QHBoxLayout(frame);
    m_pDeleteBtn = new QToolButton(frame);
    m_pSaveAsBtn = new QToolButton(frame);
    buttons->addStretch();
    buttons->addWidget(m_pDeleteBtn);
    buttons->addSpacing(20);
    buttons->addWidget(m_pSaveAsBtn);
    buttons->addStretch();
    const QList<QPair<QToolButton *, QString>> icons = {{m_pDeleteBtn, "delete-icon"},
                                                       {m_pSaveAsBtn, "Save-icon"}};
    for (const auto &b : icons) {
        b.first->setIcon(QIcon(iconPath(b.second)));
        b.first->setFixedSize(35, 35);
        b.first->setIconSize(QSize(33, 33));
    }
    grid->addLayout(top, 0, 0);
    grid->addWidget(frame, 1, 0);

    m_pTreeView = new QTreeView(m_pGroupTreeWidget);
    // The view does not own its model; the groups model comes from the service locator and is not
    // this page's to delete.
    m_pTreeView->setModel(Model_ServiceLocator::getGroupsModel());
    // A view does not take ownership of its delegate, so the tree is made its parent to have it
    // deleted along with it.
    m_pTreeView->setItemDelegate(new KvItemDelegate(m_pTreeView));
    m_pTreeView->setAnimated(true);
    m_pTreeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pTreeView->header()->hide();
    // The column is as wide as its widest content and is not stretched to the view, so long names
    // can be scrolled to sideways.
    m_pTreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pTreeView->header()->setStretchLastSection(false);
    m_pTreeView->setFocusPolicy(Qt::NoFocus);
    m_pTreeView->setIconSize(QSize(25, 25));
    m_pGroupLayout->addWidget(m_pTreeView, 1);

    m_pCaptureSearch = new CaptureSearchWidget(this);
    m_pVideoSearch = new VideoSearchWidget(this);
    tabWidget->addTab(m_pCaptureSearch, getText(1008));
    tabWidget->addTab(m_pVideoSearch, getText(1009));

    connect(m_pDeleteBtn, &QToolButton::clicked, this, &Widget_FileManagement::deleteFiles);
    connect(m_pSaveAsBtn, &QToolButton::clicked, this, &Widget_FileManagement::savaAs);
    connect(m_pBtnShow, &QPushButton::clicked, this, &Widget_FileManagement::showOrHideWidget);
    // The cast gives both list entries one type, which the braced list needs: the members are
    // declared with different pointer types.
    for (FileSearchWidget *search : {static_cast<FileSearchWidget *>(m_pCaptureSearch),
                                     m_pVideoSearch}) {
        connect(m_pTreeView, &QTreeView::clicked, search, &FileSearchWidget::doTreeItemClicked);
        // The search on the hidden tab may send this too; it changes nothing by itself, as
        // checkStatus() looks only at the tab on show.
        connect(search, &FileSearchWidget::checkStatusRequest, this,
                &Widget_FileManagement::checkStatus);
    }
    // Connected after the tabs are added, so adding the first one does not call checkStatus() yet.
    connect(tabWidget, &QTabWidget::currentChanged, this, &Widget_FileManagement::checkStatus);
}

// Null when no tab is current or its page is not a file search; the callers check for it.
FileSearchWidget *Widget_FileManagement::currentSearch() const
{
    return qobject_cast<FileSearchWidget *>(tabWidget->currentWidget());
}

void Widget_FileManagement::deleteFiles()
{
    if (FileSearchWidget *search = currentSearch())
        search->deleteSelected();
}

void Widget_FileManagement::savaAs()
{
    if (FileSearchWidget *search = currentSearch())
        search->saveSelectedAs();
}

void Widget_FileManagement::checkStatus()
{
    FileSearchWidget *search = currentSearch();
    // With no search on show the tree stays enabled.
    m_pTreeView->setEnabled(!search
                            || search->searchOption() != FileSearchWidget::UnknownSources);
}

void Widget_FileManagement::showOrHideWidget()
{
    // isHidden() tells whether the tree itself was hidden, so the answer holds even while the
    // whole page is not on screen; isVisible() would be false then.
    const bool shown = !m_pGroupTreeWidget->isHidden();
    m_pGroupTreeWidget->setVisible(!shown);
    // The icon names what the next click does, not the present state.
    m_pBtnShow->setIcon(QIcon(iconPath(shown ? QStringLiteral("show") : QStringLiteral("hide"))));
}
