/*
 * Asks a yes/cancel question in a box of fixed size and tells the answer by signal. The
 * constructor has setupForm() build the widgets, then puts in the message and the button words
 * from the language table. Each button reaches doneRequest() through its slot, while Enter emits
 * it directly; the box stays open until its host acts on the signal.
 */
#include "Widget_ConfirmBox.h"

#include "LanguageTable.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

Widget_ConfirmBox::Widget_ConfirmBox(const QString &message, QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Must come first: it creates the label and the buttons used below.
    setupForm();
    m_pMsg->setText(message);
    // Replaces the names setupForm() gave, so both buttons now share one: a lookup by name cannot
    // tell them apart, yesButton() and cancelButton() can.
    m_pBtnYes->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnYes->setText(getText(1498));
    m_pBtnCancel->setText(getText(1496));
    connect(m_pBtnYes, &QPushButton::clicked, this, &Widget_ConfirmBox::yesRequest);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_ConfirmBox::cancelRequest);
}

void Widget_ConfirmBox::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_ConfirmBox"));
    // Equal minimum and maximum pin the size, so a long message cannot grow the box. Of the 120
    // pixels of height, the margins (8 + 8) and the spacing (4) leave 100 for question and
    // buttons.
    resize(330, 120);
    setMinimumSize(330, 120);
    setMaximumSize(330, 120);
    setWindowTitle(QCoreApplication::translate("Widget_ConfirmBox", "Form"));

    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The box keeps its size whatever it asks: narrow margins above and below leave the
    // question four lines of its font over the buttons.
    m_pLayout->setContentsMargins(20, 8, 20, 8);
    m_pLayout->setSpacing(4);

    m_pMsg = new QLabel(this);
    m_pMsg->setObjectName(QStringLiteral("m_pMsg"));
    QFont font(QStringLiteral("Arial Unicode MS"));
    font.setPointSize(11);
    m_pMsg->setFont(font);
    m_pMsg->setAlignment(Qt::AlignCenter);
    m_pMsg->setWordWrap(true);
    m_pLayout->addWidget(m_pMsg);

    m_pBtnLayout = new QHBoxLayout;
    m_pBtnLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_pBtnLayout->addItem(new QSpacerItem(60, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnYes = new QPushButton(this);
    m_pBtnYes->setObjectName(QStringLiteral("m_pBtnYes"));
    m_pBtnYes->setText(QCoreApplication::translate("Widget_ConfirmBox", "Yes"));
    m_pBtnLayout->addWidget(m_pBtnYes);
    m_pBtnCancel = new QPushButton(this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setText(QCoreApplication::translate("Widget_ConfirmBox", "Cancel"));
    m_pBtnLayout->addWidget(m_pBtnCancel);
    m_pLayout->addLayout(m_pBtnLayout);
    // Item 0, the question, takes the height the button row leaves over.
    m_pLayout->setStretch(0, 1);
}

void Widget_ConfirmBox::yesRequest()
{
    emit doneRequest(ResultConfirmed, nullptr);
}

void Widget_ConfirmBox::cancelRequest()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_ConfirmBox::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys count as Yes. Other keys, Escape among them, give no answer here and go on
    // to the parent.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        emit doneRequest(ResultConfirmed, nullptr);
    // Left unaccepted so that the hosting dialog sees the key as well.
    event->ignore();
}
