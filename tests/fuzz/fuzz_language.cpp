#include "FuzzSupport.h"
#include "LanguageTable.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::scratch();
    QByteArray input = fuzz::bytes(data, size);
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    LanguageTable table;
    table.parse(&buffer);
    // Every id the table claims must be readable, and one past it empty.
    for (int i = 0; i <= table.count(); ++i)
        (void)table.text(i);
    if (!table.text(table.count()).isEmpty())
        std::abort();
    return 0;
}
