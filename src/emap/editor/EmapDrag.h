#pragma once

#include <QtGlobal>

class QMimeData;
class QObject;

// The drag of a channel from the E-map channel tree onto the map editor: one signed 64-bit
// channel ID, written by a data stream with its default version and byte order.
namespace EmapDrag {
extern const char *const Format; // "DragChannel_emap"
// source: the tree the drag starts from; the editor accepts only drags from its page's tree.
QMimeData *make(qint64 channelId, QObject *source);
// The tree a drag of this process was made by; null for any other data.
QObject *sourceOf(const QMimeData *data);
// 0 when the data holds no channel ID.
qint64 channelId(const QMimeData *data);
} // namespace EmapDrag
