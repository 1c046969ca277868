#include "LineEdit.h"

#include "PageProtocol.h"
#include "TypedText.h"

LineEdit::LineEdit(QWidget *parent, int byteLimit)
    : QLineEdit(parent)
{
    // Held first, so that the page counts the edit as it stands once held to the limit.
    TypedText::setByteLimit(this, byteLimit);
    connect(this, &QLineEdit::textEdited, this, &LineEdit::doTextChanged, Qt::DirectConnection);
}

LineEdit::~LineEdit() = default;

int LineEdit::byteLimit() const
{
    return TypedText::byteLimit(this);
}

void LineEdit::setByteLimit(int limit)
{
    TypedText::setByteLimit(this, limit);
}

void LineEdit::doTextChanged()
{
    if (RemoteConfig::pageReady())
        RemoteConfig::postPageModified(this);
}
