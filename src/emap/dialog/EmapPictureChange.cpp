/*
 * Holds a map's picture change open until the store has decided. The new copy already exists when
 * the object is built, finish() settles it after a store that worked, and drop() removes it
 * otherwise. Both leave m_copy empty, so a later call of either does nothing.
 */
#include "EmapPictureChange.h"

#include "EmapFiles.h"
#include "EmapLog.h"
#include "KVRegistryNotices.h"

#include <cerrno>

namespace {
constexpr int TextCopyFailed = 835;
}

EmapPictureChange::EmapPictureChange(const QString &formerPath, const QString &copyPath,
                                     bool intoFormersName)
    : m_former(formerPath)
    , m_copy(copyPath)
    , m_made(KVFileDoor::identityOf(copyPath))
    , m_intoFormersName(intoFormersName)
{}

QString EmapPictureChange::storedPath() const
{
    return m_intoFormersName ? m_former : m_copy;
}

bool EmapPictureChange::finish()
{
    if (isEmpty())
        return true;
    // The result of removePicture is not looked at: a former picture outside the folder stays, and
    // the change still counts as done.
    if (!m_intoFormersName) {
        EmapFiles::removePicture(m_former);
        m_copy.clear();
        return true;
    }
    // The former picture is replaced in one step: the map names a whole picture throughout.
    int error = 0;
    if (EmapFiles::replacePicture(m_copy, m_made, m_former, &error)) {
        m_copy.clear();
        return true;
    }
    qCWarning(lcEmap) << "map picture" << m_copy << "cannot replace" << m_former << ":"
                      << KVFileDoor::reasonText(error);
    // drop() empties m_copy, so the warning that names it comes first.
    drop();
    KVRegistryNotices::showTextId(TextCopyFailed);
    return false;
}

void EmapPictureChange::drop()
{
    if (isEmpty())
        return;
    int error = 0;
    // ENOENT means the copy is gone already, so it is not logged.
    if (!EmapFiles::removeMadeCopy(m_copy, m_made, &error) && error != ENOENT)
        qCWarning(lcEmap) << "map picture" << m_copy << "made for a change not stored stays:"
                          << KVFileDoor::reasonText(error);
    m_copy.clear();
}
