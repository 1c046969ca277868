#include "Window_Main.h"

#include "VexaLog.h"

#include "Dialog_Base.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVLocalDiskInfo.h"
#include "KVLogRecordMakers.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"
#include "KVUser.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "Widget_ConfirmBox.h"
#include "WorkerThreadSet.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QThread>

namespace {
QPointer<Window_Main> g_mainWindow;
}

Window_Main::Window_Main(QWidget *parent)
    : QMainWindow(parent)
{
    if (!g_mainWindow)
        g_mainWindow = this;
    setCentralWidget(new QLabel(this));
    resize(1024, 768);

    m_pWorkers = new WorkerThreadSet(this);
    connect(this, &Window_Main::quitSig, this, &Window_Main::stopWorkersResponse);
    startWorkers();
}

Window_Main::~Window_Main()
{
    qCDebug(lcMainWindow) << "~Window_Main";
}

Window_Main *Window_Main::instance()
{
    return g_mainWindow;
}

void Window_Main::startWorkers()
{
    m_pWorkers->addWorker(KVLogWriter::instance(), "doWork", "wmQuit");
    KVLocalDiskInfo *disk = KVLocalDiskInfo::instance();
    if (disk->thread() == QThread::currentThread()) {
        connect(disk, &KVLocalDiskInfo::showMessageRequest, this, &Window_Main::ShowMessage);
        m_pWorkers->addWorker(disk, "doWork", "wmQuit");
    }
}

void Window_Main::ShowMessage(QString drive)
{
    // The toast does not name the drive (its text speaks of the recording folder as a whole);
    // the log row, which outlives it, does.
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    KVLogRecordMakers::queueSystemLog(user ? user->ID : 0, uint8_t(KVSystemLog::DiskSpaceLow),
                                      false, drive);
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showText(getText(1341));
}

void Window_Main::stopWorkersResponse()
{
    m_pWorkers->quitAll(WorkerQuitTimeoutMs);
}

void Window_Main::closeEvent(QCloseEvent *event)
{
    if (m_bAskBeforeClose && !m_bQuitSent) {
        Dialog_Base dialog(new Widget_ConfirmBox(getText(1304)), getText(1630), this);
        if (dialog.exec() != 0) {
            event->ignore();
            return;
        }
    }
    if (KVDevicesModel *devices = Model_ServiceLocator::getDevicesModel()) {
        for (KVDevice *device : devices->devices())
            device->logout(false);
    }
    if (!m_bQuitSent) {
        m_bQuitSent = true;
        emit quitSig();
    }
    event->accept();
}
