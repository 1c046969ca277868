#include "Widget_SearchBox.h"

#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

Widget_SearchBox::Widget_SearchBox(QWidget *parent)
    : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_SearchBox"));
    resize(205, 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setMaximumHeight(32);
    QFont f = font();
    f.setPointSize(13);
    setFont(f);

    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("searchEdt"));
    QSizePolicy editPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    editPolicy.setHorizontalStretch(1);
    m_pEdit->setSizePolicy(editPolicy);
    m_pEdit->setMinimumHeight(25);
    m_pEdit->setAutoFillBackground(false);
    m_pBtn = new QPushButton(this);
    m_pBtn->setObjectName(QStringLiteral("searchBtn"));
    m_pBtn->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pBtn->setBaseSize(20, 0);
    m_pBtn->setAutoFillBackground(false);
    m_pLayout->addWidget(m_pEdit, 1);
    m_pLayout->addWidget(m_pBtn);
    // Under the application style sheet children no longer inherit the frame's font, so the
    // field and the button get the size themselves.
    m_pEdit->setFont(f);
    m_pBtn->setFont(f);

    m_pBtn->setIcon(iconNamed(QStringLiteral("serch")));
    m_pBtn->setIconSize(QSize(14, 14));
    connect(m_pBtn, &QPushButton::clicked, this, &Widget_SearchBox::searchBtnClicked);
    // The prompt is real text, not a placeholder: searching it unchanged is allowed.
    m_pEdit->setText(getText(1174));
}

void Widget_SearchBox::searchBtnClicked()
{
    const QString text = m_pEdit->text();
    if (!text.isEmpty())
        emit searchRequest(text);
}
