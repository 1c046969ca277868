// The import page's actions beyond grouping: virtual devices, the device list file, the status
// report and the sorting buttons.

#include "Widget_Wizard_ImportGroup.h"

#include "DevMsgDistributor.h"
#include "FileReadProgress.h"
#include "DeviceListJudge.h"
#include "DeviceListRegistration.h"
#include "Dialog_Base.h"
#include "GroupView.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceListFile.h"
#include "KVDeviceListReader.h"
#include "KVDevicesModel.h"
#include "KVRegistryNotices.h"
#include "KVVirtualDeviceList.h"
#include "LanguageTable.h"
#include "MediaFileNames.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "QKVAdapter.h"
#include "Widget_Device_Add_Virtual.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Items.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int ReportIntervalMs = 5000;
// Six ticks (30 s) without all replies: the report is written from what arrived.
constexpr int ReportTicks = 6;
constexpr int CmdReportStatus = 614;
constexpr int CmdReportLast = 616;
constexpr int CmdValue = 890;
} // namespace

// Every button is set to shown or hidden outright, so the result depends on the configuration
// alone and not on an earlier call. Where only isZdravin() holds, the device list buttons and both
// sort buttons show, while the report and virtual device buttons are hidden.
void Widget_Wizard_ImportGroup::applyEdition()
{
    KVConfig *config = KVConfig::instance();
    m_pExportDevice->setVisible(config->isDrisk() || config->isZdravin());
    m_pImportDevice->setVisible(config->isDrisk() || config->isZdravin());
    m_pExportReport->setVisible(config->isDrisk());
    m_pSort->setVisible(config->isZdravin());
    m_pSortGroupBtn->setVisible(config->isZdravin() || config->isQzarn());
    m_pAddVirtualDevBtn->setVisible(config->isCastrow() || config->isBrenlow());
}

// Asked first by exportDevice() and importDevice(). A null right counts as a refusal, and the
// notice is shown here, so the callers just return without a message of their own.
bool Widget_Wizard_ImportGroup::mayManageFiles() const
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (right && right->canManageDevices())
        return true;
    KVRegistryNotices::showTextId(941);
    return false;
}

// Items without a device are skipped, so the result can be shorter than the item list. The
// pointers are borrowed from the items and must not be deleted by the caller.
QList<KVDevice *> Widget_Wizard_ImportGroup::listedDevices() const
{
    QList<KVDevice *> list;
    for (Widget_Device_Item *item : m_deviceItems->items()) {
        if (item->device())
            list.append(item->device());
    }
    return list;
}

// Serves both adding and modifying. modifyVirtualDeviceRequest() sets m_modifyVirtual just before
// the call, which skips the check for a usable source and keeps the title 1214.
void Widget_Wizard_ImportGroup::addVirtualDevice()
{
    KVDevicesModel *model = KVDevicesModel::current();
    int titleId = 1214;
    if (!m_modifyVirtual) {
        bool anySource = false;
        // Without a model the loop runs over an empty list, so adding ends in the same notice as
        // having no real device with channels.
        for (const KVDevice *d : model ? model->devices() : QList<KVDevice *>())
            anySource = anySource || (!d->IsVirtualDevice && d->ChannelNum > 0);
        if (!anySource) {
            KVRegistryNotices::showTextId(1213);
            return;
        }
        titleId = 1200;
    }
    auto *content = new Widget_Device_Add_Virtual;
    Dialog_Base frame(content, getText(titleId));
    frame.activateWindow();
    frame.raise();
    const int result = frame.exec();
    // Reset before the result is looked at: after a cancelled change, the next plain add would
    // otherwise skip the source check and carry the wrong title.
    m_modifyVirtual = false;
    auto *list = qobject_cast<KVVirtualDeviceList *>(frame.resultObject());
    if (result != ResultAccepted || !list)
        return;
    m_deviceItems->applyVirtualDevices(list->devices);
    // What the list did not take over is ours to delete.
    qDeleteAll(list->devices);
    delete list;
}

void Widget_Wizard_ImportGroup::modifyVirtualDeviceRequest()
{
    m_modifyVirtual = true;
    addVirtualDevice();
}

QString Widget_Wizard_ImportGroup::exportPath()
{
    return KVConfig::instance()->videoDir() + QStringLiteral("/Device.xml");
}

