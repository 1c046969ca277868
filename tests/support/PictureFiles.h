#pragma once

// Picture files at the limits, for the tests and benchmarks of the picture readers: a PNG of
// 16000 x 16000 pixels in about a megabyte, written row by row so that making it never holds
// its 256 MB of pixels, and a small PNG followed by a hole. Needs ZLIB::ZLIB.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace PictureFiles {

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(::crc32(0, reinterpret_cast<const Bytef *>(body.constData()),
                                          uInt(body.size()))),
                          crc.data());
    return chunk + crc;
}

// Deflates the rows `rowAt(y)` (each with its filter byte) of a picture `height` rows high into
// IDAT chunks and ends the file.
template<typename RowAt>
inline bool writePngRows(QFile &file, int height, RowAt rowAt)
{
    z_stream zs{};
    if (deflateInit(&zs, 6) != Z_OK)
        return false;
    QByteArray out(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (int y = 0; y <= height && ok; ++y) {
        const bool last = y == height;
        QByteArray row = last ? QByteArray() : rowAt(y);
        zs.next_in = reinterpret_cast<Bytef *>(row.data());
        zs.avail_in = uInt(row.size());
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            const int rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const int produced = out.size() - int(zs.avail_out);
            if (produced > 0)
                ok = file.write(pngChunk("IDAT", out.left(produced))) > 0;
        } while (ok && zs.avail_out == 0);
    }
    deflateEnd(&zs);
    file.write(pngChunk("IEND", QByteArray()));
    return ok && file.error() == QFileDevice::NoError;
}

// The signature and header of a PNG of width x height, `bits` a sample, of `colourType` (0 grey,
// 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA); a palette picture gets a grey palette of 256.
inline bool writePngHead(QFile &file, int width, int height, int bits, int colourType)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = char(bits);
    header[9] = char(colourType);
    file.write(pngChunk("IHDR", header));
    if (colourType == 3) {
        QByteArray palette;
        for (int i = 0; i < 256; ++i)
            palette += QByteArray(3, char(i));
        file.write(pngChunk("PLTE", palette));
    }
    return true;
}

// A grey PNG of width x height pixels: a floor plan's white with a dark line every 64 rows
// and columns. False when it cannot be written.
inline bool writeLargePng(const QString &path, int width, int height)
{
    QFile file(path);
    if (!writePngHead(file, width, height, 8, 0))
        return false;
    QByteArray plain(width + 1, '\xf0');
    plain[0] = 0; // no filter
    for (int x = 1; x <= width; x += 64)
        plain[x] = '\x20';
    QByteArray line(width + 1, '\x20');
    line[0] = 0;
    return writePngRows(file, height, [&](int y) { return y % 64 == 0 ? line : plain; });
}

// A PNG of width x height of one pattern, `bits` a sample, of `colourType` (as writePngHead),
// written row by row: a picture whose decode would be huge costs its file's few bytes.
inline bool writePlainPng(const QString &path, int width, int height, int bits, int colourType)
{
    QFile file(path);
    if (!writePngHead(file, width, height, bits, colourType))
        return false;
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    QByteArray row(1 + (qint64(width) * bits * channels + 7) / 8, '\x5a');
    row[0] = 0;
    return writePngRows(file, height, [&](int) { return row; });
}

// A small real PNG followed by `holeBytes` of hole (the file's apparent size grows, its
// blocks do not).
inline bool writePngWithHole(const QString &path, QSize size, qint64 holeBytes)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !picture.save(&file, "PNG"))
        return false;
    return file.resize(file.size() + holeBytes);
}

} // namespace PictureFiles
