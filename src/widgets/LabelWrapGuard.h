#pragma once

#include <QObject>

class QLabel;

// Keeps a word-wrapped label as high as its lines need at the width it is given: a layout
// asks a wrapped label for its height at its widest and squeezed the last lines away where the
// label got less width than that.
class LabelWrapGuard : public QObject
{
    Q_OBJECT
public:
    // Installs itself on the label, as the label's child.
    static void install(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LabelWrapGuard(QLabel *label);
};