// Writes the devices this page lists, not the whole model. Success is a passing message with the
// path, failure a notice with the path and the writer's reason.
void Widget_Wizard_ImportGroup::exportDevice()
{
    if (!mayManageFiles())
        return;
    const QString path = exportPath();
    MediaFileNames::makeOwnerOnlyPath(QFileInfo(path).absolutePath());
    QString why;
    if (!KVDeviceListFile::write(path, listedDevices(), &why)) {
        KVRegistryNotices::showText(getText(4260).arg(QDir::toNativeSeparators(path)) + ' '
                                    + why);
        return;
    }
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showMessage(path, 3);
}

// True means the file was read, even if every entry in it was then refused. False means that it
// was unreadable or that reading was cancelled, and only the first of these is reported.
bool Widget_Wizard_ImportGroup::importDevicesFrom(const QString &path)
{
    QList<KVDeviceListFile::Entry> entries;
    QString why;
    if (!readDeviceList(path, &entries, &why)) {
        // Cancelled by the operator: nothing to tell.
        if (!why.isEmpty())
            KVRegistryNotices::showText(
                getText(4694).arg(QDir::toNativeSeparators(path), why));
        return false;
    }
    // Each entry by the add-device dialog's rules: those refused are said, which and why, and
    // the rest of the list is registered.
    QList<DeviceListJudge::Refused> refused;
    // Runs parallel to the taken devices and leads back to their places in the file. If the judge
    // refuses the second of four entries, three are taken, and a registry refusal at index 1
    // belongs to the third entry, which entryOf.at(1) gives.
    QList<int> entryOf;
    const QList<KVDevice *> taken =
        DeviceListJudge::judge(entries, KVDevicesModel::current(), &refused, &entryOf);
    // The names are copied before registering, because refused devices are deleted inside
    // registerDevices() and their Name could not be read for the report afterwards.
    QStringList names;
    for (const KVDevice *d : taken)
        names << d->Name;
    // The registry refuses what was registered meanwhile, by another window or session, and
    // the database may refuse a row: each said in its own words.
    for (const DeviceListRegistration::Refused &r : registerDevices(taken))
        refused.append({entryOf.at(r.at), DeviceListJudge::shownName(names.at(r.at)),
                        getText(r.textId)});
    // Registry refusals were appended behind the judge's own, so sorting by entry gives the
    // operator one report in file order.
    std::sort(refused.begin(), refused.end(),
              [](const DeviceListJudge::Refused &a, const DeviceListJudge::Refused &b) {
                  return a.entry < b.entry;
              });
    if (!refused.isEmpty())
        KVRegistryNotices::showText(DeviceListJudge::report(refused, int(entries.size())));
    return true;
}

// Returns only after the registration has finished, though events are handled meanwhile. The at of
// a refusal is an index into the list passed in, which the caller relies on to find the name and
// the entry.
QList<DeviceListRegistration::Refused>
Widget_Wizard_ImportGroup::registerDevices(const QList<KVDevice *> &devices)
{
    // In slices, one per pass of the event loop, with a progress window that can stop it;
    // the devices the model refused or a stop left out are deleted with the registration.
    DeviceListRegistration registration(KVDevicesModel::current(), devices);
    QProgressDialog progress(getText(4843).arg(devices.size()), getText(1496), 0,
                             int(devices.size()), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // With closing and resetting off, reaching the maximum does not hide the window or set it back
    // to the start; it stays until close() below.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    connect(&progress, &QProgressDialog::canceled, &registration,
            &DeviceListRegistration::cancel);
    connect(&registration, &DeviceListRegistration::progress, &progress,
            [&progress](int offered) { progress.setValue(offered); });
    QEventLoop loop;
    connect(&registration, &DeviceListRegistration::finished, &loop, &QEventLoop::quit);
    registration.start();
    // If start() finishes before it returns, its quit reached a loop that was not running and had
    // no effect. Entering the loop then would wait for a signal that has already been sent.
    if (!registration.isFinished())
        loop.exec();
    // Closing a QProgressDialog emits canceled, so the link to cancel() is cut first; otherwise an
    // ordinary end would reach the registration as a stop.
    progress.disconnect(&registration);
    progress.close();
    return registration.refused();
}

