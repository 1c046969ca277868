#include "FuzzSupport.h"
#include "PictureReader.h"

#include <QBuffer>
#include <QImageReader>

// A map picture as the map and its grid thumbnail read it (a plan stored before the decode
// budget among them): decoded scaled to fit the budget where its decoder can, converted to the
// form the window paints. Whatever its header claims, what comes back fits the budget and the
// size asked and is ready to paint.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool prepared = [] {
        fuzz::scratch();
        // The budget follows the toolkit's limit where it is lower: the weighing is the same at
        // 16 MiB, and the decodes the fuzzer reaches end sooner.
        QImageReader::setAllocationLimit(16);
        return true;
    }();
    (void)prepared;
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return 0;
    PictureReader::Request request;
    request.formats = {"jpeg", "png"};
    request.scaleOverBudget = true;
    request.readyToPaint = true;
    // Odd inputs as the grid's thumbnail asks them (the size of its label, whatever the
    // picture's), even ones as the map (its own size, or what fits the budget).
    const bool thumbnail = size % 2 == 1;
    const QSize label(200, 150);
    if (thumbnail)
        request.scaledTo = [label](const QSize &) { return label; };
    const PictureReader::Result read = PictureReader::read(&buffer, request);
    if (!read.ok())
        return 0;
    const QImage &picture = read.picture;
    if (picture.isNull() || !PictureReader::isReadyToPaint(picture))
        std::abort();
    if (PictureReader::decodedBytes(picture.size(), picture.format())
        > PictureReader::decodeBudget())
        std::abort();
    if (thumbnail ? picture.size() != label
                  : picture.width() > read.original.width()
                        || picture.height() > read.original.height())
        std::abort();
    return 0;
}
