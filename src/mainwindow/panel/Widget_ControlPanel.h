#pragma once

#include <QFrame>

class KVToolButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class ToolButton;

// The home page of the main window: one large tile per function and, below, the description
// of the tile under the mouse. A tile only emits its request; the main window acts on it.
class Widget_ControlPanel : public QFrame
{
    Q_OBJECT

public:
    // The tiles in their fixed order.
    enum Tile {
        TileMainView, TilePlayback, TileLog, TileAccount, TileDevice, TileSystem, TileImport,
        TileFile, TileEmap, TileLocalPlayback, TileLocalRecord, TileAlarmConfig, TileCount
    };

    explicit Widget_ControlPanel(QWidget *parent = nullptr);

    KVToolButton *tile(int tile) const { return m_tiles[tile]; }
    QLabel *infoLabel() const { return m_pLbInfo; }
    // The program's file base name, as the account tile's description names it.
    static QString programBaseName(const QString &applicationFilePath);

signals:
    void mainviewRequest();
    void playbackRequest();
    void logRequest();
    void accountRequest();
    void deviceRequest();
    void systemRequest();
    void importRequest();
    void fileRequest();
    void eMapRequest();
    void localPlayBackRequest();
    void localRecordScheduleReq();
    void AlarmConfigReq();

private slots:
    void showInfo(ToolButton *const btn);

private:
    QVBoxLayout *m_pLayout = nullptr;
    QGridLayout *m_pGrid = nullptr;
    QHBoxLayout *m_pGridRow = nullptr;
    QLabel *m_pLbInfo = nullptr;
    KVToolButton *m_tiles[TileCount] = {};
};
