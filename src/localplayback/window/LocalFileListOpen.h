#pragma once

#include "FileReadThread.h"

#include <QByteArray>

// The media engine's open of a window's day list, on a thread of its own before the play starts:
// each file's head is read and its first picture decoded, which takes a loaded machine a tenth
// of a second a file; the play's start then takes the opened list over
// (QKVAdapterStartOpenedLocalFileListPlay), so that the window waits on no read of a file.
class LocalFileListOpen : public FileReadThread
{
    Q_OBJECT

public:
    // `entries`: `count` FileListEntry records, as the store builds them.
    LocalFileListOpen(const QByteArray &entries, int count, QObject *parent = nullptr);
    ~LocalFileListOpen() override;

    void start() override;

    // The opened list, after finished(); the caller owns it from here. Null when no file of
    // the list plays, when cancelled, or once taken.
    void *takeOpened();

private:
    QByteArray m_entries;
    int m_count = 0;
    void *m_opened = nullptr;
};
