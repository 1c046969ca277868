#pragma once

#include "PageInterfaces.h"
#include "ParamDlg.h"

class Dialog_Base;
class QFileDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Upgrades the device's firmware from a file on this computer. The adapter sends the file and
// posts progress (394) and one final status to the page; the page has no parameter block.
class FirmwareUpdatePage : public ParamDlg, public LastingWorkPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 26 };
    // Far above any device's firmware image.
    static constexpr qint64 MaxFirmwareBytes = 256LL * 1024 * 1024;

    explicit FirmwareUpdatePage(QWidget *parent = nullptr);

    int queryParam() override { return 0; }
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 1; }
    void initControls() override;

    // The file dialog's filter: firmware files are "*.sw*" in either case.
    static QString nameFilter();
    // The upgrade mode the adapter gets for a device type and byte 230 of its information.
    static int upgradeMode(int deviceType, quint8 byte230);

    // Called with the chosen path after the look opened it and before the device is handed
    // the file: tests put another file under the name there. None by default.
    using AfterLook = void (*)(const QString &path);
    static void setAfterLook(AfterLook hook);

    QString chosenPath() const { return m_path; }
    void setChosenPath(const QString &path);
    bool upgradeRunning() const { return m_upgrade != nullptr; }
    // While an upgrade runs: closing leaves it to the device, out of the operator's view.
    QString closingNotice() const override;
    // The upgrade ends with the device's connection, and says so in the status field.
    void sessionLost(const QString &reason) override;
    QLineEdit *pathEdit() const { return m_pPath; }
    QLineEdit *statusEdit() const { return m_pStatus; }
    QProgressBar *progressBar() const { return m_pProgress; }
    QPushButton *browseButton() const { return m_pBrowse; }
    QPushButton *startButton() const { return m_pStart; }
    QPushButton *stopButton() const { return m_pStop; }

private slots:
    void showfiledialog();
    void clickedButtonStart();
    void clickedButtonStop();
    void fileDialogClickOk();
    void fileDialogClickCancel();

protected:
    void customEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The upgrade ended (done, refused by the device, or its session lost): the text in the
    // whole status box, Stop greyed.
    void showEnd(const QString &text);

    QString m_path;
    void *m_upgrade = nullptr;
    QFileDialog *m_pFileDialog = nullptr;
    Dialog_Base *m_pFileHost = nullptr;
    QLineEdit *m_pPath = nullptr;
    QPushButton *m_pBrowse = nullptr;
    QLineEdit *m_pStatus = nullptr;
    QProgressBar *m_pProgress = nullptr;
    QPushButton *m_pStart = nullptr;
    QPushButton *m_pStop = nullptr;
};
