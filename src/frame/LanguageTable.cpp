#include "LanguageTable.h"

#include "RegularFile.h"
#include "BlankTexts.h"
#include "BoundedXmlReader.h"
#include "VexaLog.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

namespace {
QAtomicPointer<LanguageTable> g_table;

// The ids already warned about for the loaded table: a page asks for its texts every time it
// opens, and one line an id says all there is to say.
QMutex g_warnedMutex;
QSet<int> g_warnedIds;

void warnNoWords(int id)
{
    if (BlankTexts::contains(id))
        return;
    {
        QMutexLocker lock(&g_warnedMutex);
        if (g_warnedIds.contains(id))
            return;
        g_warnedIds.insert(id);
    }
    qCWarning(lcFrame).noquote() << LanguageTexts::kNoWordsWarning << id;
}

void forgetWarnings()
{
    QMutexLocker lock(&g_warnedMutex);
    g_warnedIds.clear();
}
} // namespace

void LanguageTable::parse(const QString &path)
{
    qCDebug(lcFrame) << "language file:" << path;
    QFile file;
    QString why;
    // Looked at before it is read: a FIFO in its place would hold start-up for ever.
    if (!openRegularFile(file, path, &why)) {
        if (QFileInfo::exists(path))
            qCWarning(lcFrame) << "language file" << path << "is not loaded (" << why
                               << "); texts stay empty";
        else
            qCDebug(lcFrame) << "no language file" << path << "; texts stay empty";
        m_count = m_texts.size();
        return;
    }
    // A language file is well under a megabyte; a huge one would hold start-up for minutes
    // and take hundreds of megabytes.
    if (file.size() > kMaxFileBytes) {
        qCWarning(lcFrame) << "language file" << path << "is larger than" << kMaxFileBytes
                           << "bytes and is not loaded; texts stay empty";
        m_count = m_texts.size();
        return;
    }
    parse(&file);
}

void LanguageTable::parse(QIODevice *device)
{
    BoundedXmlReader reader(device, {kMaxDepth, kMaxElements});
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.xml().isStartElement() && reader.xml().name() == QLatin1String("string")) {
            const QString text = reader.readElementText();
            // An element cut off by the error is not a text: ids must not point at fragments.
            if (!reader.hasError())
                m_texts.append(text);
        }
    }
    // Said on the error output like a file too large: the texts after this point stay empty.
    if (reader.hasError())
        qCWarning(lcFrame) << "language file refused at line" << reader.lineNumber() << ":"
                         << reader.errorString() << "- keeping the" << m_texts.size()
                         << "texts read before it";
    m_count = m_texts.size();
}

QString LanguageTable::text(int index) const
{
    if (index < 0 || index >= m_count)
        return QString();
    return m_texts.at(index);
}

void LanguageTable::clear()
{
    m_texts.clear();
    m_count = 0;
}

void loadLanguage(const QString &path)
{
    auto *table = new LanguageTable;
    table->parse(path);
    delete g_table.fetchAndStoreOrdered(table);
    forgetWarnings();
}

QString getText(int id)
{
    const LanguageTable *table = g_table.loadAcquire();
    if (!table)
        return QString();
    QString text = table->text(id);
    // A table without texts (a missing or unreadable file) was reported when it was read; a
    // warning for every id after it would bury that line.
    if (text.isEmpty() && table->count() > 0)
        warnNoWords(id);
    return text;
}

void unloadLanguage()
{
    LanguageTable *table = g_table.fetchAndStoreOrdered(nullptr);
    if (table) {
        table->clear();
        delete table;
    }
    forgetWarnings();
}
