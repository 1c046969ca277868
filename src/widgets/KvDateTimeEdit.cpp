#include "KvDateTimeEdit.h"

#include "KvDateTimeEditPopup.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSpinBox>

KvDateTimeEdit::KvDateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
    , m_pPopup(new KvDateTimeEditPopup)
{
    connect(m_pPopup, &KvDateTimeEditPopup::currentDateTimeChanged, this,
            &KvDateTimeEdit::currentDateTimeChanged);
    lineEdit()->installEventFilter(this);
}

bool KvDateTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit() || event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QDateTimeEdit::eventFilter(watched, event);
    const bool handled = QDateTimeEdit::eventFilter(watched, event);
    // A drag that selected text keeps its selection.
    if (!lineEdit()->hasSelectedText() && currentSection() != NoSection)
        setSelectedSection(currentSection());
    return handled;
}

KvDateTimeEdit::~KvDateTimeEdit()
{
    // The popup is a parentless top-level window, so nothing else would free it.
    delete m_pPopup;
}

QSize KvDateTimeEdit::sizeHint() const
{
    return fitted(QDateTimeEdit::sizeHint());
}

QSize KvDateTimeEdit::minimumSizeHint() const
{
    return fitted(QDateTimeEdit::minimumSizeHint());
}

QSize KvDateTimeEdit::fitted(QSize hint) const
{
    // Two-digit months, days and hours: the widest a date of the format gets.
    const QDateTime widest(QDate(maximumDate().year(), 12, 28), QTime(23, 58, 58));
    const QString text = locale().toString(widest, displayFormat());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(0, 0), hint);
    const QRect field =
        style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
    // The line edit keeps two pixels each side and one for the cursor.
    const int need = fontMetrics().horizontalAdvance(text) + 5 + (hint.width() - field.width());
    hint.setWidth(qMax(hint.width(), need));
    return hint;
}

void KvDateTimeEdit::currentDateTimeChanged(const QDateTime &datetime)
{
    setDateTime(datetime);
    emit dateChangeEvent(datetime);
}

void KvDateTimeEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->position().x() <= width() - PopupStrip) {
        QDateTimeEdit::mousePressEvent(event);
        return;
    }
    const QDateTime hidden = m_pPopup->hideTime();
    if (hidden.isValid()) {
        const qint64 since = hidden.msecsTo(QDateTime::currentDateTime());
        if (since < 0 || since <= ReopenGuardMs)
            return;
    }
    m_pPopup->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(323, 238)));
    m_pPopup->setDateTime(dateTime());
    m_pPopup->show();
}
