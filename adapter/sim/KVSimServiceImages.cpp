#include "KVSimDevice.h"
#include "KVSimBytes.h"

#include <cstring>

namespace {
using KVSimBytes::putText;
using KVSimBytes::putU32;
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
        fillCameraImage(id, img);
        break;
    }
}

// Plausible settings of the camera and analytics pages: regions of interest, alarms, audio,
// lens shading, the alarm kit's sensors, the analytics rules and abnormal video.
void KVSimDevice::fillCameraImage(quint32 id, KVSimParamImage& img) const
{
    auto set = [](QByteArray& b, int offset, int value) {
        if (offset < b.size())
            b[offset] = char(value);
    };
    switch (id) {
    case 591:                                   // regions of interest, one record per stream
        for (int k = 0; k < img.items.size(); ++k) {
            QByteArray& r = img.items[k];
            putU32(r, 0, 200);
            putU32(r, 4, 1u << k);
            // Region 1 of the main stream: on, level 3, the middle quarter of the picture.
            if (k == 0) {
                set(r, 8 + 1, 1);
                set(r, 8 + 3, 3);
                set(r, 8 + 4, 10);
                putU32(r, 8 + 8, 176);
                putU32(r, 8 + 12, 144);
                putU32(r, 8 + 16, 352);
                putU32(r, 8 + 20, 288);
            }
        }
        break;
    case 531:                                   // camera alarm: on, 20 s
        if (!img.items.isEmpty()) {
            set(img.items[0], 9, 1);
            set(img.items[0], 10, 1);
            set(img.items[0], 16, 2);
            set(img.items[0], 20, 1);
            set(img.items[0], 36, 1);
        }
        break;
    case 592:                                   // lens shading: on, level "4"
        if (!img.items.isEmpty()) {
            putU32(img.items[0], 4, 0xFFFFFFFFu);
            set(img.items[0], 8, 1);
            set(img.items[0], 9, 2);
        }
        break;
    case 581:                                   // audio: voice control on, G711A
        set(img.header, 4, 1);
        set(img.header, 5, 5);
        set(img.header, 6, 5);
        break;
    case 582:                                   // alarm block: the first switch on
        set(img.header, 9, 1);
        break;
    case 566:                                   // line and perimeter rules: none drawn
        // A recorder keeps a point it has not got as -1, a camera as 0.
        if (info.kind() != 4) {
            for (QByteArray& r : img.items) {
                for (int k = 32; k < r.size(); ++k)
                    r[k] = char(0xFF);
            }
        }
        break;
    case 567:                                   // abnormal video: sensitivity 3 of 1-5
        for (QByteArray& r : img.items)
            set(r, 9, 3);
        break;
    case 595: {                                 // the alarm kit's sensors
        static const char* names[] = {"FrontDoor1", "Hall PIR", "Window", "Siren1", "Remote1"};
        static const int kinds[] = {0, 1, 3, 4, 2};
        for (int k = 0; k < img.items.size(); ++k) {
            QByteArray& r = img.items[k];
            const int n = k % 5;
            putText(r, 4, names[n], 24);
            set(r, 31, 1);
            putU32(r, 32, quint32(1001 + k));
            set(r, 36, kinds[n]);
            if (kinds[n] == 4) {
                for (int d = 0; d < 7; ++d) {
                    for (int half = 16; half < 36; ++half)
                        set(r, 40 + 48 * d + half, 1);   // 08:00 to 18:00
                }
            } else if (kinds[n] != 3) {
                set(r, 40, 30);
                set(r, 50, 1);
                putU32(r, 44, 1);
                putU32(r, 52, 1004);                   // the siren of the kit
            }
        }
        break;
    }
    default:
        break;
    }
}
