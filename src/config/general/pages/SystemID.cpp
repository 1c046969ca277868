/*
 * Reads and writes one number, a signed 32-bit value at byte 4 of the record. queryParam shows it
 * and gives the bytes to the edit tracking; setParam checks the input, puts the number into a copy
 * of the record and sends that. A failed query leaves the page disabled.
 */
#include "SystemID.h"

#include "LanguageTable.h"
#include "LineEdit.h"
#include "PageProtocol.h"
#include "ParamIo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SystemID::SystemID(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(714));
    auto *label = new QLabel(getText(715), this);
    label->setFixedSize(150, 23);
    m_pId = new LineEdit(this, 3);
    m_pId->setFixedSize(120, 23);
    auto *row = new QHBoxLayout;
    row->addSpacing(50);
    row->addWidget(label);
    row->addSpacing(20);
    row->addWidget(m_pId);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(row);
    layout->addStretch();
    // The field takes four bytes from offset 4, with 0 and 999 as its limits.
    bindNumber(m_pId, ParamId, RecordEdits::Header, {4, 4}, 0, 999);
}

int SystemID::queryParam()
{
    const int result = ParamIo::query(m_loginHandle, ParamId, &m_record);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    m_pId->setText(QString::number(m_record.i32(4)));
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int SystemID::setParam()
{
    if (!checkEdits())
        return 1;
    quint32 id = 0;
    ParamIo::number(m_pId->text(), &id);
    // Starting from the record as read keeps its other bytes unchanged.
    ByteRecord working = m_record;
    working.setI32(4, qint32(id));
    return sendHeaderEdits(ParamId, working, &m_record);
}
