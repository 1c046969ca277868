#include "LineEdit.h"

#include "FieldHint.h"
#include "LanguageTable.h"
#include "PageProtocol.h"

LineEdit::LineEdit(QWidget *parent, int byteLimit)
    : QLineEdit(parent)
    , m_byteLimit(byteLimit)
{
    connect(this, &QLineEdit::textEdited, this, &LineEdit::doTextChanged, Qt::DirectConnection);
}

LineEdit::~LineEdit() = default;

void LineEdit::doTextChanged()
{
    if (text().toUtf8().size() > m_byteLimit) {
        FieldHint::show(this, getText(221) + QLatin1Char(' ') + QString::number(m_byteLimit)
                                  + QLatin1Char(' ') + getText(222));
        // One character before the cursor at a time, without re-entering through
        // textEdited, until the text fits (an over-long paste loses its tail).
        const QSignalBlocker blocker(this);
        while (text().toUtf8().size() > m_byteLimit && cursorPosition() > 0) {
            cursorBackward(false);
            del();
        }
        while (text().toUtf8().size() > m_byteLimit && !text().isEmpty())
            setText(text().chopped(1));
    }
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
}
