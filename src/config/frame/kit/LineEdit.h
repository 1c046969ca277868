#pragma once

#include <QLineEdit>

// Page input kit: each keystroke that changes the text (textEdited; setText stays silent)
// reports an edit while the page is ready. The text is held to a byte limit in UTF-8, the
// encoding of the device's text fields: an edit that exceeds it loses characters before the
// cursor until it fits, and a tip names the limit.
class LineEdit : public QLineEdit
{
    Q_OBJECT
public:
    LineEdit(QWidget *parent = nullptr, int byteLimit = 1000);
    ~LineEdit() override;

    int byteLimit() const { return m_byteLimit; }
    void setByteLimit(int limit) { m_byteLimit = limit; }

private slots:
    void doTextChanged();

private:
    int m_byteLimit = 1000;
};
