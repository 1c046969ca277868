-- Template of the user database; the build turns it into default.db in the program directory.
--
-- Rules every later edit must keep, because a backed-up database of an older version is copied
-- into a fresh copy of this template by column name after an update:
--   * add columns, never drop or rename one; give every added column a DEFAULT;
--   * declare integer columns exactly INTEGER, text columns TEXT, real columns REAL;
--   * never put the letters "old" into a table name (such tables are not restored);
--   * the template holds no rows.
-- IDs that other tables, files or caches refer to are AUTOINCREMENT, so a deleted ID is never
-- given to a new row. The device and group tree tables come before TUser so that databases made
-- from this template list them first.
PRAGMA foreign_keys = ON;
PRAGMA user_version = 1;

BEGIN;

CREATE TABLE TDevice (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    Address TEXT,
    DeviceID TEXT,
    IDType INTEGER,
    Port INTEGER,
    User TEXT,
    Password TEXT,
    ChannelNum INTEGER,
    IsVirtualDevice INTEGER DEFAULT 0,
    FactoryType INTEGER DEFAULT 0
);

CREATE TABLE TGroup (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    OrderNum INTEGER
);

CREATE TABLE TGroupDevice (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    DeviceID INTEGER REFERENCES TDevice(ID) ON DELETE CASCADE,
    GroupID INTEGER REFERENCES TGroup(ID) ON DELETE CASCADE,
    OrderNum INTEGER
);
CREATE INDEX IX_TGroupDevice_Group ON TGroupDevice(GroupID, OrderNum);
CREATE INDEX IX_TGroupDevice_Device ON TGroupDevice(DeviceID);

CREATE TABLE TGroupChannel (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    GroupDeviceID INTEGER REFERENCES TGroupDevice(ID) ON DELETE CASCADE,
    "NO" INTEGER,
    StreamType INTEGER DEFAULT 1,
    StreamContent INTEGER DEFAULT 1,
    StreamProtocol INTEGER DEFAULT 1,
    OrderNum INTEGER,
    VirtualChID INTEGER DEFAULT 0
);
CREATE INDEX IX_TGroupChannel_GroupDevice ON TGroupChannel(GroupDeviceID, OrderNum);

-- Channels of virtual devices. No key on RealDeviceID: a virtual channel whose real device is
-- gone loads unbound rather than vanishing behind the in-memory list's back.
CREATE TABLE TVirtualChannel (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    VirtualDeviceID INTEGER REFERENCES TDevice(ID) ON DELETE CASCADE,
    RealDeviceID INTEGER,
    ChannelNo INTEGER,
    RowNo INTEGER
);
CREATE INDEX IX_TVirtualChannel_Device ON TVirtualChannel(VirtualDeviceID, RowNo);

-- ParentUserID must default to NULL: the super user has no parent.
CREATE TABLE TUser (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    Password TEXT,
    Type INTEGER,
    ParentUserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    LoginTimes INTEGER DEFAULT 0,
    LastLoginTime TEXT DEFAULT '',
    DeviceOP INTEGER,
    GroupOP INTEGER,
    LogOP INTEGER,
    EmapOP INTEGER,
    LocalRecordSchuOP INTEGER,
    AlarmConfig INTEGER,
    GetReportOP INTEGER,
    AutoLoginToken TEXT DEFAULT ''
);
CREATE INDEX IX_TUser_Parent ON TUser(ParentUserID);

CREATE TABLE TDeviceRight (
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    DeviceID INTEGER REFERENCES TDevice(ID) ON DELETE CASCADE,
    DeviceConfig INTEGER,
    Dualtalk INTEGER
);
CREATE INDEX IX_TDeviceRight_User ON TDeviceRight(UserID, DeviceID);
CREATE INDEX IX_TDeviceRight_Device ON TDeviceRight(DeviceID);

CREATE TABLE TChannelRight (
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    GroupChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    LiveView INTEGER,
    PTZControl INTEGER,
    Capture INTEGER,
    Record INTEGER,
    Playback INTEGER,
    DownloadRecord INTEGER,
    RemoteRecord INTEGER,
    LocalPlayBack INTEGER
);
CREATE INDEX IX_TChannelRight_User ON TChannelRight(UserID, GroupChannelID);
CREATE INDEX IX_TChannelRight_Channel ON TChannelRight(GroupChannelID);

-- Logs. Location columns stay NULL when a row has no such location (0 would break the keys).
CREATE TABLE TSystemLog (
    ID INTEGER PRIMARY KEY,
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    HappenTime DATETIME,
    LogType INTEGER,
    Content TEXT,
    Comment TEXT DEFAULT ''
);
CREATE INDEX IX_TSystemLog_Time ON TSystemLog(HappenTime);
CREATE INDEX IX_TSystemLog_User ON TSystemLog(UserID);
-- Every log filter reads its page through an index in time order.
CREATE INDEX IX_TSystemLog_TypeTime ON TSystemLog(LogType, HappenTime);
CREATE INDEX IX_TSystemLog_UserTime ON TSystemLog(UserID, HappenTime);

