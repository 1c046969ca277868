#include "FuzzSupport.h"
#include "KVRecordReader.h"
#include "KVVideoDecoder.h"

// A record file as the local player reads it: opened, read through, sought, its end found
// and its first key frame decoded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = fuzz::scratch() + QStringLiteral("/record.rf");
    if (!fuzz::writeFile(file, fuzz::bytes(data, size)))
        return 0;
    KVRecordReader reader;
    if (!reader.open(file))
        return 0;
    KVVideoDecoder decoder(reader.extradata(), reader.isH264() ? 0 : reader.codecId());
    KVMediaPacket packet;
    for (int n = 0; n < 500 && reader.next(&packet); ++n) {
        if (n < 30)
            decoder.decode(packet.data);
    }
    reader.seek(reader.firstUs() + 1000000);
    reader.next(&packet);
    reader.lastFrameUs();
    return 0;
}
