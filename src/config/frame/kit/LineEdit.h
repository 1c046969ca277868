#pragma once

#include <QLineEdit>

// Page input kit: each keystroke that changes the text (textEdited; setText stays silent)
// reports an edit while the page is ready. The text is held to a byte limit in UTF-8, the
// encoding of the device's text fields, by TypedText: an edit that exceeds it keeps what fits
// of what it put in, in whole characters, and a tip names the limit.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    LineEdit(QWidget *parent = nullptr, int byteLimit = 1000);
    ~LineEdit() override;

    int byteLimit() const;
    void setByteLimit(int limit);

private slots:
    void doTextChanged();
};
