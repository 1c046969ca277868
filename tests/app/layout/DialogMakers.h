/*
 * Supplies dialog tests with ready-made widgets from one fixed table that pairs a row name with a
 * function building the widget. addDialogRows turns the table into test rows that carry only an
 * index, and a test gets its maker back by looking that index up in dialogMakers(). It then calls
 * the maker with a device, such as the one registerWalkDevice returns. Every call builds a new
 * widget, so a QApplication must exist by then. No pointer to the widget is kept here, so deleting
 * it falls to the caller.
 */
#pragma once

// Every dialog content of the client that a walk shows in its frame, by name: made on their
// own, each with the device a walk registered where it needs one.

#include "About.h"
#include "DevicesTestEnv.h"
#include "CAppUpdateProgress.h"
#include "CheckCurrentPassword.h"
#include "ContactUs.h"
#include "CopyWidget.h"
#include "KVEmapObject.h"
#include "KVPreviewVideoForEmap.h"
#include "KvDateTimeEditPopup.h"
#include "ProgressDialog.h"
#include "Widget_Account_Add.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Lock.h"
#include "Widget_Account_Login.h"
#include "Widget_ChangePwd.h"
#include "Widget_Config.h"
#include "Widget_Device_Add.h"
#include "Widget_Device_Group_Input.h"
#include "Widget_MainView_PTZ_Patrol.h"
#include "Widget_Menu_OpenLog.h"
#include "Widget_Menu_OpenPicture.h"
#include "Widget_Menu_OpenVideo.h"
#include "Widget_Playback_FileDownload.h"
#include "Widget_emap_modify_object.h"
#include "widget_mainview_ptz_preset_informatiom.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QtTest>

#include <functional>

// A declaration is enough here, since the device pointer is only handed on and never dereferenced
// in this header.
class KVDevice;

using DialogMaker = std::function<QWidget *(KVDevice *)>;

// The download dialog on its page by date, where the date fields are.
inline QWidget *downloadByDate()
{
    auto *download = new Widget_Playback_FileDownload(nullptr, nullptr);
    // The stack is found by its object name, and findChild returns null when no child has it, so
    // renaming it in the dialog's form breaks this line. Pages count from 0, so index 1 is the
    // second page.
    download->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
    return download;
}

// The E-map's form for a hot spot or hot region; the record lives as long as the application.
inline QWidget *mapObjectForm(quint8 kind)
{
    // Each call makes a record of its own, so two forms never share one. Its parent is the
    // application object, which must therefore exist already.
    auto *record = new KVEmapObject(qApp);
    // Kind and name are filled in before the form is constructed, so the constructor is already
    // handed a complete record.
    record->Type = kind;
    record->Name = QStringLiteral("Entrance");
    return new Widget_emap_modify_object(record);
}

inline QWidget *copyTo(int channels)
{
    // ~quint64(0) has all 64 bits set whatever the channel count: for 16 channels, bits 16 to 63
    // are set too. The rows for 16, 32 and 64 channels thus differ in the count alone.
    return new CopyWidget(nullptr, channels, CopyWidget::Channels, ~quint64(0));
}

