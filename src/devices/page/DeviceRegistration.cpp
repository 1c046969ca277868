#include "DeviceRegistration.h"

#include "DeviceListJudge.h"
#include "Dialog_Base.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "Widget_Device_Add.h"
#include "Widget_Device_Online.h"

#include <QLineEdit>

KVDevice *DeviceRegistration::addByHand(int titleId)
{
    auto *content = new Widget_Device_Add(nullptr, nullptr, 0);
    Dialog_Base frame(content, getText(titleId));
    frame.activateWindow();
    frame.raise();
    content->focusName();
    if (frame.exec() != ResultAccepted)
        return nullptr;
    auto *device = qobject_cast<KVDevice *>(frame.resultObject());
    KVDevicesModel *devices = KVDevicesModel::current();
    if (!device || !devices) {
        delete device;
        return nullptr;
    }
    if (devices->addDevice(device, true) != 0) {
        // Refused (reported by the model): the device stays ours.
        delete device;
        return nullptr;
    }
    return device;
}

namespace {
// A found device has no name of its own (one given it keeps): its address and port.
QString foundName(const KVDevice &found)
{
    return found.Name + found.Address + QLatin1Char(':') + QString::number(found.Port);
}
} // namespace

void DeviceRegistration::addFound(int searchTitleId, int addTitleId)
{
    auto *online = new Widget_Device_Online(-1);
    Dialog_Base onlineFrame(online, getText(searchTitleId));
    onlineFrame.raise();
    onlineFrame.activateWindow();
    if (onlineFrame.exec() == ResultAccepted && !online->m_selectedDevices.isEmpty()) {
        const QList<KVDevice *> chosen = online->m_selectedDevices;
        KVDevicesModel *devices = KVDevicesModel::current();
        auto *add = new Widget_Device_Add(nullptr, nullptr, 0);
        add->setBatchMode(true);
        Dialog_Base addFrame(add, getText(addTitleId));
        addFrame.raise();
        addFrame.activateWindow();
        if (chosen.size() == 1) {
            KVDevice *found = chosen.first();
            add->setBatchMode(false);
            add->focusFirstField();
            // Registered by P2P ID when the search dialog's login type says so.
            const bool byP2p = online->m_loginType == 0 && !found->m_foundDeviceId.isEmpty();
            add->setAddressText(byP2p ? found->m_foundDeviceId : found->Address);
            add->setPortValue(found->Port);
            add->setChannelCount(int(found->ChannelNum));
            add->disableAddress();
            add->disablePort();
            // Named as a batch names its devices; selected, so typing a name replaces it.
            add->nameEdit()->setText(foundName(*found));
            add->focusName();
            add->nameEdit()->selectAll();
            add->setFactoryType(found->FactoryType, true);
            if (addFrame.exec() == ResultAccepted) {
                // The working device carries the address and the ID type the dialog derived
                // from it.
                if (auto *working = qobject_cast<KVDevice *>(addFrame.resultObject()))
                    *found = *working;
                found->Name = add->nameText();
                found->User = add->userNameText();
                found->Password = add->passwordText();
                auto *device = new KVDevice;
                *device = *found;
                if (!devices || devices->addDevice(device, true) != 0)
                    delete device;
            }
        } else {
            add->disableName();
            add->disablePort();
            add->disableAddress();
            add->focusFirstField();
            if (addFrame.exec() == ResultAccepted) {
                // Each found device by the add-device rules, as the entries of a device list
                // are: what a device reports is no more taken as it comes than what is typed.
                QList<KVDeviceListFile::Entry> entries;
                for (const KVDevice *found : chosen) {
                    KVDeviceListFile::Entry e;
                    // The name keeps the IP address also when the P2P ID is the address.
                    e.name = foundName(*found);
                    e.address = online->m_loginType == 0 && !found->m_foundDeviceId.isEmpty()
                        ? found->m_foundDeviceId
                        : found->Address;
                    e.portText = QString::number(found->Port);
                    e.user = add->userNameText();
                    e.password = add->passwordText();
                    entries.append(e);
                }
                QList<DeviceListJudge::Refused> refused;
                QList<int> entryOf;
                QList<KVDevice *> batch = DeviceListJudge::judge(entries, devices, &refused,
                                                                 &entryOf);
                for (int i = 0; i < batch.size(); ++i) {
                    const KVDevice *found = chosen.at(entryOf.at(i) - 1);
                    batch.at(i)->ChannelNum = found->ChannelNum;
                    batch.at(i)->FactoryType = found->FactoryType;
                }
                if (!refused.isEmpty())
                    KVRegistryNotices::showText(
                        DeviceListJudge::report(refused, int(chosen.size())));
                if (devices) {
                    devices->addDevices(batch);
                    // The refused ones are still ours.
                    const QList<KVDevice *> registered = devices->devices();
                    for (KVDevice *d : std::as_const(batch)) {
                        if (!registered.contains(d))
                            delete d;
                    }
                } else {
                    qDeleteAll(batch);
                }
            }
        }
        // The working device the dialog handed back is not used.
        delete addFrame.resultObject();
    }
    online->stopSearch();
}
