/*
 * Chooses stream and mode for a channel and runs one preview through the adapter. The handle and
 * the running flag are set together, after the adapter has returned an object, and stop and
 * repaint do nothing without them.
 */
#include "PagePreview.h"

#include "VexaLog.h"

#include <QObject>
#include <QWidget>

namespace {

// The table must not be null. A channel outside it counts as having no sub stream.
bool hasSubStream(const QVector<KVChannelStatus> *table, int channel)
{
    return channel >= 0 && channel < table->size() && ((*table)[channel].ability & 0x2);
}

} // namespace

PagePreview::Stream PagePreview::analyticsStream(int deviceType, int hybridNibble,
                                                 const QVector<KVChannelStatus> *table,
                                                 int channel)
{
    // Type 3 and any device with a non-zero nibble go on to the channel test.
    if (deviceType != 3 && hybridNibble == 0)
        return {1, 3};
    if (!table)
        return {1, 8};
    return hasSubStream(table, channel) ? Stream{1, 8} : Stream{0, 7};
}

PagePreview::Stream PagePreview::imageStream(const QVector<KVChannelStatus> *table,
                                             int channel)
{
    if (!table || hasSubStream(table, channel))
        return {1, 8};
    return {0, 7};
}

PagePreview::PagePreview(QObject *page, QWidget *panel)
    : m_page(page)
    , m_panel(panel)
{
}

bool PagePreview::start(void *login, int channel, const Stream &stream,
                        QKVDrawFun drawCallback)
{
    if (!login || m_running)
        return false;
    PreviewRequest request;
    // A channel of -1 is sent as 0, since the field is unsigned.
    request.channel = quint32(qMax(0, channel));
    request.stream = quint8(stream.stream);
    request.zero = 0;
    request.one = 1;
    request.receiver = m_page;
    request.user = m_page;
    request.mode = quint32(stream.mode);
    PreviewWindow window;
    window.widget = m_panel;
    void *handle = QKVAdapterStartPreview(login, &request, &window);
    if (!handle)
        return false;
    m_handle = handle;
    m_running = true;
    if (drawCallback) {
        // The callback gets m_page back as its user pointer, so it must cast from QObject.
        QKVAdapterPlayRegisterDrawFun(login, kvAdapterObjectId(handle), drawCallback, m_page,
                                      m_panel);
    }
    return true;
}

int PagePreview::stop(void *login)
{
    if (!login || !m_running)
        return 0;
    // The handle is dropped whatever the result, so a failed stop does not block the next start.
    const int result = QKVAdapterStopPreview(login, m_handle);
    m_handle = nullptr;
    m_running = false;
    return result;
}

void PagePreview::repaint(void *login) const
{
    if (login && m_running)
        QKVAdapterPlayNSynchroRePaint(login, kvAdapterObjectId(m_handle));
}