CREATE TABLE TOperationLog (
    ID INTEGER PRIMARY KEY,
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    GroupID INTEGER REFERENCES TGroup(ID) ON DELETE CASCADE,
    GroupDeviceID INTEGER REFERENCES TGroupDevice(ID) ON DELETE CASCADE,
    GroupChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    HappenTime DATETIME,
    LogType INTEGER,
    Content TEXT,
    Comment TEXT DEFAULT ''
);
CREATE INDEX IX_TOperationLog_Time ON TOperationLog(HappenTime);
CREATE INDEX IX_TOperationLog_User ON TOperationLog(UserID);
CREATE INDEX IX_TOperationLog_Group ON TOperationLog(GroupID);
CREATE INDEX IX_TOperationLog_GroupDevice ON TOperationLog(GroupDeviceID);
CREATE INDEX IX_TOperationLog_GroupChannel ON TOperationLog(GroupChannelID);
CREATE INDEX IX_TOperationLog_TypeTime ON TOperationLog(LogType, HappenTime);
CREATE INDEX IX_TOperationLog_UserTime ON TOperationLog(UserID, HappenTime);
CREATE INDEX IX_TOperationLog_GroupTime ON TOperationLog(GroupID, HappenTime);
CREATE INDEX IX_TOperationLog_GroupDeviceTime ON TOperationLog(GroupDeviceID, HappenTime);
CREATE INDEX IX_TOperationLog_GroupChannelTime ON TOperationLog(GroupChannelID, HappenTime);

CREATE TABLE TAlarmLog (
    ID INTEGER PRIMARY KEY,
    UserID INTEGER REFERENCES TUser(ID) ON DELETE CASCADE,
    GroupID INTEGER REFERENCES TGroup(ID) ON DELETE CASCADE,
    GroupDeviceID INTEGER REFERENCES TGroupDevice(ID) ON DELETE CASCADE,
    GroupChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    HappenTime DATETIME,
    LogType INTEGER,
    Content INTEGER,
    Comment TEXT DEFAULT ''
);
CREATE INDEX IX_TAlarmLog_Time ON TAlarmLog(HappenTime);
CREATE INDEX IX_TAlarmLog_User ON TAlarmLog(UserID);
CREATE INDEX IX_TAlarmLog_Group ON TAlarmLog(GroupID);
CREATE INDEX IX_TAlarmLog_GroupDevice ON TAlarmLog(GroupDeviceID);
CREATE INDEX IX_TAlarmLog_GroupChannel ON TAlarmLog(GroupChannelID);
CREATE INDEX IX_TAlarmLog_TypeTime ON TAlarmLog(LogType, HappenTime);
CREATE INDEX IX_TAlarmLog_UserTime ON TAlarmLog(UserID, HappenTime);
CREATE INDEX IX_TAlarmLog_GroupTime ON TAlarmLog(GroupID, HappenTime);
CREATE INDEX IX_TAlarmLog_GroupDeviceTime ON TAlarmLog(GroupDeviceID, HappenTime);
CREATE INDEX IX_TAlarmLog_GroupChannelTime ON TAlarmLog(GroupChannelID, HappenTime);

-- Alarm linkage: a strategy holds one configuration per alarm kind (0 motion, 1 alarm input,
-- 2 video loss); channels are assigned to strategies.
CREATE TABLE TAlarmConfigStrategy (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT
);

CREATE TABLE TAlarmConfig (
    ID INTEGER PRIMARY KEY,
    StrategyID INTEGER REFERENCES TAlarmConfigStrategy(ID) ON DELETE CASCADE,
    TriggerCapture INTEGER DEFAULT 0,
    TriggerRecord INTEGER DEFAULT 0,
    TriggerRecordTime INTEGER DEFAULT 1,
    TriggerPopup INTEGER DEFAULT 0,
    TriggerPopupTime INTEGER DEFAULT 1,
    TriggerSound INTEGER DEFAULT 0,
    SoundFilePath TEXT DEFAULT '',
    CapturePicCount INTEGER DEFAULT 0,
    AlarmType INTEGER
);
CREATE INDEX IX_TAlarmConfig_Strategy ON TAlarmConfig(StrategyID, AlarmType);

CREATE TABLE TChannelAlarmStrategy (
    ChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    StrategyID INTEGER REFERENCES TAlarmConfigStrategy(ID) ON DELETE CASCADE
);
CREATE INDEX IX_TChannelAlarmStrategy_Channel ON TChannelAlarmStrategy(ChannelID);
CREATE INDEX IX_TChannelAlarmStrategy_Strategy ON TChannelAlarmStrategy(StrategyID);

