#pragma once

#include "RecordEdits.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class ParamDlg;
class QWidget;

// What a page and the child pages it shows hold of the operator's work, taken before a Save:
// what each bound input shows and which fields the operator changed. When the device does not
// take the Save (it refused it, or it is gone), `putBack` shows every input as it was and
// counts every change again, whatever the page did on the failure (read its records again,
// showed what it had last read): the edit stays on screen and the next Save sends it.
class KeptEdits
{
public:
    explicit KeptEdits(ParamDlg *page);

    // Inputs the failed Save changed show again what they showed before it (through their
    // own signals, so the page follows them as it follows the operator); the records not
    // saved since count their changes again. Returns how many inputs were put back. A list
    // the page filled anew takes back its entry by text or by the value it stands for; where
    // it offers neither, it keeps what the page shows (never a blank list) and the input is
    // named in `lost` with the text it showed.
    int putBack(QList<QPair<QPointer<QWidget>, QString>> *lost = nullptr) const;

private:
    struct Shown
    {
        QPointer<QWidget> input;
        int index = -1;
        QString text;
        QVariant data;
        bool checked = false;
        qint64 number = 0;
        QDateTime time;
    };
    struct Page
    {
        QPointer<ParamDlg> page;
        RecordEdits::Unsaved unsaved;
        QList<Shown> inputs;
    };

    static Shown take(QWidget *input);
    static bool same(const Shown &a, const Shown &b);
    // False where a list offers the entry no more.
    static bool show(const Shown &s);

    QList<Page> m_pages;
};