// Both outputs are filled on failure too. A false result with an empty reason stands for a
// cancelled read, and importDevicesFrom() depends on that to stay quiet.
bool Widget_Wizard_ImportGroup::readDeviceList(const QString &path,
                                               QList<KVDeviceListFile::Entry> *entries,
                                               QString *why)
{
    KVDeviceListReader reader(path);
    FileReadProgress::run(reader, getText(4696).arg(QDir::toNativeSeparators(path)), this);
    *entries = reader.entries();
    *why = reader.why();
    return reader.ok();
}

void Widget_Wizard_ImportGroup::importDevice()
{
    if (!mayManageFiles())
        return;
    auto *dialog = new QFileDialog;
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("*.xml"));
    dialog->setDirectory(QDir::homePath());
    // A native file dialog is a window of the platform's own and could not be shown as the content
    // of the frame, so Qt's widget version is required.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    Dialog_Base frame(dialog, QString());
    if (frame.exec() != 1 || dialog->selectedFiles().isEmpty())
        return;
    importDevicesFrom(dialog->selectedFiles().first());
}

// Starts the report: the logged-in devices are asked, then the timer waits. finishReport() is
// reached from OnTimeOut() on a tick, from StopTimer() once the replies are complete, or directly
// from here when nobody was asked.
void Widget_Wizard_ImportGroup::ExportReport()
{
    const KVCurUserRight *right = Model_ServiceLocator::getCurUserRight();
    if (!right || !right->canGetReport()) {
        KVRegistryNotices::showText(QStringLiteral("You have no permition!"));
        return;
    }
    DevMsgDistributor *dist = DevMsgDistributor::current();
    if (!dist)
        return;
    // Only sessions can answer; the others appear in the report as offline.
    int asked = 0;
    for (KVDevice *d : listedDevices()) {
        // A handle alone may be a login still trying: it would never answer.
        if (!d->handle() || d->status() != KVDevice::LoggedIn)
            continue;
        QKVAdapterSimpleCmd(d->handle(), CmdReportStatus, CmdValue, nullptr, 0);
        QKVAdapterSimpleCmd(d->handle(), CmdReportLast, CmdValue, nullptr, 0);
        // Counts devices, not commands: three sessions get six commands, yet the count handed to
        // the distributor is 3.
        ++asked;
    }
    dist->setReportDeviceCount(asked);
    // A count left from the previous report would cut the wait short: starting from 6, the first
    // tick would already end it.
    m_reportTicks = 0;
    // With nobody asked no reply is due, so the report is written at once instead of after the
    // full wait.
    if (asked == 0) {
        finishReport();
        return;
    }
    m_reportTimer->start(ReportIntervalMs);
}

// Stopping the timer first also turns StopTimer() into a no-op, so replies arriving late do not
// write the report again. The stop does no harm when the timer was never started. An empty path
// from the writer ends without a message.
void Widget_Wizard_ImportGroup::finishReport()
{
    m_reportTimer->stop();
    DevMsgDistributor *dist = DevMsgDistributor::current();
    if (!dist)
        return;
    const QString path = dist->writeStatusReport(listedDevices());
    if (path.isEmpty())
        return;
    if (Model_MsgHelper *toasts = Model_ServiceLocator::getMsgHelper())
        toasts->showMessage(path, 3);
}

// Both kinds of reply must be complete to finish early. Without a distributor neither can be, so
// the ticks run to 6 and finishReport() then just stops the timer.
void Widget_Wizard_ImportGroup::OnTimeOut()
{
    DevMsgDistributor *dist = DevMsgDistributor::current();
    ++m_reportTicks;
    if ((dist && dist->statusReportComplete() && dist->lastReportComplete())
        || m_reportTicks >= ReportTicks)
        finishReport();
}

// Ends the wait between two ticks, but only while a report is pending and both kinds of reply are
// complete; in other cases it leaves the timer as it is.
void Widget_Wizard_ImportGroup::StopTimer()
{
    DevMsgDistributor *dist = DevMsgDistributor::current();
    if (m_reportTimer->isActive() && dist && dist->statusReportComplete()
        && dist->lastReportComplete())
        finishReport();
}

void Widget_Wizard_ImportGroup::SortClicked()
{
    m_deviceItems->sortByName();
    update();
}

void Widget_Wizard_ImportGroup::GroupSortClicked()
{
    m_groupView->sortGroups();
}
