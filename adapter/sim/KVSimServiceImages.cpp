#include "KVSimDevice.h"

#include <cstring>

namespace {

void putU32(QByteArray& b, int offset, quint32 v)
{
    for (int i = 0; i < 4 && offset + i < b.size(); ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

void putText(QByteArray& b, int offset, const QByteArray& text, int width)
{
    for (int i = 0; i < width && offset + i < b.size(); ++i)
        b[offset + i] = i < text.size() && i < width - 1 ? text[i] : '\0';
}

} // namespace

void KVSimDevice::fillServiceImage(quint32 id, KVSimParamImage& img) const
{
    QByteArray& h = img.header;
    switch (id) {
    case 512:                                   // DDNS: on, a no-account-needed choice of five
        putText(h, 4, "recorder.ddns.test", 36);
        putText(h, 40, "ddnsuser", 36);
        putText(h, 76, "ddnspass", 36);
        putU32(h, 112, (1u << 4) | (1u << 8) | (1u << 12) | (1u << 18) | (1u << 23));
        if (h.size() > 117) {
            h[116] = 12;
            h[117] = 1;
        }
        break;
    case 514:                                   // e-mail: off, plain SMTP
        putText(h, 4, "smtp.mail.test", 36);
        putText(h, 40, "recorder@mail.test", 36);
        putText(h, 112, "operator@mail.test", 36);
        putU32(h, 220, 25);
        break;
    case 527:                                   // mobile access
        putText(h, 4, "guest", 36);
        putText(h, 40, "guest123", 36);
        putU32(h, 76, 7000);
        break;
    case 548:                                   // RTSP: on, with authentication
        putU32(h, 4, 554);
        putU32(h, 8, 1);
        putU32(h, 12, 1);
        putText(h, 16, "admin", 32);
        putText(h, 48, "admin123", 32);
        if (h.size() > 80)
            h[80] = 1;
        break;
    case 528: {                                 // e-mail schedule: kind 1 in office hours
        const int large = info.channelCount > 16 ? 1060 : 0;
        const int channels = qMin(int(info.channelCount), large ? 32 : 16);
        for (int c = 0; c < channels; ++c) {
            for (int d = 0; d < 7; ++d)
                putU32(h, 4 + large + 4 * (c * 8 + d), 0x0003FF00u);
        }
        for (int d = 0; d < 7; ++d)
            putU32(h, 1028 + 4 * d, 0x00FFFFFFu);
        break;
    }
    case 549:                                   // FTP upload: on, a recordings folder
        putText(h, 4, "ftp.store.test", 16);
        putText(h, 20, "upload", 64);
        putText(h, 84, "upload123", 64);
        putU32(h, 148, 21);
        putU32(h, 152, 1);
        putU32(h, 156, 5);
        putText(h, 160, "/records", 96);
        for (QByteArray& item : img.items) {
            if (item.size() > 9)
                item[9] = 2;                    // the first upload option
        }
        break;
    case 551:                                   // cloud storage: on, the first channel
        putU32(h, 4, 1);
        if (h.size() > 25)
            h[25] = 1;
        putText(h, 32, "cloud@mail.test", 36);
        break;
    case 563:                                   // cloud storage of kind 3: on, first channel
        if (h.size() > 388)
            h[388] = 1;
        putU32(h, 424, 1);
        break;
    case 558:                                   // system ID
        putU32(h, 4, 1);
        break;
    default:
        break;
    }
}
