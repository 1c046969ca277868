#pragma once

// The device and group models and a shown main window over them, as a start builds them; torn
// down in the order the client closes them.

#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "QKVAdapter.h"
#include "Window_Main.h"

#include <QTest>

class BenchMainWindow
{
public:
    BenchMainWindow()
        : devices(new KVDevicesModel), groups(new KVGroupsModel), window(new Window_Main)
    {
        window->setAskBeforeClose(false);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window);
    }
    ~BenchMainWindow()
    {
        window->close();
        delete window;
        QKVAdapterRelease();
        delete groups;
        delete devices;
    }
    BenchMainWindow(const BenchMainWindow &) = delete;
    BenchMainWindow &operator=(const BenchMainWindow &) = delete;

    KVDevicesModel *devices;
    KVGroupsModel *groups;
    Window_Main *window;
    bool exposed = false;
};
