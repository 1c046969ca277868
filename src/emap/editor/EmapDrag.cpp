/*
 * Packs a channel ID into mime data for a drag and reads it back on the drop. The origin travels
 * as a member of the mime object, not in its bytes, so it is found by the object's type.
 */
#include "EmapDrag.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPointer>

namespace {
// Data made here, so that only this process's own trees are recognised as the drag's origin.
class EmapChannelMime : public QMimeData
{
public:
    // Turns null if the tree is destroyed during the drag.
    QPointer<QObject> source;
};
} // namespace

const char *const EmapDrag::Format = "DragChannel_emap";

QMimeData *EmapDrag::make(qint64 channelId, QObject *source)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << channelId;
    auto *data = new EmapChannelMime;
    data->source = source;
    data->setData(QLatin1String(Format), bytes);
    return data;
}

QObject *EmapDrag::sourceOf(const QMimeData *data)
{
    auto *own = dynamic_cast<const EmapChannelMime *>(data);
    return own ? own->source.data() : nullptr;
}

qint64 EmapDrag::channelId(const QMimeData *data)
{
    if (!data)
        return 0;
    const QByteArray bytes = data->data(QLatin1String(Format));
    // Exactly 8 bytes are accepted; a shorter or longer payload gives 0.
    if (bytes.size() != int(sizeof(qint64)))
        return 0;
    QDataStream in(bytes);
    qint64 id = 0;
    in >> id;
    return in.status() == QDataStream::Ok ? id : 0;
}