// Only the "device edit" and "device password" makers use their argument; the others ignore it. A
// new dialog needs just one more entry here, as addDialogRows follows the list's size.
inline const QList<QPair<QString, DialogMaker>> &dialogMakers()
{
    // Built once, on the first call, and constant afterwards, so an index taken in addDialogRows
    // still means the same dialog when the test runs. Building it creates no widget; that happens
    // only when a maker is called.
    static const QList<QPair<QString, DialogMaker>> makers = {
        {QStringLiteral("local settings"), [](KVDevice *) { return new Widget_Config; }},
        {QStringLiteral("login"), [](KVDevice *) { return new Widget_Account_Login; }},
        {QStringLiteral("lock"), [](KVDevice *) { return new Widget_Account_Lock; }},
        {QStringLiteral("first super user"),
         [](KVDevice *) { return new Widget_Account_AddSupper; }},
        {QStringLiteral("user"), [](KVDevice *) { return new Widget_Account_Add(nullptr); }},
        {QStringLiteral("about"), [](KVDevice *) { return new About(nullptr); }},
        {QStringLiteral("contact"), [](KVDevice *) { return new ContactUs(nullptr); }},
        {QStringLiteral("record player"),
         [](KVDevice *) { return new Widget_Menu_OpenVideo(nullptr, nullptr); }},
        {QStringLiteral("log viewer"), [](KVDevice *) { return new Widget_Menu_OpenLog(nullptr); }},
        {QStringLiteral("picture viewer"),
         [](KVDevice *) { return new Widget_Menu_OpenPicture(nullptr, nullptr); }},
        {QStringLiteral("device edit"), [](KVDevice *d) { return new Widget_Device_Add(d); }},
        {QStringLiteral("device password"), [](KVDevice *d) { return new Widget_ChangePwd(d); }},
        {QStringLiteral("group name"),
         [](KVDevice *) { return new Widget_Device_Group_Input(QStringLiteral("Main hall")); }},
        {QStringLiteral("installer download"),
         [](KVDevice *) { return new CAppUpdateProgress(nullptr); }},
        {QStringLiteral("download by file"),
         [](KVDevice *) { return new Widget_Playback_FileDownload(nullptr, nullptr); }},
        {QStringLiteral("download by date"), [](KVDevice *) { return downloadByDate(); }},
        {QStringLiteral("current password"),
         [](KVDevice *) { return new CheckCurrentPassword; }},
        {QStringLiteral("preset information"),
         [](KVDevice *) { return new widget_mainview_ptz_preset_informatiom; }},
        {QStringLiteral("alarm pop-up video"),
         [](KVDevice *) { return new KVPreviewVideoForEmap(nullptr); }},
        {QStringLiteral("calendar"), [](KVDevice *) { return new KvDateTimeEditPopup; }},
        {QStringLiteral("patrol point"),
         [](KVDevice *) { return new Widget_MainView_PTZ_Patrol; }},
        {QStringLiteral("file copy"),
         [](KVDevice *) {
             // Both paths are plain arguments; this header creates no file at the first one.
             return new ProgressDialog({QStringLiteral("/tmp/a.jpg")}, QStringLiteral("/tmp"));
         }},
        {QStringLiteral("hot spot"),
         [](KVDevice *) { return mapObjectForm(KVEmapObject::HotSpot); }},
        {QStringLiteral("hot region"),
         [](KVDevice *) { return mapObjectForm(KVEmapObject::HotRegion); }},
        {QStringLiteral("copy to 16 channels"), [](KVDevice *) { return copyTo(16); }},
        {QStringLiteral("copy to 32 channels"), [](KVDevice *) { return copyTo(32); }},
        {QStringLiteral("copy to 64 channels"), [](KVDevice *) { return copyTo(64); }},
        {QStringLiteral("copy to days"),
         [](KVDevice *) { return new CopyWidget(nullptr, 0, CopyWidget::Weekdays, 0); }},
    };
    return makers;
}

// The walks' rows: one a dialog, named after it.
inline void addDialogRows()
{
    // Qt Test needs the column before the first row, and its type must match the streamed value,
    // here the int loop counter. Row 0 is "local settings", row 1 is "login".
    QTest::addColumn<int>("which");
    for (int i = 0; i < int(dialogMakers().size()); ++i)
        QTest::newRow(qPrintable(dialogMakers().at(i).first)) << i;
}

// The recorder a walk's dialogs are made for, registered and logged in.
inline KVDevice *registerWalkDevice(DevicesTestEnv &env)
{
    // The simulated recorder is added before the registration, and both calls must give the same
    // name and address to mean the same device.
    env.addSim(KVSimDevice::Dvr16, QStringLiteral("Walk DVR"), QStringLiteral("10.0.0.8"));
    return env.registerDevice(QStringLiteral("Walk DVR"), QStringLiteral("10.0.0.8"));
}
