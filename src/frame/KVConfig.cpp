/*
 * Holds the user settings and the flags that tell which customer edition runs. Building the object
 * works out the data folder and its sub-folders, creates them except for the report folder, and
 * then ties each setting to a key name and a default, some of which are those folders.
 * setEdition() is a separate, later step that turns a company name into flag bytes through the
 * name table; companyNameOf() searches the same table the other way round. The shared instance
 * hangs on one atomic pointer and is deleted at exit.
 */
#include "KVConfig.h"

#include "VexaLog.h"

#include "AppNames.h"
#include "OwnerOnlyFolder.h"
#include "PublishOnce.h"

#include <QAtomicPointer>
#include <QDebug>
#include <QDir>

#include <atomic>

namespace {

struct EditionName
{
    const char *company;
    KVConfig::Edition edition;
    // Sets the generic flag beside the edition's own: "TROSK" sets bytes 13 and 6, so isTrosk()
    // and isGeneric() are both true, while "JORN" sets byte 12 alone.
    bool alsoGeneric;
};

// First exact match wins; a name not listed is the generic edition.
const EditionName kEditionNames[] = {
    {"Havisk", KVConfig::Havisk, false},
    {"Castrow", KVConfig::Castrow, false},
    {"Brenlow", KVConfig::Brenlow, false},
    {"Fellspar", KVConfig::Fellspar, false},
    {"Pellimar", KVConfig::Generic, false},
    {"TAMSEL", KVConfig::Generic, false},
    {"Mordane", KVConfig::Mordane, false},
    {"Stellwick", KVConfig::Stellwick, false},
    {"ORVANCE", KVConfig::Orvance, false},
    {"DUNMAR", KVConfig::Dunmar, false},
    {"JORN", KVConfig::Jorn, false},
    {"TROSK", KVConfig::Trosk, true},
    {"Wendrel", KVConfig::Wendrel, true},
    {"RUVEX", KVConfig::Ruvex, false},
    {"GARVATH", KVConfig::Garvath, true},
    {"QZARN", KVConfig::Qzarn, true},
    {"SENDRA", KVConfig::Sendra, true},
    {"TYVOLL", KVConfig::Tyvoll, true},
    {"MERROWIN", KVConfig::Merrowin, true},
    {"KOSTREL", KVConfig::Kostrel, true},
    {"DRISK", KVConfig::Drisk, true},
    {"PIRN", KVConfig::Pirn, true},
    {"MARQUELL", KVConfig::Marquell, true},
    {"ZDRAVIN", KVConfig::Zdravin, true},
    {"FALVENOR", KVConfig::Falvenor, true},
    {"HESPARO", KVConfig::Hesparo, true},
    {"CORDELIN", KVConfig::Cordelin, true},
    {"WYRRIN", KVConfig::Wyrrin, true},
    {"ZELMORA", KVConfig::Zelmora, true},
    {"Nolt", KVConfig::Nolt, false},
};

// Null until instance() first publishes a configuration, and null again once the reaper has run.
QAtomicPointer<KVConfig> g_config;

struct ConfigReaper
{
    // Takes the pointer out before deleting, so g_config does not point at a configuration that is
    // being destroyed.
    ~ConfigReaper() { delete g_config.fetchAndStoreOrdered(nullptr); }
};

} // namespace

QString KVConfig::companyNameOf(Edition e)
{
    // Needed before the search: "Pellimar" and "TAMSEL" also map to Generic, so the loop would
    // otherwise answer "Pellimar" for the generic edition.
    if (e == Generic)
        return QString();
    for (const EditionName &row : kEditionNames) {
        if (row.edition == e)
            return QString::fromLatin1(row.company);
    }
    return QString();
}

KVConfig *KVConfig::instance()
{
    // A local static is set up when the first call passes here, which is also what registers its
    // destructor to run at exit.
    static ConfigReaper reaper;
    return publishOnce(g_config, [] { return new KVConfig; });
}

