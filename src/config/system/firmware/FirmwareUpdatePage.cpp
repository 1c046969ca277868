/*
 * Sends a chosen firmware file to the device and shows how the upgrade goes. Start checks and
 * opens the file, then hands the open handle to the adapter, whose events come back through
 * customEvent. m_upgrade ties the slots together: it is non-null from a successful start until
 * clickedButtonStop, and the start, stop, closing notice and session loss code all test it. A
 * final status and a lost session both end in showEnd, which releases the upgrade before it writes
 * the text. The status field and the progress bar share one 360-pixel box.
 */
#include "FirmwareUpdatePage.h"

#include "Dialog_Base.h"
#include "GuardedFileReader.h"
#include "KVRemoteUpgradeFile.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

std::atomic<FirmwareUpdatePage::AfterLook> g_afterLook{nullptr};

// Status code of an upgrade event and its text; 394 is progress, the others are final.
int statusText(int code)
{
    // Gives the text id of a status code, or 0 for a code without a case. customEvent drops events
    // that map to 0, so a new code has no effect on the page until it is added here.
    switch (code) {
    case 390: return 120;
    case 391: return 121;
    case 392: return 122;
    case 393: return 123;
    case 394: return 124;
    case 395: return 125;
    case 396: return 126;
    default: return 0;
    }
}

} // namespace

FirmwareUpdatePage::FirmwareUpdatePage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(112));

    auto *fileLabel = new QLabel(getText(113), this);
    fileLabel->setFixedSize(150, 23);
    m_pPath = new QLineEdit(this);
    m_pPath->setFixedSize(360, 23);
    // The file to install: part of the upgrade order, not a record the device holds.
    edits().addOrderInput(m_pPath);
    m_pBrowse = new QPushButton(getText(114), this);
    m_pBrowse->setFixedSize(80, 23);
    auto *fileRow = new QHBoxLayout;
    fileRow->addSpacing(21);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_pPath);
    fileRow->addSpacing(8);
    fileRow->addWidget(m_pBrowse);
    fileRow->addStretch();

    auto *statusLabel = new QLabel(getText(115), this);
    statusLabel->setFixedSize(150, 23);
    // The box holds the status field and the bar side by side at a fixed 360 pixels. Either one
    // fills it alone, or they split it as 100 + 260 while progress is shown.
    auto *statusBox = new QWidget(this);
    statusBox->setFixedSize(360, 23);
    m_pStatus = new QLineEdit(statusBox);
    m_pStatus->setReadOnly(true);
    m_pStatus->setFixedSize(360, 23);
    m_pProgress = new QProgressBar(statusBox);
    m_pProgress->setRange(0, 100);
    m_pProgress->setFixedSize(360, 23);
    m_pProgress->hide();
    auto *boxLayout = new QHBoxLayout(statusBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    boxLayout->addWidget(m_pStatus);
    boxLayout->addWidget(m_pProgress);
    auto *statusRow = new QHBoxLayout;
    statusRow->addSpacing(21);
    statusRow->addWidget(statusLabel);
    statusRow->addWidget(statusBox);
    statusRow->addStretch();

    m_pStart = new QPushButton(getText(116), this);
    m_pStart->setFixedSize(124, 23);
    m_pStop = new QPushButton(getText(117), this);
    m_pStop->setFixedSize(124, 23);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addSpacing(205);
    buttonRow->addWidget(m_pStart);
    buttonRow->addSpacing(30);
    buttonRow->addWidget(m_pStop);
    buttonRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(20);
    layout->addLayout(fileRow);
    layout->addLayout(statusRow);
    layout->addSpacing(23);
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(m_pBrowse, &QPushButton::clicked, this, &FirmwareUpdatePage::showfiledialog);
    connect(m_pStart, &QPushButton::clicked, this, &FirmwareUpdatePage::clickedButtonStart);
    connect(m_pStop, &QPushButton::clicked, this, &FirmwareUpdatePage::clickedButtonStop);
}

