#pragma once

#include <QLabel>
#include <QPointer>

class QTimer;

// Why a field's input was refused, shown right under that field inside its own window; where a
// label or a control lies there, above or beside it, else the nearest place under or above it
// that hides no label and no control of the window. A tool
// tip is a window of its own, placed in screen coordinates; wherever a window manager put the
// dialog without the client knowing, the tip landed hundreds of pixels away from its field.
// A hint inside the window moves with it. One hint a window: a new one takes its place; editing
// the field, going on to another field, or ten seconds, put it away.
class FieldHint : public QLabel
{
    Q_OBJECT

public:
    static FieldHint *show(QWidget *field, const QString &text);
    // The hint shown in that window now; null when none shows.
    static FieldHint *shownIn(const QWidget *window);

    QWidget *field() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FieldHint(QWidget *window);
    void attach(QWidget *field, const QString &text);
    void place();
    // The labels and controls of the window, other than the field, a hint must leave in sight.
    QList<QRect> obstacles() const;
    static bool isObstacle(const QWidget *w);
    static int coveredArea(const QRect &at, const QList<QRect> &obstacles);
    void dismiss();

    QPointer<QWidget> m_field;
    QTimer *m_pTimer = nullptr;
    QMetaObject::Connection m_edited;
};
