/*
 * Turns both kinds of query into one virtual read, posting a modified event only after a
 * successful defaults read, and builds the copy window.
 */
#include "QueriedPage.h"

#include "CopyWidget.h"
#include "PageChannels.h"

#include <QPushButton>

int QueriedPage::queryParam()
{
    return query(false);
}

int QueriedPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0)
        PageChannels::postModified(this);
    return result;
}

void QueriedPage::openCopyWindow(int channels, int current)
{
    delete m_pCopyWindow.data();
    // No widget owns it: closing frees it and clears the QPointer.
    m_pCopyWindow = new CopyWidget(nullptr, channels, CopyWidget::Channels, ~quint64(0));
    m_pCopyWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pCopyWindow->popUnder(m_pCopy, current);
    connect(m_pCopyWindow->okButton, &QPushButton::clicked, this,
            &QueriedPage::clickCopyButtonOk);
}
