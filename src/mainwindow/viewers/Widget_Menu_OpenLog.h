#pragma once

#include "Widget_DialogBase.h"

#include <QByteArray>

class KvFileComboBox;
class QTextEdit;

// The log-file viewer: the text of a file picked from the log folder, decoded from GBK and
// shown in lower case.
class Widget_Menu_OpenLog : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenLog(QWidget *parent = nullptr);

    KvFileComboBox *fileCombo() const { return m_pCombo; }
    QTextEdit *textEdit() const { return m_pText; }
    // GBK bytes as text (invalid sequences become U+FFFD).
    static QString decodeGbk(const QByteArray &bytes);
    // The largest log file shown: the client's own logs stay far below it.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

private slots:
    void DisplayFile();

private:
    KvFileComboBox *m_pCombo = nullptr;
    QTextEdit *m_pText = nullptr;
};
