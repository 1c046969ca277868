/*
 * Opens a sound file through the guarded reader, then tests its 12-byte header.
 */
#include "AlarmSoundFile.h"

#include "GuardedFileReader.h"
#include "LanguageTable.h"

#include <QFile>

namespace {
constexpr int TextNotASound = 5277;
} // namespace

namespace AlarmSoundFile {

QString refusal(const QString &path)
{
    using Guard = GuardedFileReader;
    QFile file;
    const Guard::Refusal looked = Guard::look(path, MaxBytes, &file);
    if (looked != Guard::Refusal::None)
        return Guard::refusalText(looked, MaxBytes);
    const QByteArray head = file.read(12);
    // Bytes 4 to 7 hold the RIFF size, which varies and is not compared; a file under 12 bytes is
    // refused too.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return getText(TextNotASound);
    return QString();
}

} // namespace AlarmSoundFile
