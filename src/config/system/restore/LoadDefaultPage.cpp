/*
 * Lets the user pick which groups of settings a restore to defaults covers and sends that choice
 * as a small record. The single box for everything and the group boxes are kept in step by
 * selectAll and selectOther. Nothing is read from the device: queryParam only prepares the page,
 * and setParam builds the record from the boxes when it is called.
 */
#include "LoadDefaultPage.h"

#include "CheckBox.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtEndian>

LoadDefaultPage::LoadDefaultPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(244));
    m_pAll = new CheckBox(this);
    m_pAll->setText(getText(245));
    auto *allRow = new QHBoxLayout;
    allRow->setContentsMargins(0, 0, 0, 0);
    allRow->addSpacing(15);
    allRow->addWidget(m_pAll);
    allRow->addStretch();

    auto *group = new QGroupBox(this);
    group->setFixedHeight(260);
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    for (int k = 0; k < GroupCount; ++k) {
        m_pGroups[k] = new CheckBox(group);
        // Text ids run on from 246 in group order, so box k, its text and its record byte share
        // one index.
        m_pGroups[k]->setText(getText(246 + k));
        column->addWidget(m_pGroups[k]);
        connect(m_pGroups[k], &QCheckBox::clicked, this, &LoadDefaultPage::selectOther);
    }
    auto *groupRow = new QHBoxLayout(group);
    groupRow->addSpacing(90);
    groupRow->addLayout(column);
    groupRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(60);
    layout->addLayout(allRow);
    layout->addSpacing(10);
    layout->addWidget(group);
    layout->addStretch();
    // clicked follows a click and not setChecked, so the two slots do not set each other off.
    connect(m_pAll, &QCheckBox::clicked, this, &LoadDefaultPage::selectAll);
    // The boxes choose what the restore covers: an order, not a record the device holds.
    edits().addOrderInput(m_pAll);
    for (CheckBox *box : m_pGroups)
        edits().addOrderInput(box);
}

void LoadDefaultPage::selectAll()
{
    const bool on = m_pAll->isChecked();
    for (CheckBox *box : m_pGroups) {
        const QSignalBlocker blocker(box);
        box->setChecked(on);
    }
}

void LoadDefaultPage::selectOther()
{
    // The hidden box of an IP camera without ability record counts like the others.
    bool all = true;
    for (CheckBox *box : m_pGroups)
        all = all && box->isChecked();
    const QSignalBlocker blocker(m_pAll);
    m_pAll->setChecked(all);
}

int LoadDefaultPage::queryParam()
{
    RemoteConfig::setPageReady(true);
    if (m_deviceType == 4 && m_pDeviceInfo && m_pDeviceInfo->storagePageValue < 0)
        m_pGroups[1]->hide();
    return 0;
}

// Puts the size in the first four bytes, then one byte per group. With boxes 0 and 2 checked,
// bytes 4 and 6 are 1. The box for everything has no byte of its own.
QByteArray LoadDefaultPage::record() const
{
    QByteArray bytes(RecordSize, '\0');
    qToLittleEndian<quint32>(RecordSize, bytes.data());
    for (int k = 0; k < GroupCount; ++k)
        bytes[4 + k] = char(m_pGroups[k]->isChecked() ? 1 : 0);
    return bytes;
}

int LoadDefaultPage::setParam()
{
    if (!m_pDeviceInfo)
        return 1;
    // The request holds only a pointer into these bytes, so they must live until the set call
    // returns.
    const QByteArray bytes = record();
    ParamSetRequest request;
    request.paramId = ParamId;
    request.header = bytes.constData();
    return RemoteConfig::countedWrite(QKVAdapterSetParam(m_loginHandle, &request));
}
