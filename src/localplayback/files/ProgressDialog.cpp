#include "ProgressDialog.h"

#include "Dialog_Base.h"
#include "FileCopyWorker.h"
#include "LanguageTable.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "WorkerThreadSet.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(const QStringList &files, const QString &destination,
                               QWidget *parent)
    : Widget_DialogBase(parent)
    , m_files(files)
    , m_destination(destination)
{
    setFixedSize(400, 90);
    m_pMessage = new QLabel(this);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("fileCopyProgressBar"));
    m_pProgress->setFixedHeight(16);
    m_pProgress->setRange(0, int(files.size()));
    m_pCancel = new QPushButton(getText(1496), this);
    m_pCancel->setFixedSize(80, 25);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(m_pMessage);
    layout->addWidget(m_pProgress);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_pCancel);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(5);

    m_pThread = new QThread(this);
    m_pWorker = new FileCopyWorker;
    m_stop = m_pWorker->stopFlag();
    connect(m_pWorker, &FileCopyWorker::copyFinished, this, &ProgressDialog::doCopyFinished);
    connect(this, &ProgressDialog::addCopyFile, m_pWorker, &FileCopyWorker::doCopy,
            Qt::QueuedConnection);
    connect(m_pThread, &QThread::finished, this, &ProgressDialog::closeDialog,
            Qt::QueuedConnection);
    connect(m_pThread, &QThread::finished, m_pWorker, &QObject::deleteLater);
    m_pWorker->moveToThread(m_pThread);
    connect(m_pCancel, &QPushButton::clicked, this, &ProgressDialog::doCancelButtonClicked);
}

ProgressDialog::~ProgressDialog()
{
    // Asked before the wait, so the window's thread waits one block of the copy in flight, not
    // the rest of a file of any size.
    *m_stop = true;
    // The thread may still be finishing (isRunning() is already false while it deletes the
    // worker): wait for it whole, so the worker is deleted once, by it or, never started, here.
    m_pThread->quit();
    if (m_pThread->wait(kStopWaitMs)) {
        delete m_pWorker.data();
        return;
    }
    // A read or a write on a drive that stopped answering: the window's thread does not wait
    // for it. The end's wait takes the thread over; the worker goes with it when it ends and
    // uses nothing of this dialog.
    WorkerThreadSet::waitAtTheEnd(m_pThread);
}

QString ProgressDialog::targetOf(int index) const
{
    if (m_files.size() == 1)
        return m_destination;
    return QDir(m_destination).filePath(QFileInfo(m_files.at(index)).fileName());
}

void ProgressDialog::startCopy()
{
    m_pThread->start(QThread::InheritPriority);
    m_pProgress->setValue(0);
    if (m_files.isEmpty()) {
        m_pThread->quit();
        return;
    }
    if (m_files.size() == 1) {
        m_pMessage->setText(getText(428) + QFileInfo(m_destination).fileName());
        emit addCopyFile(m_files.first(), m_destination, m_replace);
        return;
    }
    copyNextFile();
}

void ProgressDialog::copyNextFile()
{
    const QString source = m_files.at(m_index);
    m_pMessage->setText(getText(429)
                            .replace(QLatin1String("%1"), QString::number(m_index + 1))
                            .replace(QLatin1String("%2"), QString::number(m_files.size()))
                        + QFileInfo(source).fileName());
    emit addCopyFile(source, targetOf(m_index), false);
}

void ProgressDialog::doCopyFinished(bool copied, bool stopped)
{
    if (!copied && !stopped)
        m_failed << m_files.at(m_index);
    ++m_index;
    if (!m_cancel && m_index < m_files.size()) {
        m_pProgress->setValue(m_index);
        copyNextFile();
        return;
    }
    m_pThread->quit();
}

void ProgressDialog::doCancelButtonClicked()
{
    m_cancel = true;
    m_pMessage->setText(getText(430));
    m_pCancel->setEnabled(false);
    *m_stop = true;
}

void ProgressDialog::closeDialog()
{
    if (!m_failed.isEmpty()) {
        if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper()) {
            toasts->showText(getText(3950)
                                 .replace(QLatin1String("%1"), QString::number(m_failed.size()))
                                 .replace(QLatin1String("%2"),
                                          QFileInfo(m_failed.first()).fileName()));
        }
    }
    emit doneRequest(ResultCancelled, nullptr);
}

QStringList ProgressDialog::copyWithProgress(const QStringList &files,
                                             const QString &destination, bool replaceConfirmed)
{
    auto *content = new ProgressDialog(files, destination);
    content->setObjectName(QStringLiteral("fileCopyDialog"));
    content->setReplaceConfirmed(replaceConfirmed);
    content->startCopy();
    Dialog_Base frame(content, getText(111));
    frame.setCloseButtonVisible(false);
    frame.setRefuseClose(true);
    frame.exec();
    return content->failedFiles();
}
