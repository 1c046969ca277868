#pragma once

#include <QSize>
#include <QVector>
#include <QWidget>

class DragPushButton;
class PushButton;
class QGridLayout;
class QHBoxLayout;
class QStyle;

// A check-all button and a strip (or a grid of eight per row) of numbered toggle buttons: the
// hours of a schedule row, the channels of a device, the days of a week. A press toggles the
// button under the pointer and a drag toggles every further button it enters once. Pages read
// and write the selection as bit masks (bit j of word k = button 32k + j). In limit mode at most
// four buttons can be checked.
class RecScheduleBox : public QWidget
{
    Q_OBJECT
public:
    enum { MaskWords = 8, MaxButtons = 256, GridColumns = 8 };

    RecScheduleBox(QWidget *parent, int count, bool gridMode);
    ~RecScheduleBox() override;

    void setButtonCount(int n);
    void setFirstNumber(int n);
    void setButtonSize(int w, int h);
    void setCheckAllText(const QString &text);
    void setCheckAllWidth(int w);
    void hideCheckAll();
    void setButtonsStyleSheet(const QString &sheet);
    // The sheet most strips get: a checked button is blue.
    static QString checkedBlueSheet();
    void setCheckedMask32(quint32 bits);
    void setCheckedMask(const quint32 *words);
    // Valid until the next call.
    const quint32 *checkedMask();
    int checkedCount() const;
    void setCheckAllDisabled(bool limit);
    void applyCheckAllDisabled();
    void limitChecked(int mode);

    int buttonCount() const { return m_count; }
    DragPushButton *button(int index) const;
    PushButton *checkAllButton() const { return m_pCheckAll; }
    QWidget *buttonArea() const { return m_pArea; }
    QStyle *buttonStyle() const { return m_pStyle; }
    // The button under a point of the box, or -1.
    int buttonAt(const QPoint &point) const;
    // The hit test on the button area alone (x, y relative to its top-left corner).
    static int hitTest(double x, double y, double areaWidth, double areaHeight, int count,
                       bool gridMode);

private slots:
    void setAllButtonChecked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    DragPushButton *makeButton(int index);
    void toggleUnderLimit(int index);
    void syncCheckAll();
    void setUncheckedEnabled(bool enabled);

    bool m_limit = false;
    QWidget *m_pArea = nullptr;
    QVector<DragPushButton *> m_buttons;
    PushButton *m_pCheckAll = nullptr;
    QHBoxLayout *m_pStrip = nullptr;
    QGridLayout *m_pGrid = nullptr;
    QSize m_buttonSize;
    QString m_styleSheet;
    int m_count = 0;
    int m_firstNumber = 0;
    int m_lastToggled = -1;
    bool m_dragging = false;
    bool m_gridMode = false;
    quint32 m_mask[MaskWords] = {};
    QStyle *m_pStyle = nullptr;
    // The last press or move of the drag was over a button.
    bool m_overStrip = false;
};
