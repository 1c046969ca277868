#pragma once

#include "Widget_DialogBase.h"

#include <QPlainTextEdit>
#include <QStringList>

class KvFileComboBox;

// The log-file viewer: the text of a file picked from the log folder, decoded from GBK and
// shown in lower case. The file is read and its text made ready off the window's thread
// (LogTextRead: long lines broken into lines the window lays out in a moment); the text then
// goes in part by part, one turn of the event loop each, so a large file never holds it.
class Widget_Menu_OpenLog : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenLog(QWidget *parent = nullptr);

    KvFileComboBox *fileCombo() const { return m_pCombo; }
    QPlainTextEdit *textEdit() const { return m_pText; }
    // Whether the chosen file's text is all in (or there is none to put in).
    bool isTextShown() const { return m_nextPart >= m_parts.size(); }
    // The largest log file shown: the client's own logs stay far below it.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

signals:
    // The chosen file's text is all in.
    void textShown();

private slots:
    void DisplayFile();

private:
    void showNextPart(int generation);

    KvFileComboBox *m_pCombo = nullptr;
    QPlainTextEdit *m_pText = nullptr;
    QStringList m_parts;
    qsizetype m_nextPart = 0;
    int m_generation = 0;
};
