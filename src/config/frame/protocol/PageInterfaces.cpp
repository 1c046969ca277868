/*
 * Starts remote tests on a device, decodes their results into a RemoteTestState and maps each test
 * kind to its numeric id. start() sends the request and disables the page on a nonzero answer;
 * takeResult() later fills the result members from the event and does not enable the page again.
 */
#include "PageInterfaces.h"

#include "KVSdkEvent.h"
#include "QKVAdapter.h"

#include <QWidget>

#include <QtEndian>

#include <cstring>

void RemoteTestState::takeResult(const KVSdkEvent &event)
{
    underWay = false;
    arrived = true;
    testId = event.code & 0xFFFF;
    value = event.length;
    // The event owns its copy of the result block; `length` is the further value here.
    const QByteArray &block = event.payload;
    // The block holds a little-endian 32-bit code and then the text: a 4-byte block gives a code
    // and an empty text, a shorter one gives code 0 and an empty text.
    code = block.size() >= 4 ? qFromLittleEndian<qint32>(block.constData()) : 0;
    if (block.size() > 4) {
        const char *start = block.constData() + 4;
        const int width = int(block.size()) - 4;
        const void *nul = std::memchr(start, 0, size_t(width));
        text = QString::fromUtf8(start, nul ? int(static_cast<const char *>(nul) - start)
                                            : width);
    } else {
        text.clear();
    }
}

int RemoteTestState::start(QWidget *page, void *loginHandle, int id, quint32 timeoutMs,
                           const void *data, quint32 dataSize)
{
    awaitResult();
    RemoteTestRequest request;
    request.testId = quint16(id);
    request.data = data;
    request.dataSize = dataSize;
    request.timeoutMs = timeoutMs;
    request.receiver = page;
    request.user = page;
    const int answer = QKVAdapterRemoteTest(loginHandle, &request);
    // On 0 the page is left enabled and running is not set here. Answers 1 and 801 mark the test
    // as running but not under way.
    if (answer != 0) {
        running = true;
        underWay = answer != 1 && answer != 801;
        page->setEnabled(false);
    }
    return answer;
}

int remoteTestId(RemoteTestKind kind)
{
    switch (kind) {
    case RemoteTestKind::Email:
    case RemoteTestKind::CloudEmail:
        // Both e-mail kinds share this id, so the id alone does not tell them apart.
        return 301;
    case RemoteTestKind::DdnsTest:
        return 302;
    case RemoteTestKind::DdnsGetId:
        return 403;
    case RemoteTestKind::Ftp:
        return 323;
    case RemoteTestKind::CloudActivate:
        return 321;
    case RemoteTestKind::CloudUpgrade:
        return 337;
    case RemoteTestKind::InstantReboot:
        return 303;
    case RemoteTestKind::DevLogSearch:
        return 0;
    }
    return 0;
}

QList<RemoteTestKind> stoppedAtClose()
{
    // Cloud activation, cloud upgrade and the log search are not in this list.
    return {RemoteTestKind::Email, RemoteTestKind::DdnsTest, RemoteTestKind::DdnsGetId,
            RemoteTestKind::CloudEmail, RemoteTestKind::Ftp, RemoteTestKind::InstantReboot};
}
