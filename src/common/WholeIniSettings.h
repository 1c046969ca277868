#pragma once

#include <QSettings>
#include <QString>

class QRecursiveMutex;

// A settings object of the whole-ini format whose own writes are told as every settings write
// is. The toolkit writes a changed object by itself (once the event loop comes round, and when
// the object goes) and keeps the outcome to itself: a drive that refused that write, the rename
// of the file into place included, was never said. Here both go through WholeIniFormat::sync,
// and a refusal is logged with the drive's reason; the file then stays as it was and the
// changes stay pending for the next write.
class WholeIniSettings : public QSettings
{
public:
    // `lock`, when given, is held around each write (the object is shared between threads).
    WholeIniSettings(const QString &path, QRecursiveMutex *lock = nullptr);
    WholeIniSettings(Scope scope, const QString &organization, const QString &application,
                     QRecursiveMutex *lock = nullptr);
    ~WholeIniSettings() override;

    // Writes what is pending through WholeIniFormat::sync; a refusal is logged (`when` says
    // which write it was) and its reason returned in `why`. False when refused.
    bool syncTold(const char *when, QString *why = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    QRecursiveMutex *m_lock = nullptr;
};