void FirmwareUpdatePage::initControls()
{
    m_pStart->setEnabled(true);
    m_pStop->setEnabled(false);
    m_pProgress->setValue(0);
    m_pStatus->clear();
}

QString FirmwareUpdatePage::nameFilter()
{
    return getText(118) + QStringLiteral("(*.sw*  *.SW*)");
}

int FirmwareUpdatePage::upgradeMode(int deviceType, quint8 byte230)
{
    // Bit 7 of the byte wins over the device type: type 4 with 0x80 gives 3, type 4 with 0x7F
    // gives 0, and another type with 0x7F gives 1.
    if (byte230 & 0x80)
        return 3;
    return deviceType == 4 ? 0 : 1;
}

void FirmwareUpdatePage::setAfterLook(AfterLook hook)
{
    g_afterLook = hook;
}

void FirmwareUpdatePage::setChosenPath(const QString &path)
{
    // Both copies of the path change together. m_path is the lasting one, since paintEvent copies
    // it back into the field.
    m_path = path;
    m_pPath->setText(path);
}

void FirmwareUpdatePage::showfiledialog()
{
    m_pFileDialog = new QFileDialog(nullptr, QString(), QString(), QString());
    // Qt's own dialog is a real widget, which the host window can hold; a native one could not be
    // placed inside it.
    m_pFileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    m_pFileDialog->setDirectory(m_path);
    m_pFileDialog->setNameFilter(nameFilter());
    connect(m_pFileDialog, &QFileDialog::accepted, this, &FirmwareUpdatePage::fileDialogClickOk);
    connect(m_pFileDialog, &QFileDialog::rejected, this,
            &FirmwareUpdatePage::fileDialogClickCancel);
    Dialog_Base host(m_pFileDialog, getText(119), nullptr);
    // The host lives on this stack frame, so its pointer is valid only while exec() runs. The
    // accept and cancel slots use it during that time, and it is cleared before the host is
    // destroyed.
    m_pFileHost = &host;
    host.setFixedSize(600, 400);
    host.exec();
    m_pFileHost = nullptr;
    m_pFileDialog = nullptr;
}

void FirmwareUpdatePage::fileDialogClickOk()
{
    const QStringList files = m_pFileDialog ? m_pFileDialog->selectedFiles() : QStringList();
    if (!files.isEmpty())
        setChosenPath(files.first());
    if (m_pFileHost)
        m_pFileHost->closeDialog(0);
}

void FirmwareUpdatePage::fileDialogClickCancel()
{
    if (m_pFileHost)
        m_pFileHost->closeDialog(-1);
}

