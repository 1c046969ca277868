#pragma once

#include "Widget_DialogBase.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

// The pop-up in which the operator picks the channels (mode 0) or weekdays (mode 1) a page
// copies its shown settings to. It only presents the boxes: the page that opened it reads them
// when OK is pressed, does the copying and closes the window.
class CopyWidget : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum Mode { Channels = 0, Weekdays = 1 };
    enum { MaxChannels = 64, MaskWords = 8 };

    CopyWidget(QWidget *parent, int channelCount, int mode, quint64 availableChannels);

    // Columns of the channel grid for a count; counts the layout table does not name get 4
    // below 24 and 8 from 24 on.
    static int columnsFor(int channelCount);
    // Clears resultMask and sets the bit of every checked channel box (or weekday box in
    // weekday mode).
    void collectResult();
    bool isChannelChecked(int channel) const;
    // Places the window's top-left corner at the bottom-left corner of `anchor`, shows it,
    // and makes the box of `current` disabled and not checkable (when current >= 0).
    void popUnder(QWidget *anchor, int current);
    // The same with the window's top-left at the anchor's top-right.
    void popBeside(QWidget *anchor, int current);

    QWidget *centralWidget = nullptr;
    QCheckBox *checkAllBox = nullptr;
    QGroupBox *groupBox = nullptr;
    QCheckBox *channelBoxes[MaxChannels] = {};
    QCheckBox *weekdayBoxes[7] = {};
    quint32 resultMask[MaskWords] = {};
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    int channelCount = 0;
    quint64 availableChannels = 0;

public slots:
    void cancelButtonReject();
    void clickCheckAllButton(bool checked);
    void clickWeekCheckAllButton(bool checked);

private:
    int m_mode = Channels;
};
