#pragma once

#include <QDateTimeEdit>

class KvDateTimeEditPopup;

// Date-time field whose right-hand end opens a calendar and half-hour popup.
class KvDateTimeEdit : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit KvDateTimeEdit(QWidget *parent = nullptr);
    ~KvDateTimeEdit() override;

    KvDateTimeEditPopup *popup() const { return m_pPopup; }
    // Wide enough for the widest date of the display format beside the buttons and the
    // style's padding: the base class measures the bounds only, without the style sheet's
    // padding, and the seconds of a late hour were cut off.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Width of the strip at the right end that opens the popup.
    static constexpr int PopupStrip = 18;
    // A click this soon after the popup closed is the click that closed it.
    static constexpr qint64 ReopenGuardMs = 300;

signals:
    void dateChangeEvent(const QDateTime &endTime);

public slots:
    void currentDateTimeChanged(const QDateTime &datetime);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // A click into the text selects the section under it, so that digits typed next replace
    // it: with a bare cursor in a full section every digit made the text invalid and was
    // dropped, and only the arrow keys changed the field.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Left and Right go from the section the field shows to its neighbour and select it whole,
    // so that digits typed next replace it. Moved by a character, the cursor stood at a full
    // section's edge, where digits were refused or went into the section beyond.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSize fitted(QSize hint) const;

    KvDateTimeEditPopup *m_pPopup = nullptr;
    // The last digit filled its section and the field moved on to the next by itself: a Right
    // now means that next section, not the one after it.
    bool m_movedOn = false;
};
