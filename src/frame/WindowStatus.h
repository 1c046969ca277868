#pragma once

#include <QList>
#include <QRect>

// The arrangement of the user interface kept from one run to the next: windows, their tabs, the
// live grids with their open cells and the maps on show. Plain values; lists are held by value.

// One open cell of a live grid.
struct StreamStatus
{
    qint64 groupChannelID = 0;
    int videoIndex = 0;
    int isCurSelected = 0;
    int isSoundOn = 0;
};

// The state of one live page.
struct MainViewStatus
{
    int screenIndex = 0;
    int screenBeginIndex = 0;
    int isScreenEnlarge = 0;
    int autoSwitchInterval = 0;
    int autoSwitchIndependent = 0;
    int autoSwitchIsOn = 0;
    QList<StreamStatus> streams;
};

// The map of one E-map page; -1 while the page showed its thumbnails.
struct EmapStatus
{
    int emapIDIndex = -1;
};

// One page of a window.
struct ViewStatus
{
    // 0 control panel, 1 live, 2 remote playback, 3 import, 4 log, 5 accounts, 6 devices,
    // 7 files, 8 E-map, 9 local playback, 10 local record, 11 alarm configuration.
    int viewType = 0;
    bool isCurView = false;
    // Tab index, or for a page in the overflow menu the tab count plus its menu position.
    int order = 0;
    // The page's place in the order the operator gave the window's pages, whatever of them
    // the overflow menu held; -1 when not known (files written before it was kept).
    int place = -1;
    QList<MainViewStatus> mainViews;
    QList<EmapStatus> emaps;
};

// One top-level window.
struct WindowStatus
{
    QRect geometry;
    bool isFullScreen = false;
    // Maximised by the window manager (not full screen): it comes back maximised, its normal
    // geometry kept for when it is restored.
    bool isMaximized = false;
    bool isCurWindow = false;
    bool isMainWindow = false;
    int maxTabIndex = -1;
    QList<ViewStatus> views;
};
