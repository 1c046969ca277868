#include "Window_Main.h"

#include "Dialog_Base.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVLocalDiskInfo.h"
#include "KVLogWriter.h"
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
    qDebug() << "~Window_Main";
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
    // The drive is not named: the text speaks of the recording folder as a whole.
    Q_UNUSED(drive);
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
