/*
 * Writes sample settings into the raw records of a parameter image, one case for each parameter id
 * it knows. The image must already have its header and items at full size, because the loops cover
 * only the items present and the byte writers here drop what falls past the end. Bytes that no
 * case writes keep the value they came with, as does the whole image for other ids.
 */
#include "KVSimDevice.h"
#include "KVSimBytes.h"

#include <cstring>

// Plausible values of the SNMP, GB/T 28181, 802.1X, hybrid channel and mobile recorder records.

namespace {

using KVSimBytes::putText;
using KVSimBytes::putU32;

// Low byte first whatever the host's byte order: 1920 (0x0780) is stored as 0x80, 0x07.
void putU16(QByteArray& b, int offset, quint16 v)
{
    for (int i = 0; i < 2 && offset + i < b.size(); ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Keeps only the low 8 bits of v.
void putByte(QByteArray& b, int offset, int v)
{
    if (offset < b.size())
        b[offset] = char(v);
}

} // namespace

// Header writes start at byte 4 or later, leaving alone the size word that these headers begin
// with.
void kvSimFillPageImage(const KVSimDevice& device, quint32 id, KVSimParamImage& img)
{
    QByteArray& h = img.header;
    const int analog = device.info.analogCount;
    const QVector<KVChannelStatus>& channels = device.channels;
    switch (id) {
    case 584:                                   // SNMP: v2c with traps to the office server
        putByte(h, 4, 0x02);
        putText(h, 5, "public", 16);
        putText(h, 21, "private", 16);
        putByte(h, 37, 1);
        putText(h, 38, "trapcom", 16);
        // The address goes in as four bytes, first octet first, while case 586 stores one as text.
        putByte(h, 54, 192);
        putByte(h, 55, 168);
        putByte(h, 56, 77);
        putByte(h, 57, 5);
        putByte(h, 58, 1);
        break;
    case 586:                                   // GB/T 28181: off, identifiers filled in
        putText(h, 5, "34020000001320000001", 64);
        putText(h, 69, "34020000001340000001", 64);
        putText(h, 133, "34020000002000000001", 64);
        putText(h, 197, "192.168.77.200", 64);
        // The last text field ends at byte 261, so this number starts at the next multiple of 4.
        putU32(h, 264, 5060);
        putText(h, 268, "sip12345", 128);
        break;
    case 1003:                                  // 802.1X: off, a CA certificate installed
        putText(h, 4, "camera", 32);
        putByte(h, 70, 1);
        break;
    case 597:                                   // analog channels: all on but the last
        for (int k = 0; k < img.items.size(); ++k) {
            putText(img.items[k], 8, "Analog " + QByteArray::number(k + 1), 20);
            // With three items the flags are 1, 1, 0; a single item is therefore off.
            putByte(img.items[k], 28, k + 1 < img.items.size() ? 1 : 0);
        }
        break;
    case 598:                                   // snapshots: on, one every 5 s of alarms
        for (int k = 0; k < img.items.size(); ++k) {
            putU32(img.items[k], 0, 16);
            // Shifting a 32-bit value by 32 or more is undefined, so items from 32 on carry their
            // number under 0xFFFF instead of a bit: item 40 gives 0xFFFF0028.
            putU32(img.items[k], 4, k < 32 ? 1u << k : 0xFFFF0000u + quint32(k));
            putByte(img.items[k], 8, 1);
            putByte(img.items[k], 11, 1);
            putByte(img.items[k], 12, 3);
        }
        break;
    case 701:                                   // channel information: two streams each
        for (int k = 0; k < img.items.size(); ++k) {
            // A reference, so that the writes reach the image and not a copy.
            QByteArray& r = img.items[k];
            // Items beyond the device's channel list count as having no camera.
            const bool camera = k < channels.size() && channels[k].state == 2;
            putU32(r, 4, 1);
            putByte(r, 8, camera ? 1 : 0);
            putByte(r, 9, 0x01);
            putByte(r, 10, camera ? 0x03 : 0);
            // Numbering starts again after the analog channels: with 4 of them, item 3 is "Analog
            // 4" and item 4 is "IP camera 1".
            putText(r, 12, (k < analog ? "Analog " : "IP camera ")
                               + QByteArray::number(k < analog ? k + 1 : k - analog + 1), 36);
            // The values of the two streams lie side by side: both widths, then both heights, and
            // so on.
            putU16(r, 48, 1920);
            putU16(r, 50, 704);
            putU16(r, 56, 1080);
            putU16(r, 58, 576);
            putU32(r, 64, 4096);
            putU32(r, 68, 512);
            putByte(r, 80, 25);
            putByte(r, 81, 25);
        }
        break;
    case 702:                                   // record information: recording at 25 fps
        for (int k = 0; k < img.items.size(); ++k) {
            QByteArray& r = img.items[k];
            const bool camera = k < channels.size() && channels[k].state == 2;
            putU32(r, 4, 1);
            putByte(r, 8, camera ? 1 : 0);
            putByte(r, 10, 25);
            putU32(r, 12, 4096);
            // Without a camera the picture size is 0, though the frame rate and the number at byte
            // 12 are still filled in.
            putU16(r, 16, camera ? 1920 : 0);
            putU16(r, 18, camera ? 1080 : 0);
        }
        break;
    case 529:                                   // platform: on, over TCP
        // Each text field is 36 bytes, so the next starts at 40 and the number after them at 76.
        putText(h, 4, "fleet.platform.test", 36);
        putText(h, 40, "BUS0042", 36);
        putU32(h, 76, 6608);
        putByte(h, 81, 1);
        putByte(h, 82, 1);
        break;
    case 533:                                   // 3G link: up
        putU32(h, 4, 4);
        putText(h, 8, "LTE online", 32);
        putText(h, 40, "10.64.12.7", 16);
        break;
    case 538:                                   // vehicle options
        putByte(h, 4, 1);
        putByte(h, 6, 1);
        putText(h, 8, "BUS-0042", 36);
        putU32(h, 44, 60);
        putByte(h, 48, 3);
        break;
    default:
        break;
    }
}
