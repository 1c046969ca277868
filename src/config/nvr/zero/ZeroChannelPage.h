#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QVector>

class ComboBox;
class GroupBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

// The recorder's zero channel (parameter 601, one 96-byte record): on or off, its picture
// (first row, frame rate, bitrate), the split-screen mode, the switch interval and the channel
// of each of 32 windows, with a preview of the layout that pages through the windows. A save
// that switches the zero channel on or off changes the client's channel count of the device.
class ZeroChannelPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 51, ParamId = 601, RecordSize = 96 };

    explicit ZeroChannelPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    void buildWindows();
    void hideWindows();
    void showWindowPage(int page);
    void loadRecord();
    void storeRecord();

    const ByteRecord &record() const { return m_record; }
    int previewPage() const { return m_page; }
    int splitMode() const { return m_mode; }
    GroupBox *onOffBox() const { return m_pOnOff; }
    ComboBox *firstRowCombo() const { return m_pFirstRow; }
    ComboBox *bitrateCombo() const { return m_pBitrate; }
    ComboBox *fpsCombo() const { return m_pFps; }
    ComboBox *splitCombo() const { return m_pSplit; }
    ComboBox *intervalCombo() const { return m_pInterval; }
    QPushButton *previousButton() const { return m_pPrevious; }
    QPushButton *nextButton() const { return m_pNext; }
    // Window 1..32.
    QFrame *window(int number) const { return m_windows.value(number - 1); }
    ComboBox *windowCombo(int number) const { return m_lists.value(number - 1); }
    const QVector<QFrame *> &fillers() const { return m_fillers; }
    QGridLayout *previewGrid() const { return m_pGrid; }

private slots:
    void onChangedSpliteScreen(int mode);
    void onPreviousPage();
    void onNextPage();
    void onChangedChlOrder(int nIndex);
    void onChangedFPS(int nIndex);

private:
    ByteRecord m_record{RecordSize};
    int m_channels = 0;
    int m_mode = -1;
    int m_page = 0;
    GroupBox *m_pOnOff = nullptr;
    ComboBox *m_pFirstRow = nullptr;
    QLabel *m_pRowTwoLabel = nullptr;
    ComboBox *m_pRowTwo = nullptr;
    ComboBox *m_pBitrate = nullptr;
    ComboBox *m_pFps = nullptr;
    ComboBox *m_pSplit = nullptr;
    ComboBox *m_pInterval = nullptr;
    QFrame *m_pPreview = nullptr;
    QGridLayout *m_pGrid = nullptr;
    QPushButton *m_pPrevious = nullptr;
    QPushButton *m_pNext = nullptr;
    QVector<QFrame *> m_windows;
    QVector<ComboBox *> m_lists;
    QVector<QFrame *> m_fillers;
};
