/*
 * A date-time field that opens a calendar popup from its right end and edits its text section by
 * section. A press in the strip loads the field's value into the popup; the popup's confirmation
 * comes back through currentDateTimeChanged. Mouse releases in the text and arrow keys select
 * whole sections, with m_movedOn carrying over from one key to the next.
 */
#include "KvDateTimeEdit.h"

#include "KvDateTimeEditPopup.h"

#include <QKeyEvent>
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
    // Runs first, so that the cursor and current section are settled before the section is
    // selected.
    const bool handled = QDateTimeEdit::eventFilter(watched, event);
    m_movedOn = false;
    // A drag that selected text keeps its selection.
    if (!lineEdit()->hasSelectedText() && currentSection() != NoSection)
        setSelectedSection(currentSection());
    return handled;
}

void KvDateTimeEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad flag is ignored, as arrow keys may carry it; with Shift or Ctrl the base class
    // handles the key.
    const bool arrow = (key == Qt::Key_Left || key == Qt::Key_Right)
                       && !(event->modifiers() & ~Qt::KeypadModifier);
    // Read and cleared at once, so the flag holds for just the next key. If typing the month moved
    // the field on to the day, Right selects the day instead of the hour after it.
    const bool movedOn = m_movedOn;
    m_movedOn = false;
    if (arrow && sectionCount() > 0) {
        int to = currentSectionIndex();
        if (key == Qt::Key_Left)
            --to;
        else if (!movedOn)
            ++to;
        to = qBound(0, to, sectionCount() - 1);
        setCurrentSectionIndex(to);
        setSelectedSection(sectionAt(to));
        event->accept();
        return;
    }
    const int before = currentSectionIndex();
    QDateTimeEdit::keyPressEvent(event);
    const QString text = event->text();
    m_movedOn = !text.isEmpty() && text.at(0).isDigit() && currentSectionIndex() != before
                && lineEdit()->hasSelectedText();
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
    // Invalid until the popup has been hidden once, so the first click opens it. A click 120 ms
    // after it closed does nothing; one after 400 ms opens it again.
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
