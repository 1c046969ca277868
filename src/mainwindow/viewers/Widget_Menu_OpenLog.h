#pragma once

#include "Widget_DialogBase.h"

class KvFileComboBox;
class LogLinesModel;
class LogLinesView;

// The log-file viewer: the text of a file picked from the log folder, decoded from GBK and
// shown in lower case. The file is read and its rows made ready off the window's thread
// (LogTextRead: long lines broken into rows the window lays out in a moment); the view then
// lays out only the rows on screen, so a large file never holds the window. The text read is
// freed off the window's thread when another file is chosen or the viewer closes.
class Widget_Menu_OpenLog : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenLog(QWidget *parent = nullptr);

    KvFileComboBox *fileCombo() const { return m_pCombo; }
    LogLinesView *textView() const { return m_pText; }
    LogLinesModel *linesModel() const { return m_pLines; }
    // The largest log file shown: the client's own logs stay far below it.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

signals:
    // The chosen file's text is shown, or why it is not.
    void textShown();

private slots:
    void DisplayFile();

private:
    KvFileComboBox *m_pCombo = nullptr;
    LogLinesModel *m_pLines = nullptr;
    LogLinesView *m_pText = nullptr;
};