KVConfig::KVConfig()
{
    // The paths are worked out once, here. homeDir() and appName() must give their final answers
    // before the first instance() call, as a later change does not move the folders.
    QDir home(homeDir());
    m_dataDir = home.absoluteFilePath(appName());
    // Made owner-only; a folder another thread made first counts as made.
    if (!ownerOnlyFolder(m_dataDir))
        qCDebug(lcFrame) << "data folder could not be created:" << m_dataDir;

    const QDir data(m_dataDir);
    m_pictureDir = data.absoluteFilePath(QStringLiteral("picture"));
    m_videoDir = data.absoluteFilePath(QStringLiteral("video"));
    m_reportDir = data.absoluteFilePath(QStringLiteral("report"));
    m_configDir = data.absoluteFilePath(QStringLiteral("config"));
    m_logDir = data.absoluteFilePath(QStringLiteral("log"));
    m_alarmConfigDir = data.absoluteFilePath(QStringLiteral("alarmConfig"));
    // "report" stays a path only: whoever writes a report creates it.
    const QStringList created{m_pictureDir, m_videoDir, m_configDir, m_logDir, m_alarmConfigDir};
    // A folder that cannot be made is only logged: construction goes on and the path stays set, so
    // having a path does not prove that the folder exists.
    for (const QString &dir : created) {
        if (!ownerOnlyFolder(dir))
            qCDebug(lcFrame) << "data sub-folder could not be created:" << dir;
    }

    // The four sound settings share this default, which lies in the program's folder and not in
    // the data folder.
    const QString alarmWav = QDir(programDir()).absoluteFilePath(QStringLiteral("Alarm.WAV"));

    // A new setting needs a member, a line here and an entry in allKeys(). A key left out here
    // stays a default-constructed ConfigKey, and one left out of allKeys() is missed by whoever
    // walks that list.
    m_twoLevelPermission = ConfigKey("function-customize/two_level_permission", false);
    m_autoCreateSuper = ConfigKey("function-customize/auto_create_super", false);
    m_languageMask = ConfigKey("function-customize/LanguageMask", 0u);
    m_languageCurrent = ConfigKey("function-customize/LanguageCurrent", 0u);
    m_mainWindowFullScreen = ConfigKey("mainwindow/fullscreen", false);
    m_mainWindowSize = ConfigKey("mainwindow/size", QSize(1024, 768));
    m_logKeepingTime = ConfigKey("gen/logkeepingtime", 0);
    m_autoLogin = ConfigKey("gen/autologin", false);
    m_autoLoginUserName = ConfigKey("autoLogin/username", QString());
    m_autoLoginToken = ConfigKey("autoLogin/token", QString());
    m_enableMultiSound = ConfigKey("gen/enablemultisound", false);
    m_autoOpenSound = ConfigKey("gen/autoopensound", false);
    m_liveViewStatus = ConfigKey("gen/liveviewstatus", true);
    // These defaults, and the one for "file/log" below, are the folder paths set above, so the
    // paths have to be filled in before the keys are made.
    m_picturePath = ConfigKey("file/picture", m_pictureDir);
    m_videoPath = ConfigKey("file/video", m_videoDir);
    m_reportPath = ConfigKey("file/report", m_reportDir);
    m_diskFree = ConfigKey("file/DiskFree", 600);
    m_recordType = ConfigKey("file/RecordType", 0);
    m_isSetDiskFree = ConfigKey("file/IsSetDiskFree", true);
    m_logPath = ConfigKey("file/log", m_logDir);
    m_soundMotionDetection = ConfigKey("sound/motiondetection", alarmWav);
    m_soundVideoException = ConfigKey("sound/videoexception", alarmWav);
    m_soundAlarmInput = ConfigKey("sound/alarminput", alarmWav);
    m_soundDeviceException = ConfigKey("sound/deviceexception", alarmWav);
    m_screenAutoSwitchInterval = ConfigKey("screenAutoSwitch/interval", 1);
    m_screenAutoSwitchForceSync = ConfigKey("screenAutoSwitch/forceSync", false);
    m_screenAutoSwitchIsOn = ConfigKey("screenAutoSwitch/isOn", false);
    m_localRecordSaveIsCover = ConfigKey("localRecord/saveIsCover", true);
    m_localRecordAutoCover = ConfigKey("localRecord/autoCover", true);
    m_localRecordDurationDays = ConfigKey("localRecord/durationDays", 30);
    m_alarmSubscribedDevices = ConfigKey("alarmSubscribedDevice/values", QVariantList());
}

