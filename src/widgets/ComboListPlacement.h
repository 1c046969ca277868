#pragma once

#include <QObject>

class QComboBox;
class QWidget;

// Opens every drop-down list under its field. The toolkit places a list from its own record of
// where the field's window lies on the screen; a window manager that placed a window itself
// (the remote configuration dialog, centred at 240,23 on a 1366 x 768 screen) can leave that
// record at the screen's corner, and the list then opened that far away from its field. The
// window's widget geometry follows the window manager: the list is moved by the difference.
class ComboListPlacement : public QObject
{
    Q_OBJECT

public:
    // Installs the placement on the application once; later calls do nothing.
    static void install();

    // How far a list placed from the toolkit's record lies from the field's place on the screen
    // (null when the two agree).
    static QPoint offsetOf(const QComboBox *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ComboListPlacement(QObject *parent);
};
