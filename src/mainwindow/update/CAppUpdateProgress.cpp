/*
 * Builds the content of the download dialog in code and passes values both ways. The owner pushes
 * percentages in through setProgress(), and a click on the cancel button goes out as doneRequest.
 * Nothing here ends a transfer.
 */
#include "CAppUpdateProgress.h"

#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

CAppUpdateProgress::CAppUpdateProgress(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("CAppUpdateProgress"));
    resize(400, 102);
    setMinimumSize(400, 100);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_pLabel = new QLabel(getText(1666), this);
    m_pLabel->setObjectName(QStringLiteral("label"));
    m_pBar = new QProgressBar(this);
    m_pBar->setObjectName(QStringLiteral("progressBar"));
    // Matches the percentages setProgress() hands over, so they need no scaling.
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    // The expanding spacer takes the row's spare width and keeps the button at the far end when
    // the dialog is widened.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pCancel = new QPushButton(getText(1496), this);
    m_pCancel->setObjectName(QStringLiteral("pushButton"));
    m_pCancel->setMinimumWidth(80);
    buttons->addWidget(m_pCancel);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pBar);
    layout->addLayout(buttons);
    connect(m_pCancel, &QPushButton::clicked, this, &CAppUpdateProgress::OnClickCancel);
}

void CAppUpdateProgress::setProgress(int percent)
{
    // The bar ignores values outside its range.
    m_pBar->setValue(percent);
}

void CAppUpdateProgress::OnClickCancel()
{
    // Only reports the click, with a result of -1 and no second argument; acting on it is left to
    // whatever is connected to doneRequest.
    emit doneRequest(ResultType(-1), nullptr);
}
