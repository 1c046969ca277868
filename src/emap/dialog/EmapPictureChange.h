#pragma once

#include "KVFileDoor.h"

#include <QString>

// A map's picture being replaced. The new picture is copied under a free name before the change
// is stored, and nothing of the former picture is removed or replaced until the store has taken
// the change: a change the store refuses leaves the map its picture and drops the copy made for
// it, and only that copy (the very file made, not whatever later took its name).
class EmapPictureChange
{
public:
    EmapPictureChange() = default;
    // The copy just made at `copyPath` for the map whose picture is `formerPath`. With
    // `intoFormersName` the stored map keeps the former's path, and the copy takes that name
    // once the change is stored.
    EmapPictureChange(const QString &formerPath, const QString &copyPath, bool intoFormersName);

    bool isEmpty() const { return m_copy.isEmpty(); }
    // The picture path the changed map is stored with.
    QString storedPath() const;
    // After the change is stored: the copy is put in the former's place, or the former picture
    // removed. False (the copy dropped, text 835 shown) when the copy cannot take the former's
    // place: the map then keeps its former picture, which the stored path still names.
    bool finish();
    // After a store that failed, or was never tried: the copy made for it is removed.
    void drop();

private:
    QString m_former;
    QString m_copy;
    KVFileDoor::FileIdentity m_made;
    bool m_intoFormersName = false;
};
