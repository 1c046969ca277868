/*
 * Creates one tile for each row of a static table and connects it straight to the signal its row
 * names, so a click leaves as a request without any handler here. Mouse entry runs showInfo, which
 * finds the tile by its caption and puts the matching description in the label under the grid.
 * Table row, Tile value and index in m_tiles are the same number, so the enum and the table have
 * to change together.
 */
#include "Widget_ControlPanel.h"

#include "KVConfig.h"
#include "KVToolButton.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "ToolButton.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
struct TileSpec
{
    int captionId;
    const char *icon;
    int descriptionId;
    int row;    // -1: never placed
    int column;
    // A signal is an ordinary member function, so the table can hold its address and connect can
    // take it from there.
    void (Widget_ControlPanel::*signal)();
};

const TileSpec Tiles[Widget_ControlPanel::TileCount] = {
    {910, "mainview", 923, 0, 0, &Widget_ControlPanel::mainviewRequest},
    {911, "playback", 924, 0, 1, &Widget_ControlPanel::playbackRequest},
    {912, "log", 925, 0, 3, &Widget_ControlPanel::logRequest},
    {913, "account", 926, 1, 0, &Widget_ControlPanel::accountRequest},
    // Never placed and always hidden: the import tab offers every device command (add, LAN
    // search, modify, delete, remote configuration) on its device list.
    {914, "device", 927, -1, 0, &Widget_ControlPanel::deviceRequest},
    {915, "system", 928, 1, 2, &Widget_ControlPanel::systemRequest},
    {916, "importgroup", 929, 0, 2, &Widget_ControlPanel::importRequest},
    {917, "filemanagement", 930, 1, 1, &Widget_ControlPanel::fileRequest},
    {918, "emap-manager", 931, 1, 3, &Widget_ControlPanel::eMapRequest},
    {919, "local_playback", 932, 2, 0, &Widget_ControlPanel::localPlayBackRequest},
    {920, "local_record_schedule", 933, 2, 1, &Widget_ControlPanel::localRecordScheduleReq},
    // Description 934 is not used: the alarm configuration tile takes 935.
    {921, "alarm-config", 935, 2, 2, &Widget_ControlPanel::AlarmConfigReq},
};
}

Widget_ControlPanel::Widget_ControlPanel(QWidget *parent)
    : QFrame(parent)
{
    KVConfig *config = KVConfig::instance();
    const bool twoRows = config->isCastrow() || config->isBrenlow() || config->isStellwick();
    for (int i = 0; i < TileCount; ++i)
        m_tiles[i] = new KVToolButton(this);
    // A child outside the layout would otherwise show at the panel's top left corner, over the
    // placed tiles.
    m_tiles[TileDevice]->hide();
    if (twoRows) {
        // Relies on the enum order: Emap to AlarmConfig are the last four tiles. Hidden widgets
        // take no room in a layout, so grid row 2 vanishes and seven tiles remain in two rows.
        for (int i = TileEmap; i <= TileAlarmConfig; ++i)
            m_tiles[i]->hide();
    }
    for (int i = 0; i < TileCount; ++i)
        m_tiles[i]->setText(getText(Tiles[i].captionId));
    // This also fixes each caption's width at 80 px.
    for (int i = 0; i < TileCount; ++i)
        m_tiles[i]->setIconSize(QSize(80, 80));
    for (int i = 0; i < TileCount; ++i)
        m_tiles[i]->setIcon(iconNamed(QString::fromLatin1(Tiles[i].icon)));

    m_pLbInfo = new QLabel(getText(922), this);
    // The fixed height keeps the layout still when descriptions differ in length or the text is
    // empty.
    m_pLbInfo->setFixedHeight(70);
    if (config->isSendra())
        m_pLbInfo->setStyleSheet(QStringLiteral("Color:rgb(255,153,0)"));

    for (int i = 0; i < TileCount; ++i) {
        connect(m_tiles[i], &KVToolButton::mouseEnter, this, &Widget_ControlPanel::showInfo);
        connect(m_tiles[i], &KVToolButton::clicked, this, Tiles[i].signal);
    }

    m_pGrid = new QGridLayout;
    m_pGrid->setVerticalSpacing(30);
    m_pGrid->setHorizontalSpacing(30);
    for (int i = 0; i < TileCount; ++i) {
        if (Tiles[i].row >= 0)
            m_pGrid->addWidget(m_tiles[i], Tiles[i].row, Tiles[i].column);
    }
    m_pGridRow = new QHBoxLayout;
    m_pGridRow->setContentsMargins(30, 30, 30, 30);
    m_pGridRow->addLayout(m_pGrid);
    // This stretch and the one below the grid take the spare room, which holds the tiles at the
    // top left.
    m_pGridRow->addStretch();
    m_pLayout = new QVBoxLayout(this);
    m_pLayout->addLayout(m_pGridRow);
    m_pLayout->addStretch();
    m_pLayout->addWidget(m_pLbInfo);
    m_pLayout->setContentsMargins(35, 0, 35, 35);

    setObjectName(QStringLiteral("widget_controlpanel"));
    m_pLbInfo->setObjectName(QStringLiteral("info"));
    setAutoFillBackground(true);
}

QString Widget_ControlPanel::programBaseName(const QString &applicationFilePath)
{
    // "C:/app/client.exe" gives "client". Without a slash lastIndexOf returns -1, so mid starts at
    // 0 and keeps the whole name. The suffix match is case-sensitive, so "client.EXE" stays as it
    // is.
    QString name = applicationFilePath.mid(applicationFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".exe"), Qt::CaseSensitive);
    return name;
}

void Widget_ControlPanel::showInfo(ToolButton *const btn)
{
    QString text;
    const QString caption = btn ? btn->text() : QString();
    for (int i = 0; i < TileCount; ++i) {
        // The first match wins, so two tiles with the same caption would both show the earlier
        // one's description.
        if (caption != getText(Tiles[i].captionId))
            continue;
        text = getText(Tiles[i].descriptionId);
        // Only this description gets the program's name filled in, in place of its argument
        // marker.
        if (i == TileAccount)
            text = text.arg(programBaseName(QCoreApplication::applicationFilePath()));
        break;
    }
    // An unmatched caption clears the label. Nothing here reacts to the mouse leaving a tile, so a
    // description stays until another tile is entered.
    m_pLbInfo->setText(text);
}
