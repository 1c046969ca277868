#include "KVEmapShowWidget.h"

#include "KVEmap.h"
#include "KVPicLable.h"

#include <QLabel>
#include <QVBoxLayout>

KVEmapShowWidget::KVEmapShowWidget(KVEmap *emap, QWidget *parent, bool loadPicture)
    : QFrame(parent)
    , m_emap(emap)
{
    setObjectName(QStringLiteral("KVEmapShowWidget"));
    // Set before the children exist, so it costs one style rather than a repolish of each;
    // a grid of a hundred thumbnails changes a border only when the selection does.
    setStyleSheet(borderStyle(false));
    m_picLable = new KVPicLable(emap, this);
    if (loadPicture)
        m_picLable->setPicture(200, 200);
    m_nameLabel = new QLabel(emap ? emap->Name : QString(), this);
    m_nameLabel->setFixedHeight(16);
    m_nameLabel->setStyleSheet(QStringLiteral("border: none;"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_layout->addWidget(m_picLable);
    m_layout->addWidget(m_nameLabel, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    setFixedSize(200, 236);
}

KVEmapShowWidget::~KVEmapShowWidget()
{
    delete m_picLable;
    delete m_nameLabel;
}

QString KVEmapShowWidget::borderStyle(bool selected)
{
    if (selected)
        return QStringLiteral("QFrame#KVEmapShowWidget{border:3px solid rgb(255,85,0);}");
    return QStringLiteral("QFrame#KVEmapShowWidget{border:3px solid rgb(160,160,181);}");
}

void KVEmapShowWidget::setSelectedBorder(bool selected)
{
    if (selected == m_selectedBorder)
        return;
    m_selectedBorder = selected;
    setStyleSheet(borderStyle(selected));
}

void KVEmapShowWidget::refreshName()
{
    if (m_emap)
        m_nameLabel->setText(m_emap->Name);
}
