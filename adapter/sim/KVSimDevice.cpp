#include "KVSimDevice.h"

#include <QDateTime>
#include <QHostAddress>

#include <cstring>

// Plausible values of the log, network, hybrid channel and mobile recorder page records
// (KVSimPageImages.cpp).
void kvSimFillPageImage(const KVSimDevice& device, quint32 id, KVSimParamImage& img);

namespace {

// A little-endian word at offset, or nothing when the word does not fit whole.
void putWholeU32(QByteArray& b, int offset, quint32 v)
{
    if (offset + 4 > b.size())
        return;
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// A record's text field: text cut to keep a terminator, the rest zeroed.
void setCharField(char* field, int width, const QByteArray& text)
{
    std::memset(field, 0, size_t(width));
    std::memcpy(field, text.constData(), size_t(qMin(int(text.size()), width - 1)));
}

void putBytes(QByteArray& b, int offset, const QByteArray& text, int width)
{
    for (int i = 0; i < width && offset + i < b.size(); ++i)
        b[offset + i] = i < text.size() ? text[i] : '\0';
}

QByteArray field(const QByteArray& b, int offset, int width)
{
    QByteArray f = b.mid(offset, width);
    const int nul = f.indexOf('\0');
    return nul < 0 ? f : f.left(nul);
}

// Bit n of a 32-bit mask; devices with more channels than a mask holds leave it empty.
quint32 maskBit(int n)
{
    return n >= 0 && n < 32 ? 1u << n : 0u;
}

quint32 channelWord(int ch)
{
    return ch < 32 ? (1u << ch) : 0xFFFF0000u + quint32(ch);
}

qint64 localWallAsUtcUs()
{
    const QDateTime local = QDateTime::currentDateTime();
    const QDateTime fields(local.date(), local.time(), Qt::UTC);
    return fields.toMSecsSinceEpoch() * 1000;
}

} // namespace

KVSimDevice KVSimDevice::build(Model model, const QString& name, const QString& address,
                               quint16 port, const QString& mac)
{
    KVSimDevice d;
    d.model = model;
    d.name = name;
    d.address = address;
    d.port = port;
    d.mac = mac;
    d.p2pId = QStringLiteral("SIM") + QString(mac).remove(QLatin1Char(':')).toUpper();

    KVDeviceInfo& i = d.info;
    int channels = 4;
    int kind = 0;
    quint32 low = 0x10300;
    switch (model) {
    case Dvr4:
    case MobileDvr:
        // A vehicle recorder has the 4-channel recorder's profile under its own kind and the
        // class A model word.
        channels = 4;
        kind = model == MobileDvr ? 1 : 0;
        low = model == MobileDvr ? 0x10300 : 0x10500;
        i.alarmInCount = 4;
        i.alarmOutCount = 1;
        i.modelByte = 1;
        d.disks = 1;
        break;
    case Dvr16:
        channels = 16;
        i.alarmInCount = 16;
        i.alarmOutCount = 2;
        i.modelByte = 2;
        low = 0x20300;
        i.flags231 = 0x40;             // FTP firmware upgrade
        i.motionGridMode = 1;          // 44-column motion grid
        break;
    case Nvr32:
        channels = 32;
        kind = 3;
        low = 0x20301;
        i.alarmInCount = 8;
        i.alarmOutCount = 2;
        i.modelByte = 2;
        i.poePorts = 8;
        i.temporaryInput = 1;
        i.hybridFlags = 0x01;
        i.flags240 = 0x02;             // alarm status by 614
        i.flags247 = 0x02 | 0x04;      // zero channel, per-channel alarm form
        i.motionGridMode = 2;          // motion grid or areas per channel
        d.disks = 4;
        break;
    case Hybrid:
        channels = 16;
        kind = 6;
        low = 0x1020300;
        i.analogCount = 8;
        i.alarmInCount = 8;
        i.alarmOutCount = 1;
        i.modelByte = 2;
        i.hybridFlags = 0x01;
        d.disks = 2;
        break;
    case OtherCamera:
    case IpCamera:
        channels = 1;
        kind = 4;
        low = 0x50206;
        i.alarmInCount = 1;
        i.alarmOutCount = 1;
        i.modelByte = 2;
        i.flags230 = 0x40;             // analytics rules
        d.disks = 1;
        d.sensors = 4;
        break;
    }
    quint32 high = 0x4B560000u | (quint32(kind) << 8);
    if (model == IpCamera) {
        high = 0x4B560406u;
        // The maker's own cameras keep motion on the 44-column grid: clients draw and save it
        // there whatever else the information block says, and the camera watches what they saved.
        i.motionGridMode = 1;
    }
    else if (model == OtherCamera)
        high = 0x53430400u;
    i.classWord = (quint64(high) << 32) | low;
    i.channelCount = quint8(channels);
    i.videoStandard = 0;
    // Every channel may run its main stream at the full rate and the highest resolution
    // (weight 4), in either resolution mode.
    i.mainEncodeCapacity = quint16(channels * 30 * 4);
    i.encodeCapacityMode1 = quint16(channels * 30 * 4);
    i.privacyZoneCapacity = 4;
    i.subRateLow = 1;
    i.subRateHigh = 12;
    const bool camera = model == IpCamera || model == OtherCamera;
    if (model == OtherCamera)
        i.flags230 = 0;                // no analytics rules
    i.dualTalk = camera ? 0 : 1;
    // The 4-channel recorder follows the default stream rules; the others offer the
    // resolution modes of family 1.
    i.resolutionFamily = model == Dvr4 ? 0 : 1;
    i.analyticsDivisor = 1;
    i.remotePlayOption = camera ? 0 : 1;
    i.flags228 = 0x02 | 0x80;
    i.flags229 = 0x01 | 0x40 | 0x80;
    // Remote configuration allowed; live view, playback and PTZ allowed on every channel.
    i.ability[0] = 0x01;
    for (int k = 0; k < 4; ++k) {
        std::memset(i.ability + 4 + 4 * k, 0xFF, 4);
        i.ability[20 + k] = 1;
        for (int w = 1; w < 8; ++w)
            i.permissions[k][w] = 0xFFFFFFFFu;
    }
    // Bytes 284 (download by time) and 286 (device log page) share permission word 0.
    quint8* p = reinterpret_cast<quint8*>(&i.permissions[0][0]);
    p[0] = camera ? 0 : 1;
    p[2] = kind == 0 ? 1 : 0;

    d.factoryAccounts = {qMakePair(QByteArray("admin"), QByteArray("admin123"))};
    d.setChannelCount(channels);
    if (camera)
        d.ptzChannels = {0};
    else if (model == Nvr32)
        d.ptzChannels = {0, 1};
    return d;
}

namespace {

const QList<QPair<QString, KVSimDevice::Model>>& modelNames()
{
    static const QList<QPair<QString, KVSimDevice::Model>> names = {
        {QStringLiteral("dvr4"), KVSimDevice::Dvr4},
        {QStringLiteral("dvr16"), KVSimDevice::Dvr16},
        {QStringLiteral("nvr32"), KVSimDevice::Nvr32},
        {QStringLiteral("hybrid"), KVSimDevice::Hybrid},
        {QStringLiteral("ipc"), KVSimDevice::IpCamera},
        {QStringLiteral("mobile"), KVSimDevice::MobileDvr},
        {QStringLiteral("ipc-other"), KVSimDevice::OtherCamera}};
    return names;
}

} // namespace

bool KVSimDevice::modelFromName(const QString& text, Model* model)
{
    for (const auto& entry : modelNames()) {
        if (entry.first == text.toLower()) {
            *model = entry.second;
            return true;
        }
    }
    return false;
}

QString KVSimDevice::modelName(Model model)
{
    for (const auto& entry : modelNames()) {
        if (entry.second == model)
            return entry.first;
    }
    return QString();
}

QByteArray KVSimDevice::makeAccount(const QByteArray& user, const QByteArray& password,
                                    bool longPasswords)
{
    QByteArray r(272, '\0');
    putWholeU32(r, 0, 272);
    if (longPasswords) {
        putBytes(r, 80, password.left(31), 32);
        putBytes(r, 112, password.left(31), 32);
    } else {
        // The short form may fill all eight bytes without a terminator.
        putBytes(r, 8, password.left(8), 8);
        putBytes(r, 16, password.left(8), 8);
    }
    putBytes(r, 24, user.left(8), 9);
    r[34] = char(password.isEmpty() ? 0 : 1);
    r[35] = 1;
    for (int k = 40; k < 64; ++k)
        r[k] = 1;
    for (int k = 144; k < 272; ++k)
        r[k] = char(0xFF);
    return r;
}

bool KVSimDevice::checkLogin(const QByteArray& user, const QByteArray& password) const
{
    const bool longForm = info.flags228 & 0x08;
    for (const QByteArray& a : currentImage(505).items) {
        if (a.size() < 272 || a[35] == 0 || field(a, 24, 9) != user)
            continue;
        const QByteArray stored = longForm ? field(a, 80, 32) : field(a, 8, 8);
        const QByteArray given = longForm ? password.left(31) : password.left(8);
        if (stored == given)
            return true;
    }
    return false;
}

void KVSimDevice::setAccounts(const QList<QPair<QByteArray, QByteArray>>& accounts)
{
    factoryAccounts = accounts;
    QVector<QByteArray> items;
    for (const auto& a : accounts)
        items.append(makeAccount(a.first, a.second, info.flags228 & 0x08));
    currentImage(505).items = items;
    defaultImageOf(505);
    m_defaults[505].items = items;
}

int KVSimDevice::itemCount(const KVSimParamShape& shape) const
{
    switch (shape.count) {
    case KVSimParamShape::None:
        return 0;
    case KVSimParamShape::Channels:
        if ((model == IpCamera || model == OtherCamera) && shape.id == 587)
            return 1;
        // A recorder keeps a sensor record for every alarm input, even past its channels.
        if (shape.id == 518)
            return qMax(int(info.channelCount), int(info.alarmInCount));
        return info.channelCount;
    case KVSimParamShape::Fixed:
        return int(shape.fixedCount);
    case KVSimParamShape::Disks:
        return disks;
    case KVSimParamShape::Accounts:
        return int(factoryAccounts.size());
    case KVSimParamShape::Sensors:
        return sensors;
    case KVSimParamShape::Analog:
        return info.analogCount;
    case KVSimParamShape::IpFilter:
        return ipFilterEntries;
    }
    return 0;
}

KVSimParamImage KVSimDevice::defaultImage(const KVSimParamShape& shape) const
{
    KVSimParamImage img;
    if (shape.headerSize) {
        img.header = QByteArray(int(shape.headerSize), '\0');
        if (shape.headerSizeWord)
            putWholeU32(img.header, 0, shape.headerSize);
    }
    const int n = itemCount(shape);
    for (int k = 0; k < n && shape.itemSize; ++k) {
        QByteArray item(int(shape.itemSize), '\0');
        if (shape.itemSizeWord)
            putWholeU32(item, 0, shape.itemSize);
        img.items.append(item);
    }
    switch (shape.id) {
    case 505:
        img.items.clear();
        for (const auto& a : factoryAccounts)
            img.items.append(makeAccount(a.first, a.second, info.flags228 & 0x08));
        putWholeU32(img.header, 4, quint32(factoryAccounts.size()));
        break;
    case 508:
        for (int ch = 0; ch < img.items.size(); ++ch) {
            putWholeU32(img.items[ch], 4, channelWord(ch));
            img.items[ch][8] = 32;        // hue
            img.items[ch][9] = 32;        // brightness
            img.items[ch][10] = 32;       // contrast
            img.items[ch][11] = 32;       // saturation
        }
        break;
    case 511:
        writeNetwork(img.header);
        break;
    case 501:
        for (int ch = 0; ch < img.items.size(); ++ch) {
            putBytes(img.items[ch], 12, "CH" + QByteArray::number(ch + 1), 20);
            putBytes(img.items[ch], 40, "Camera " + QByteArray::number(ch + 1), 32);
        }
        break;
    case 502: {
        QByteArray& r = img.items[0];
        putBytes(r, 4, name.toUtf8().left(35), 36);
        putWholeU32(r, 40, 1);
        putBytes(r, 45, firmware.toUtf8().left(35), 36);
        putBytes(r, 81, "HW 1.2", 36);
        putBytes(r, 225, "2026-01-12", 19);
        putWholeU32(r, 244, info.channelCount);
        putWholeU32(r, 248, info.alarmInCount);
        putWholeU32(r, 252, info.alarmOutCount);
        putBytes(r, 256, mac.toLatin1().left(35), 36);
        putBytes(r, 340, p2pId.toLatin1().left(135), 136);
        break;
    }
    case 507: {
        // Resolution code 0 at the full rate with 1024 kbit/s (code 17): a rate every
        // family's list offers at that frame rate.
        const char fps = char(info.videoStandard ? 30 : 25);
        for (QByteArray& item : img.items) {
            putWholeU32(item, 8, 17);          // bit-rate code
            item[12] = 0;
            item[13] = fps;
            item[15] = 10;
        }
        for (int ch = 0; ch < img.items.size(); ++ch)
            putWholeU32(img.items[ch], 4, channelWord(ch));
        break;
    }
    case 570:
    case 571:
    case 572: {
        // Two resolutions per channel with the rates a page of that stream lists; the
        // stream's own kind decides the sizes, the bitrate masks and the chosen entry.
        const int kind = int(shape.id - 570);
        const quint16 sizes[3][2][2] = {{{1920, 1080}, {1280, 720}},
                                        {{704, 576}, {352, 288}},
                                        {{352, 288}, {176, 144}}};
        const quint32 masks[3] = {0x13FFE000u, 0x003FFFE0u, 0x0003FFF8u};
        const int chosen[3][2] = {{21, 2048}, {16, 512}, {10, 192}};
        const char fps = char(info.videoStandard ? 30 : 25);
        for (int ch = 0; ch < img.items.size(); ++ch) {
            QByteArray& item = img.items[ch];
            putWholeU32(item, 4, channelWord(ch));
            item[8] = 0;
            item[9] = char(chosen[kind][0]);
            item[10] = char(chosen[kind][1] & 0xFF);
            item[11] = char(chosen[kind][1] >> 8);
            item[16] = 80;
            item[17] = fps;
            item[18] = 0;
            for (int k = 0; k < 2; ++k) {
                const int at = 20 + 12 * k;
                item[at] = 1;
                item[at + 1] = fps;
                item[at + 4] = char(sizes[kind][k][0] & 0xFF);
                item[at + 5] = char(sizes[kind][k][0] >> 8);
                item[at + 6] = char(sizes[kind][k][1] & 0xFF);
                item[at + 7] = char(sizes[kind][k][1] >> 8);
                putWholeU32(item, at + 8, masks[kind]);
            }
            item[116] = char(kind == 2 ? 1 : 0);
        }
        break;
    }
    case 519:
        for (QByteArray& item : img.items)
            item[8] = 1;                  // recording on
        break;
    case 520:
        // Every hour of every day in the first (green) row.
        for (QByteArray& item : img.items) {
            for (int day = 0; day < 8; ++day)
                putWholeU32(item, 8 + 4 * day, day < 7 ? 0x00FFFFFFu : 0u);
            // The week map of the newer form: normal recording in every half hour.
            for (int cell = 348; cell < 684; ++cell)
                item[cell] = 1;
        }
        break;
    case 599:
        // Snapshots of the first kind on working days, 08:00-18:00.
        for (QByteArray& item : img.items) {
            for (int day = 1; day < 6; ++day) {
                for (int half = 16; half < 36; ++half)
                    item[8 + day * 48 + half] = 1;
            }
        }
        break;
    case 526: {
        // Within the device's plain rate list (bytes 179-180) and at the frame rate every
        // other channel may keep next to one faster channel.
        const int code = qBound(int(info.subRateLow), 8, int(info.subRateHigh));
        for (int ch = 0; ch < img.items.size(); ++ch) {
            putWholeU32(img.items[ch], 4, channelWord(ch));
            putWholeU32(img.items[ch], 8, quint32(code));
            img.items[ch][14] = char(info.videoStandard ? 6 : 5);
        }
        break;
    }
    case 524:
        if (info.modelByte < 2) {
            img.header = QByteArray(72, '\0');
            putWholeU32(img.header, 0, 72);
            putWholeU32(img.header, 4, 44);       // the time block's size word
            putWholeU32(img.header, 48, 12);      // the network-time block's
        }
        break;
    case 530:
        // A channel showing a camera names where it reaches it, as a recorder's IP-channel list
        // does: the camera's address on the recorder's network, its mask, port and account.
        for (int ch = 0; ch < img.items.size(); ++ch) {
            QByteArray& item = img.items[ch];
            putWholeU32(item, 4, channelWord(ch));
            const bool camera = ch < channels.size() && channels[ch].state == 2;
            item[90] = char(camera ? 1 : 0);
            if (!camera)
                continue;
            putWholeU32(item, 12, 7070);
            putBytes(item, 16, "admin", 36);
            putBytes(item, 52, "admin123", 36);
            const char mask[4] = {char(255), char(255), char(255), 0};
            std::memcpy(item.data() + 284, mask, 4);
            putBytes(item, 328, "192.168.77." + QByteArray::number(100 + ch), 64);
        }
        break;
    case 601: {
        // Six frames a second at 512 kbps, a 2 x 2 split that does not switch.
        img.header[41] = 6;
        img.header[43] = char((info.flags247 & 0x02) ? 1 : 0);
        img.header[44] = 13;
        img.header[45] = 1;
        for (int w = 0; w < 32; ++w)
            img.header[48 + w] = char(w < info.channelCount ? w : 32);
        break;
    }
    case 573:
        // OSD: the name at the top left and the clock at the top right of the 704 x 576 frame,
        // both shown, dates as YYYY-MM-DD with the 24-hour clock.
        for (int ch = 0; ch < img.items.size(); ++ch) {
            QByteArray& item = img.items[ch];
            const quint16 places[4] = {100, 100, 400, 32};
            std::memcpy(item.data() + 8, places, sizeof(places));
            putBytes(item, 16, "Camera " + QByteArray::number(ch + 1), 40);
            item[56] = 1;
            item[57] = 1;
            item[58] = 0x10;
        }
        break;
    case 517:
        // Device events: each raises the alarm and drives the first output.
        for (QByteArray& item : img.items) {
            item[8] = 1;
            item[9] = 1;
            item[12] = 1;
            item[16] = 1;
        }
        break;
    case 545: {
        // Mobile stream: 5 frames per second at a low bitrate, switched on.
        const bool nvr = ((info.classWord >> 40) & 0xF) == 3;
        for (QByteArray& item : img.items) {
            putWholeU32(item, 8, nvr ? 7 : 2);
            item[14] = 5;
            item[15] = 1;
        }
        break;
    }
    case 503:
        img.header[6] = 1;                             // disks numbered in list order
        for (int k = 0; k < img.items.size(); ++k) {
            const quint64 total = quint64(1000) * 1024 * 1024;   // kilobytes
            const quint64 free = quint64(400 + 100 * k) * 1024 * 1024;
            const quint64 state = 1;
            putWholeU32(img.items[k], 4, maskBit(k));       // number mask
            std::memcpy(img.items[k].data() + 8, &state, 8);
            std::memcpy(img.items[k].data() + 16, &free, 8);
            std::memcpy(img.items[k].data() + 24, &total, 8);
        }
        break;
    case 510:
        // PTZ line: protocol 0 at 2400 baud, 8 data bits, addresses 1, 2, ... in channel order,
        // control enabled on the channels that have a PTZ camera.
        for (int k = 0; k < img.items.size(); ++k) {
            img.items[k][9] = 1;
            img.items[k][13] = char(ptzChannels.contains(k) ? 1 : 0);
            putWholeU32(img.items[k], 16, quint32(k + 1));
        }
        break;
    case 509:
        // Four empty zone slots per channel; the first channel masks the picture's centre.
        for (int k = 0; k < img.items.size(); ++k) {
            for (int slot = 0; slot < 4; ++slot)
                putWholeU32(img.items[k], 12 + 24 * slot, 24);
        }
        if (!img.items.isEmpty()) {
            img.items[0][8] = 1;
            putWholeU32(img.items[0], 16, 1);
            putWholeU32(img.items[0], 20, 264);
            putWholeU32(img.items[0], 24, 216);
            putWholeU32(img.items[0], 28, 176);
            putWholeU32(img.items[0], 32, 144);
        }
        break;
    case 516:
        fillMotion(img);
        break;
    case 518:
        // Sensors: normally open, recording their own channel and triggering the output.
        for (int k = 0; k < img.items.size(); ++k) {
            QByteArray& item = img.items[k];
            item[9] = 1;
            item[20] = 1;
            item[36] = 1;
            if (k < 32)
                putWholeU32(item, 12, maskBit(k));
            else
                putWholeU32(item, 40, maskBit(k - 32));
        }
        break;
    case 547:
        // The address in bytes 8-11 (its first byte also ends the list when 0), enabled at 12.
        for (int k = 0; k < img.items.size(); ++k) {
            putWholeU32(img.items[k], 4, maskBit(k));
            img.items[k][8] = char(192);
            img.items[k][9] = char(168);
            img.items[k][10] = 77;
            img.items[k][11] = char(100 + k);
            img.items[k][12] = 1;
        }
        break;
    default:
        fillServiceImage(shape.id, img);
        kvSimFillPageImage(*this, shape.id, img);
        break;
    }
    return img;
}

void KVSimDevice::fillMotion(KVSimParamImage& img) const
{
    // Detection on over the whole picture, recording the channel itself. Grid mode 2 recorders
    // give even channels an 18 x 22 grid and odd ones one rectangle area in the centre.
    const bool camera = model == IpCamera || model == OtherCamera;
    int rows = info.videoStandard ? 10 : 12;
    int columns = 15;
    if (info.motionGridMode == 1) {
        columns = 44;
        rows = info.videoStandard ? 30 : 36;
    } else if (info.motionGridMode == 0 && (camera || model == Nvr32)) {
        columns = 16;
        rows = 15;
    } else if (info.motionGridMode >= 2 && camera) {
        columns = 20;
        rows = 15;
    }
    const bool perChannel = info.motionGridMode == 2 && !camera
                            && (model == Nvr32 || model == Hybrid);
    for (int ch = 0; ch < img.items.size(); ++ch) {
        QByteArray& r = img.items[ch];
        r[8] = 3;
        r[9] = 1;
        r[17] = 1;
        if (ch < 32)
            putWholeU32(r, 12, maskBit(ch));
        else
            putWholeU32(r, 312, maskBit(ch - 32));
        int chRows = rows;
        int chColumns = columns;
        if (perChannel) {
            chRows = ch % 2 ? 200 : 18;
            chColumns = ch % 2 ? 200 : 22;
        }
        r[52] = char(chRows);
        r[53] = char(chColumns);
        if (chRows == 200) {
            r[72] = 1;
            const qint16 area[4] = {176, 144, 352, 288};
            std::memcpy(r.data() + 76, area, sizeof area);
            for (int k = 0; k < 4; ++k)
                r[108 + k] = 5;
            continue;
        }
        const int at = info.motionGridMode == 0 ? 20 : 72;
        const int bytes = info.motionGridMode == 0 ? 32 : 200;
        for (int n = 0; n < chRows * chColumns && n / 8 < bytes; ++n)
            r[at + n / 8] = char(quint8(r[at + n / 8]) | (1u << (n % 8)));
    }
}

void KVSimDevice::writeNetwork(QByteArray& record) const
{
    if (record.size() < 36)
        return;
    const QStringList octets = address.split(QLatin1Char('.'));
    if (octets.size() == 4) {
        for (int k = 0; k < 4; ++k)
            record[4 + k] = char(octets[k].toInt());
    }
    const char mask[4] = {char(255), char(255), char(255), 0};
    const char gateway[4] = {char(192), char(168), 77, 1};
    const char dns[4] = {8, 8, 8, 8};
    std::memcpy(record.data() + 8, mask, 4);
    std::memcpy(record.data() + 12, gateway, 4);
    putWholeU32(record, 16, port);
    putWholeU32(record, 20, reportedWebPort());
    record[24] = 2;                                    // static address
    std::memcpy(record.data() + 28, dns, 4);
}

quint32 KVSimDevice::reportedWebPort() const
{
    return onLoopback() ? httpPort : 0;
}

bool KVSimDevice::onLoopback() const
{
    return QHostAddress(address).isLoopback()
           || address.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

void KVSimDevice::resetParameters()
{
    m_current.clear();
    m_defaults.clear();
}

void KVSimDevice::resetParameter(quint32 id)
{
    m_current.remove(id);
    m_defaults.remove(id);
}

const KVSimParamImage& KVSimDevice::defaultImageOf(quint32 id) const
{
    auto it = m_defaults.find(id);
    if (it == m_defaults.end()) {
        const KVSimParamShape* shape = KVSimParamTable::find(id);
        it = m_defaults.insert(id, shape ? defaultImage(*shape) : KVSimParamImage());
    }
    return *it;
}

// A reference into the cache lasts only until the next image is built: an insertion may move
// the others.
const KVSimParamImage& KVSimDevice::currentImage(quint32 id) const
{
    auto it = m_current.find(id);
    if (it == m_current.end())
        it = m_current.insert(id, defaultImageOf(id));
    return *it;
}

QHash<quint32, KVSimParamImage> KVSimDevice::allCurrentImages() const
{
    int n = 0;
    const KVSimParamShape* shapes = KVSimParamTable::all(&n);
    for (int k = 0; k < n; ++k)
        currentImage(shapes[k].id);
    return m_current;
}

void KVSimDevice::setAllCurrentImages(const QHash<quint32, KVSimParamImage>& images)
{
    m_current = images;
}

KVSimParamImage& KVSimDevice::currentImage(quint32 id)
{
    return const_cast<KVSimParamImage&>(std::as_const(*this).currentImage(id));
}

void KVSimDevice::setChannelCount(int count)
{
    count = qBound(0, count, 255);
    info.channelCount = quint8(count);
    const int kind = info.kind();
    channels.resize(count);
    for (int ch = 0; ch < count; ++ch) {
        KVChannelStatus& s = channels[ch];
        s = KVChannelStatus();
        s.delivered[0] = quint8(ch);
        const int firstIp = kind == 3 ? 0 : (kind == 6 ? int(info.analogCount) : count);
        const bool ip = ch >= firstIp;
        // Half of the IP channels of a recorder have a camera, the rest wait for one.
        const bool camera = !ip || ch - firstIp < qMax(1, (count - firstIp) / 2);
        s.state = camera ? 2 : 0;
        s.encodeOptions = 2;
        s.ability = 0x1 | 0x2 | 0x8 | 0x10;
        if (!ip)
            s.ability |= 0x4 | 0x400 | 0x800;
        if (kind == 3) {
            // The cameras differ: privacy zones, motion detection and its picture.
            if (ch % 4 != 3)
                s.ability |= 0x40;
            if (ch % 4 != 2)
                s.ability |= 0x80;
            if (ch % 4 != 1)
                s.ability |= 0x100;
        }
    }
    // Only a device with analytics rules keeps per-channel rule records (over 500 bytes a
    // channel); the others report empty ones (see the status answers 612 and 613).
    const bool analytics = info.flags230 & 0x40;
    pea = QVector<KVPeaAnalysisMessage>(analytics ? count : 0, KVPeaAnalysisMessage());
    osc = QVector<KVOscAnalysisMessage>(analytics ? count : 0, KVOscAnalysisMessage());
    if (analytics && count > 0) {
        // One line rule and one object rectangle on the first channel.
        pea[0].hasRules = 1;
        pea[0].ruleMask = 0x01;
        pea[0].rules[0][0] = 100;
        pea[0].rules[0][1] = 100;
        pea[0].rules[0][2] = 600;
        pea[0].rules[0][3] = 400;
        osc[0].hasRules = 1;
        osc[0].ruleMask = 0x01;
        osc[0].itemMask[0] = 0x01;
        osc[0].items[0][0][0] = 200;
        osc[0].items[0][0][1] = 150;
        osc[0].items[0][0][2] = 400;
        osc[0].items[0][0][3] = 350;
    }
    if (kind == 3) {
        ipcFound.clear();
        for (int k = 0; k < 3; ++k) {
            IpcSearchRecord r = {};
            r.ip[0] = 192;
            r.ip[1] = 168;
            r.ip[2] = 77;
            r.ip[3] = quint8(150 + k);
            r.mask[0] = r.mask[1] = r.mask[2] = 255;
            r.port = 80;
            setCharField(r.text32, 80, QByteArray("IPC-SIM-") + QByteArray::number(k + 1));
            r.protocol = 0;
            r.onPoePort = k == 0 ? 1 : 0;
            r.poeChannel = k == 0 ? 0 : 0xFF;
            ipcFound.append(r);
        }
    }
    resetParameters();
}

qint64 KVSimDevice::nowUs() const
{
    return localWallAsUtcUs() + clockOffsetUs;
}

void KVSimDevice::setClockFromFields(int year, int month, int day, int hour, int minute,
                                     int second)
{
    const QDateTime t(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    if (!t.isValid())
        return;
    clockOffsetUs = t.toMSecsSinceEpoch() * 1000 - localWallAsUtcUs();
}

KVChannelListEntry KVSimDevice::channelEntry(int channel) const
{
    KVChannelListEntry e = {};
    const quint32 number = quint32(channel);
    std::memcpy(e.header, &number, 4);
    if (channel >= 0 && channel < channels.size())
        e.status = channels[channel];
    return e;
}

KVChannelStateMessage KVSimDevice::stateMessage(int channel, quint32 state) const
{
    KVChannelStateMessage m = {};
    m.channel = quint32(channel);
    m.state = state;
    if (channel >= 0 && channel < channels.size()) {
        const int at = info.kind() == 3 ? 0 : 1;
        m.values[at] = channels[channel].value190;
        m.values[at + 1] = channels[channel].ability;
    }
    return m;
}

LanSearchResult KVSimDevice::lanRecord() const
{
    LanSearchResult r = {};
    setCharField(r.ip, sizeof(r.ip), address.toUtf8());
    setCharField(r.mask, sizeof(r.mask), "255.255.255.0");
    setCharField(r.gateway, sizeof(r.gateway), "192.168.77.1");
    setCharField(r.extra1, sizeof(r.extra1), "8.8.8.8");
    setCharField(r.extra2, sizeof(r.extra2), "8.8.4.4");
    r.mediaPort = port;
    r.webPort = httpPort;
    r.addressMode = 2;
    setCharField(r.deviceName, sizeof(r.deviceName), name.toUtf8());
    setCharField(r.firmware, sizeof(r.firmware), firmware.toUtf8());
    const char* type = "DVR";
    if (factoryType == 1)
        type = "TQ-DVR";
    else if (model == Nvr32)
        type = "NVR";
    else if (model == Hybrid)
        type = "HVR";
    else if (model == IpCamera || model == OtherCamera)
        type = "IPC";
    else if (model == MobileDvr)
        type = "MDVR";
    setCharField(r.typeName, sizeof(r.typeName), type);
    setCharField(r.mac, sizeof(r.mac), mac.toLatin1());
    r.channelCount = info.channelCount;
    setCharField(r.p2pId, sizeof(r.p2pId), p2pId.toUtf8());
    return r;
}

void KVSimDevice::noteAlarm(int code, int channel, bool on)
{
    QSet<int>* set = code == 191 ? &motionOn : code == 192 ? &inputsOn : &videoLost;
    if (on)
        set->insert(channel);
    else
        set->remove(channel);
    if (channel < 0 || channel >= 32)
        return;
    const quint32 bit = 1u << channel;
    KVAlarmStatusRecord& r = alarmStatus;
    if (code == 191)
        r.motionMask = on ? (r.motionMask | bit) : (r.motionMask & ~bit);
    if (code == 192)
        r.alarmInMask = on ? (r.alarmInMask | bit) : (r.alarmInMask & ~bit);
    // The state a device reports: 1 video lost, 3 motion, 4 alarm input, 5 both.
    const bool motion = motionOn.contains(channel);
    const bool input = inputsOn.contains(channel);
    quint8 state = 0;
    if (videoLost.contains(channel))
        state = 1;
    else if (motion && input)
        state = 5;
    else if (motion)
        state = 3;
    else if (input)
        state = 4;
    r.channelState[channel] = state;
}

qint64 KVSimDevice::motionHoldMs(int channel) const
{
    // The lists the motion page offers: cameras 10, 15, 20, 30 s, recorders 15, 20, 40, 50 s;
    // some editions store a choice k above 0 as k + 3.
    static const int camera[] = {10, 15, 20, 30};
    static const int recorder[] = {15, 20, 40, 50};
    const bool isCamera = model == IpCamera || model == OtherCamera;
    int index = 0;
    const KVSimParamImage& motion = currentImage(516);
    if (channel >= 0 && channel < motion.items.size() && motion.items.at(channel).size() > 55) {
        const int v = quint8(motion.items.at(channel).at(55));
        index = qBound(0, v > 3 ? v - 3 : v, 3);
    }
    return qint64(isCamera ? camera[index] : recorder[index]) * 1000;
}

QByteArray KVSimDevice::alarmMessage(int code, int channel, bool on) const
{
    if (info.flags247 & 0x04) {
        KVAlarmMessage m = {};
        const int k = channel / 32;
        const quint32 bit = 1u << (channel % 32);
        m.words[k == 0 ? 0 : 6 + k] = bit;
        m.words[k == 0 ? 1 : 14 + k] = on ? bit : 0;
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    const quint32 words[5] = {quint32(channel + 1), on ? 1u : 0u, 0, 0, 0};
    return QByteArray(reinterpret_cast<const char*>(words), code == 189 ? 16 : 20);
}

bool KVSimDevice::touchesMotionArea(int channel, const QRectF& area) const
{
    const KVSimParamImage& motion = currentImage(516);
    if (channel < 0 || channel >= motion.items.size())
        return false;
    const QByteArray& r = motion.items.at(channel);
    if (r.size() < 344 || r.at(9) != 1)
        return false;
    const auto u8 = [&r](int k) { return quint8(r.at(k)); };
    const int rows = u8(52);
    const int columns = u8(53);
    // Rectangle areas in a 704 x 576 space.
    if ((rows == 200 || rows == 201) && rows == columns) {
        for (int k = 0; k < 4; ++k) {
            if (u8(72 + k) != 1)
                continue;
            const auto s16 = [&r](int k) {
                return qint16(quint16(quint8(r.at(k))) | quint16(quint8(r.at(k + 1))) << 8);
            };
            const int at = 76 + 8 * k;
            const QRectF rect(s16(at) / 704.0, s16(at + 2) / 576.0, s16(at + 4) / 704.0,
                              s16(at + 6) / 576.0);
            if (rect.intersects(area))
                return true;
        }
        return false;
    }
    // A cell grid: the record's own size, else the grid of the device's grid mode.
    int gridRows = rows;
    int gridColumns = columns;
    const bool camera = model == IpCamera || model == OtherCamera;
    if (gridRows < 1 || gridColumns < 1 || gridRows * gridColumns > 1600) {
        switch (info.motionGridMode) {
        case 0:
            gridColumns = camera || model == Nvr32 ? 16 : 15;
            gridRows = camera || model == Nvr32 ? 15 : (info.videoStandard ? 10 : 12);
            break;
        case 1:
            gridColumns = 44;
            gridRows = info.videoStandard ? 30 : 36;
            break;
        default:
            gridColumns = 20;
            gridRows = 15;
            break;
        }
    }
    const int maskAt = info.motionGridMode == 0 ? 20 : 72;
    const int maskBytes = info.motionGridMode == 0 ? 32 : 200;
    for (int row = 0; row < gridRows; ++row) {
        for (int column = 0; column < gridColumns; ++column) {
            const int n = column + gridColumns * row;
            if (n / 8 >= maskBytes || !(u8(maskAt + n / 8) & (1 << (n % 8))))
                continue;
            const QRectF cell(double(column) / gridColumns, double(row) / gridRows,
                              1.0 / gridColumns, 1.0 / gridRows);
            if (cell.intersects(area))
                return true;
        }
    }
    return false;
}
