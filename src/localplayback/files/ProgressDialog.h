#pragma once

#include "FileCopyWorker.h"
#include "Widget_DialogBase.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;

// Copies media files to the operator's destination one after the other on a thread of its own,
// showing which file is copied and how many are done. Cancel, closing and the exit stop the copy
// in flight within one block: its target is left as it was and nothing more is copied. A copy
// in a call that does not return (a drive that stopped answering) is not waited for when the
// dialog goes: the end of the client waits for its thread.
// Copies that fail are counted and told once, when the dialog closes.
class ProgressDialog : public Widget_DialogBase
{
    Q_OBJECT
public:
    // `destination` is the target file for a single file, else a folder.
    ProgressDialog(const QStringList &files, const QString &destination,
                   QWidget *parent = nullptr);
    ~ProgressDialog() override;

    // A single file's target the operator agreed to overwrite.
    void setReplaceConfirmed(bool replace) { m_replace = replace; }
    void startCopy();

    QProgressBar *progressBar() const { return m_pProgress; }
    QLabel *messageLabel() const { return m_pMessage; }
    QPushButton *cancelButton() const { return m_pCancel; }
    QStringList failedFiles() const { return m_failed; }
    // Set by Cancel and by the destructor, before either waits; it outlives the dialog.
    std::shared_ptr<const std::atomic_bool> stopRequest() const { return m_stop; }

    // Builds the dialog, frames it as the save-as copy does and runs it until it closes.
    static QStringList copyWithProgress(const QStringList &files, const QString &destination,
                                        bool replaceConfirmed);

signals:
    void addCopyFile(const QString &from, const QString &to, bool replace);

private slots:
    void doCopyFinished(bool copied, bool stopped);
    void doCancelButtonClicked();
    void closeDialog();

private:
    // Past this the destructor leaves a copy that does not stop to the end's wait.
    static constexpr int kStopWaitMs = 3000;

    void copyNextFile();
    QString targetOf(int index) const;

    QThread *m_pThread = nullptr;
    QPointer<FileCopyWorker> m_pWorker;
    std::shared_ptr<std::atomic_bool> m_stop;
    QProgressBar *m_pProgress = nullptr;
    QPushButton *m_pCancel = nullptr;
    QLabel *m_pMessage = nullptr;
    QStringList m_files;
    QString m_destination;
    int m_index = 0;
    bool m_cancel = false;
    bool m_replace = false;
    QStringList m_failed;
};
