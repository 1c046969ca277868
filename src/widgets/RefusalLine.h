#pragma once

#include <QLabel>

// A dialog's own line for what it refused, the dialog's form of the remote configuration's
// status line: the reason is said in the line and beside the refused field (FieldHint), the
// field takes the focus with its text selected, so the next typing replaces it. A toast in the
// corner of the screen named no field and passed before it was read.
class RefusalLine : public QLabel
{
    Q_OBJECT

public:
    explicit RefusalLine(QWidget *parent = nullptr);

    void refuse(QWidget *field, const QString &text);
    void clearRefusal();
};
