#pragma once

#include "ConfigKey.h"

#include <QString>

// The process-wide configuration: which customer edition runs, the values start-up reads from
// "default.ini", and one ConfigKey per user setting. Created on first use (KVConfig::instance or
// Model_ServiceLocator::getConfig), never destroyed before exit. The flags and texts are written
// on the GUI thread during start-up and read from any thread afterwards.
class KVConfig
{
public:
    // Byte index of each edition flag; bytes 3, 4 and 7 belong to no edition.
    enum Edition {
        Havisk = 0,
        Castrow = 1,
        Brenlow = 2,
        Fellspar = 5,
        Generic = 6,
        Mordane = 8,
        Stellwick = 9,
        Orvance = 10,
        Dunmar = 11,
        Jorn = 12,
        Trosk = 13,
        Wendrel = 14,
        Ruvex = 15,
        Garvath = 16,
        Qzarn = 17,
        Sendra = 18,
        Tyvoll = 19,
        Merrowin = 20,
        Kostrel = 21,
        Drisk = 22,
        Pirn = 23,
        Marquell = 24,
        Zdravin = 25,
        Falvenor = 26,
        Hesparo = 27,
        Cordelin = 28,
        Wyrrin = 29,
        Zelmora = 30,
        Nolt = 31,
    };
    static constexpr int EditionCount = 32;

    static KVConfig *instance();

    // Sets the edition flags from the company name (exact, case-sensitive match; anything else
    // is the generic edition), stores the three values from "default.ini", clears the large-grid
    // flag.
    void setEdition(const QString &company, const QString &version, bool alarmSound);

    bool isEdition(Edition e) const { return m_editionFlags[e] != 0; }
    // The company name that sets an edition's flag, as "default.ini" gives it; empty for the
    // generic edition and for a byte no edition owns.
    static QString companyNameOf(Edition e);
    bool isHavisk() const { return isEdition(Havisk); }
    bool isCastrow() const { return isEdition(Castrow); }
    bool isBrenlow() const { return isEdition(Brenlow); }
    bool isFellspar() const { return isEdition(Fellspar); }
    bool isGeneric() const { return isEdition(Generic); }
    bool isMordane() const { return isEdition(Mordane); }
    bool isStellwick() const { return isEdition(Stellwick); }
    bool isOrvance() const { return isEdition(Orvance); }
    bool isDunmar() const { return isEdition(Dunmar); }
    bool isJorn() const { return isEdition(Jorn); }
    bool isTrosk() const { return isEdition(Trosk); }
    bool isWendrel() const { return isEdition(Wendrel); }
    bool isRuvex() const { return isEdition(Ruvex); }
    bool isGarvath() const { return isEdition(Garvath); }
    bool isQzarn() const { return isEdition(Qzarn); }
    bool isSendra() const { return isEdition(Sendra); }
    bool isTyvoll() const { return isEdition(Tyvoll); }
    bool isMerrowin() const { return isEdition(Merrowin); }
    bool isKostrel() const { return isEdition(Kostrel); }
    bool isNolt() const { return isEdition(Nolt); }
    bool isDrisk() const { return isEdition(Drisk); }
    bool isPirn() const { return isEdition(Pirn); }
    bool isMarquell() const { return isEdition(Marquell); }
    bool isZdravin() const { return isEdition(Zdravin); }
    bool isFalvenor() const { return isEdition(Falvenor); }
    bool isHesparo() const { return isEdition(Hesparo); }
    bool isCordelin() const { return isEdition(Cordelin); }
    bool isWyrrin() const { return isEdition(Wyrrin); }
    bool isZelmora() const { return isEdition(Zelmora); }

    // The data folder (home + appName) and its sub-folders.
    const QString &dataDir() const { return m_dataDir; }
    const QString &pictureDir() const { return m_pictureDir; }
    const QString &videoDir() const { return m_videoDir; }
    const QString &reportDir() const { return m_reportDir; }
    const QString &configDir() const { return m_configDir; }
    const QString &logDir() const { return m_logDir; }
    const QString &alarmConfigDir() const { return m_alarmConfigDir; }
    QString backupDir() const;

    // The kind of local record file "file/RecordType" chooses: 0 ".rf", 1 ".avi". Any other
    // value is refused and read as 0: a file without an extension would be written, and no
    // search would find it again.
    int recordFileType() const;

    // Edition flags, one byte each (index = Edition).
    unsigned char m_editionFlags[EditionCount] = {};
    QString m_companyName;
    QString m_version;
    // "file:///" URL of an application installer downloaded by the update check; empty if none.
    QString m_installerUrl;
    bool m_alarmSound = false;
    // 128-channel live view; cleared by setEdition and set by nothing.
    bool m_largeGrid = false;
    int m_customCode = 0;

    ConfigKey m_twoLevelPermission;
    ConfigKey m_autoCreateSuper;
    ConfigKey m_languageMask;
    ConfigKey m_languageCurrent;
    ConfigKey m_mainWindowFullScreen;
    ConfigKey m_mainWindowSize;
    ConfigKey m_logKeepingTime;
    ConfigKey m_autoLogin;
    ConfigKey m_autoLoginUserName;
    // The secret of the automatic login: only its salted digest is kept in the user's row.
    ConfigKey m_autoLoginToken;
    ConfigKey m_enableMultiSound;
    ConfigKey m_autoOpenSound;
    ConfigKey m_liveViewStatus;
    ConfigKey m_picturePath;
    ConfigKey m_videoPath;
    ConfigKey m_reportPath;
    ConfigKey m_diskFree;
    ConfigKey m_recordType;
    ConfigKey m_isSetDiskFree;
    ConfigKey m_logPath;
    ConfigKey m_soundMotionDetection;
    ConfigKey m_soundVideoException;
    ConfigKey m_soundAlarmInput;
    ConfigKey m_soundDeviceException;
    ConfigKey m_screenAutoSwitchInterval;
    ConfigKey m_screenAutoSwitchForceSync;
    ConfigKey m_screenAutoSwitchIsOn;
    ConfigKey m_localRecordSaveIsCover;
    ConfigKey m_localRecordAutoCover;
    ConfigKey m_localRecordDurationDays;
    ConfigKey m_alarmSubscribedDevices;

    // Every key above, in table order.
    QList<const ConfigKey *> allKeys() const;

    // Builds a configuration for the current homeDir(), appName() and programDir(), creating the
    // data folder and its sub-folders. instance() uses it once; tests may build their own.
    KVConfig();

private:
    KVConfig(const KVConfig &) = delete;
    KVConfig &operator=(const KVConfig &) = delete;

    QString m_dataDir;
    QString m_pictureDir;
    QString m_videoDir;
    QString m_reportDir;
    QString m_configDir;
    QString m_logDir;
    QString m_alarmConfigDir;
};