void FirmwareUpdatePage::clickedButtonStart()
{
    // Start stays enabled during an upgrade, so the second test is what keeps another click from
    // overwriting the running upgrade's handle in m_upgrade.
    if (m_pPath->text().isEmpty() || m_upgrade)
        return;
    // The device reads the file in its own time: it is looked at first, so that a FIFO, a
    // device or a giant is refused here with its reason instead of being sent. The device then
    // reads the file the look opened, never the name again (another file may have it by then),
    // and no more of it than the limit.
    const QString chosen = m_pPath->text();
    // Must stay in scope until the start call returns: its handle goes into the request, and a
    // QFile closes what it opened when it is destroyed.
    QFile looked;
    const GuardedFileReader::Refusal refusal =
        GuardedFileReader::look(chosen, MaxFirmwareBytes, &looked);
    constexpr int kFirmwareRefusedText = 5275;
    const auto refused = [&](GuardedFileReader::Refusal why) {
        return getText(kFirmwareRefusedText)
            .arg(QDir::toNativeSeparators(chosen),
                 GuardedFileReader::refusalText(why, MaxFirmwareBytes));
    };
    if (refusal != GuardedFileReader::Refusal::None) {
        m_pProgress->hide();
        m_pStatus->show();
        m_pStatus->setText(refused(refusal));
        return;
    }
    // The hook is loaded once into a local, so the pointer tested is the pointer called even if
    // setAfterLook runs in between.
    if (const AfterLook hook = g_afterLook.load())
        hook(chosen);
    m_pStatus->hide();
    m_pProgress->setValue(0);
    m_pProgress->show();
    const quint8 byte230 = m_pDeviceInfo ? m_pDeviceInfo->byte(230) : 0;
    // request.path points into this array, so it has to be a named variable that outlives the
    // start call, not a temporary.
    const QByteArray path = m_pPath->text().toUtf8();
    RemoteUpgradeRequest request;
    request.path = path.constData();
    request.mode = upgradeMode(m_deviceType, byte230);
    request.receiver = this;
    request.user = this;
    RemoteUpgradeFile file;
    file.fd = looked.handle();
    file.maxBytes = MaxFirmwareBytes;
    // A null result means that no upgrade started. The branches below then leave Stop greyed and
    // give a reason in the status field.
    m_upgrade = QKVAdapterStartRemoteUpgradeFile(m_loginHandle, &request, &file);
    m_pProgress->hide();
    m_pStatus->show();
    if (m_upgrade) {
        m_pStatus->clear();
        m_pStatus->setFixedWidth(360);
        m_pStop->setEnabled(true);
    } else if (looked.size() > MaxFirmwareBytes) {
        // Grown past the limit since the look: the device refuses it for that, and the page
        // says so with the limit.
        m_pStatus->setText(refused(GuardedFileReader::Refusal::TooLarge));
    } else {
        // A refusal is said, not left as a bar standing at 0.
        m_pStatus->setText(getText(650));
    }
}

QString FirmwareUpdatePage::closingNotice() const
{
    return m_upgrade ? getText(4572) : QString();
}

void FirmwareUpdatePage::sessionLost(const QString &reason)
{
    if (!m_upgrade)
        return;
    constexpr int kUpgradeEndedText = 5072;
    showEnd(getText(kUpgradeEndedText).arg(reason));
}

void FirmwareUpdatePage::showEnd(const QString &text)
{
    // Stop greys itself; the box is back to its whole width, read from its start.
    clickedButtonStop();
    m_pProgress->hide();
    m_pStatus->setFixedWidth(360);
    m_pStatus->show();
    m_pStatus->setText(text);
    m_pStatus->setCursorPosition(0);
}

void FirmwareUpdatePage::clickedButtonStop()
{
    // Also reached from showEnd, possibly with nothing running, so a second stop must do nothing.
    // The handle is nulled after the adapter call so that Start works again.
    if (!m_upgrade)
        return;
    QKVAdapterStopRemoteUpgrade(m_loginHandle, &m_upgrade);
    m_upgrade = nullptr;
    m_pProgress->setValue(0);
    m_pStop->setEnabled(false);
}

void FirmwareUpdatePage::customEvent(QEvent *event)
{
    // The type test has to come before the cast: other custom events can be delivered here too,
    // and they are not KVSdkEvent objects.
    if (event->type() != QEvent::Type(KVSdkEvent::RemoteUpgrade))
        return;
    const auto *upgrade = static_cast<KVSdkEvent *>(event);
    const int text = statusText(upgrade->code);
    if (text == 0)
        return;
    // Progress splits the box and leaves the upgrade running. The bar's range is 0 to 100, so a
    // value of 40 fills two fifths of it. Codes past this branch go to showEnd.
    if (upgrade->code == 394) {
        m_pStatus->setText(getText(text));
        m_pStatus->setFixedWidth(100);
        m_pProgress->setFixedWidth(260);
        m_pStatus->show();
        m_pProgress->show();
        m_pProgress->setValue(int(upgrade->value));
        return;
    }
    showEnd(getText(text));
}

// The field follows m_path, so text typed into it is replaced at the next repaint. The text is set
// only when it differs; setting it on each paint would ask for yet another repaint.
void FirmwareUpdatePage::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (m_pPath->text() != m_path)
        m_pPath->setText(m_path);
}