-- Local recording.
CREATE TABLE TLocalRecordStrategy (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    LocalRecordStreamType INTEGER DEFAULT 0,
    SwitchFileTime INTEGER DEFAULT 30
);

-- Week rows carry 48-bit half-hour masks. No key on StrategyID: the rows of a deleted strategy are
-- rewritten at every close, which a key would make fail.
CREATE TABLE TLocalRecordStrategyTime (
    ID INTEGER PRIMARY KEY,
    weekDay INTEGER,
    NomalRecord INTEGER DEFAULT 0,
    MotionRecord INTEGER DEFAULT 0,
    AlarmRecord INTEGER DEFAULT 0,
    StrategyID INTEGER
);
CREATE INDEX IX_TLocalRecordStrategyTime_Strategy ON TLocalRecordStrategyTime(StrategyID);

CREATE TABLE TLocalRecordSchedule (
    ChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    StrategyID INTEGER REFERENCES TLocalRecordStrategy(ID) ON DELETE CASCADE,
    IsChecked INTEGER DEFAULT 0,
    IsStart INTEGER DEFAULT 0
);
CREATE INDEX IX_TLocalRecordSchedule_Channel ON TLocalRecordSchedule(ChannelID);
CREATE INDEX IX_TLocalRecordSchedule_Strategy ON TLocalRecordSchedule(StrategyID);

-- The index of recorded files. No keys: the files outlive their channel, and the disk policy still
-- needs these rows to delete the oldest days.
CREATE TABLE TLocalRecordFileInfo (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    GroupDevId INTEGER,
    ChannelId INTEGER,
    filePath TEXT,
    SaveTime TEXT,
    StartTime TEXT DEFAULT '',
    EndTime TEXT DEFAULT '',
    -- 'UTC': the three times are UTC; '' (rows of older versions): local time, converted once.
    TimeBase TEXT DEFAULT '',
    -- The mark the client left in the save folder the file was written in: a missing file's
    -- row goes only on the drive that carries it. '' (older versions): learnt from the drive
    -- its file is found on.
    DriveMark TEXT DEFAULT ''
);
CREATE INDEX IX_TLocalRecordFileInfo_SaveTime ON TLocalRecordFileInfo(SaveTime);
-- One row per file: UX_TLocalRecordFileInfo_filePath (unique filePath) is added by the index's
-- load, not here, after it folded the copies an older database may hold of a file; start-up's
-- repair from this template would meet those copies.

-- E-maps and their hot spots (Type 0, ChannelID set) and hot regions (Type 1, LinkMapID set).
CREATE TABLE TEmap (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Name TEXT,
    Path TEXT,
    ZoomRate REAL DEFAULT 0,
    CoordinateX REAL DEFAULT 0,
    CoordinateY REAL DEFAULT 0,
    Width REAL DEFAULT 0,
    Height REAL DEFAULT 0
);

CREATE TABLE TEmapObject (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CoordinateX REAL DEFAULT 0,
    CoordinateY REAL DEFAULT 0,
    Type INTEGER,
    EmapID INTEGER REFERENCES TEmap(ID) ON DELETE CASCADE,
    ChannelID INTEGER REFERENCES TGroupChannel(ID) ON DELETE CASCADE,
    LinkMapID INTEGER REFERENCES TEmap(ID) ON DELETE CASCADE,
    Name TEXT,
    ColorName TEXT
);
CREATE INDEX IX_TEmapObject_Emap ON TEmapObject(EmapID);
CREATE INDEX IX_TEmapObject_Channel ON TEmapObject(ChannelID);
CREATE INDEX IX_TEmapObject_LinkMap ON TEmapObject(LinkMapID);

-- What the logs keep about themselves, by name: the clock log retention trusts, and the last
-- batch of rows kept across an exit that reached the tables (so a batch is never written twice).
CREATE TABLE TLogState (
    Name TEXT PRIMARY KEY,
    Value TEXT
);

-- Every administrator (user type 1) gets all rights on each new device and group channel.
CREATE TRIGGER Insert_Device AFTER INSERT ON TDevice
BEGIN
    INSERT INTO TDeviceRight (UserID, DeviceID, DeviceConfig, Dualtalk)
        SELECT ID, NEW.ID, 1, 1 FROM TUser WHERE Type = 1;
END;

CREATE TRIGGER Insert_GroupChannel AFTER INSERT ON TGroupChannel
BEGIN
    INSERT INTO TChannelRight (UserID, GroupChannelID, LiveView, PTZControl, Capture, Record,
                               Playback, DownloadRecord, RemoteRecord, LocalPlayBack)
        SELECT ID, NEW.ID, 1, 1, 1, 1, 1, 1, 1, 1 FROM TUser WHERE Type = 1;
END;

COMMIT;