int KVConfig::recordFileType() const
{
    const int type = m_recordType.intValue();
    if (type == 0 || type == 1)
        return type;
    static std::atomic_bool told{false};
    // exchange() returns the old value, so only the first caller in the process logs, even when
    // several threads ask at once. A different bad value met later is refused without another
    // line.
    if (!told.exchange(true))
        qCWarning(lcFrame) << "file/RecordType" << type << "is not a record file type;"
                           << "files are written as .rf";
    return 0;
}

QString KVConfig::backupDir() const
{
    // Worked out on each call; the constructor does not create this folder as it does the others.
    return QDir(m_dataDir).absoluteFilePath(QStringLiteral("backup"));
}

QList<const ConfigKey *> KVConfig::allKeys() const
{
    // The pointers lead to this object's own members, so they are valid only as long as this
    // configuration lives.
    return {&m_twoLevelPermission, &m_autoCreateSuper, &m_languageMask, &m_languageCurrent,
            &m_mainWindowFullScreen, &m_mainWindowSize, &m_logKeepingTime, &m_autoLogin,
            &m_autoLoginUserName, &m_autoLoginToken, &m_enableMultiSound, &m_autoOpenSound,
            &m_liveViewStatus,
            &m_picturePath, &m_videoPath, &m_reportPath, &m_diskFree, &m_recordType,
            &m_isSetDiskFree, &m_logPath, &m_soundMotionDetection, &m_soundVideoException,
            &m_soundAlarmInput, &m_soundDeviceException, &m_screenAutoSwitchInterval,
            &m_screenAutoSwitchForceSync, &m_screenAutoSwitchIsOn, &m_localRecordSaveIsCover,
            &m_localRecordAutoCover, &m_localRecordDurationDays, &m_alarmSubscribedDevices};
}

// Finds the table row for the company and sets its flag, or the generic flag alone when no row
// matches. Since the match is exact, "havisk" in small letters ends up generic.
void KVConfig::setEdition(const QString &company, const QString &version, bool alarmSound)
{
    m_customCode = 15;
    // Start from a clean slate so that a second call cannot leave an earlier edition's flag set.
    std::fill(std::begin(m_editionFlags), std::end(m_editionFlags), 0);

    const EditionName *match = nullptr;
    for (const EditionName &e : kEditionNames) {
        if (company == QLatin1String(e.company)) {
            match = &e;
            break;
        }
    }
    if (match) {
        // The enum value is the byte's index, so each edition in the table must stay below
        // EditionCount; Nolt, at 31, takes the last of the 32 bytes.
        m_editionFlags[match->edition] = 1;
        if (match->alsoGeneric)
            m_editionFlags[Generic] = 1;
        // This changes a user setting and not a flag: the clearing at the top does not undo it, so
        // a later call with another company leaves it as it is.
        if (match->edition == Stellwick)
            m_enableMultiSound.setBool(true);
    } else {
        m_editionFlags[Generic] = 1;
    }

    // Kept as given even when no row matched, so the name can be one that the table does not know
    // while the edition is generic.
    m_companyName = company;
    m_version = version;
    m_alarmSound = alarmSound;
    m_largeGrid = false;
    qCDebug(lcFrame) << "int" << int(m_alarmSound) << m_version << m_companyName;
}
