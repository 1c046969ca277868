#pragma once

#include "LazyUnmount.h"

#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// A folder bound over a mount point, as an empty mount point shows when its drive goes. Gone
// with the guard, so a check that fails leaves no mount behind for the tests after it. Needs
// root, as every mount does.
class BindMount
{
public:
    BindMount(const QString &folder, const QString &at)
        : m_at(at)
    {
        m_mounted = ::mount(QFile::encodeName(folder).constData(),
                            QFile::encodeName(m_at).constData(), nullptr, MS_BIND, nullptr)
                    == 0;
    }
    ~BindMount() { unmount(); }
    BindMount(const BindMount &) = delete;
    BindMount &operator=(const BindMount &) = delete;

    bool ok() const { return m_mounted; }
    // False when it was mounted and the system refused to take it away.
    bool unmount()
    {
        return unmountLazily(m_at, m_mounted);
    }

private:
    QString m_at;
    bool m_mounted = false;
};
