#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>

class Dialog_TitleBar;
class KVDevice;
class RemoteSetWidget;

// The modal remote configuration dialog of one logged-in device: a frameless window with the
// title bar over the frame. However it closes (the close button, Escape, reject(), its parent
// closing or going away, the registry removing its device) it first stops the pages'
// previews, then their remote tests. The operator's own close (the close button, Escape, the
// window manager) first asks when a page's work would go on unseen in the device.
class RemoteConfigDialogBase : public QDialog
{
    Q_OBJECT
public:
    RemoteConfigDialogBase(KVDevice *device, QWidget *parent = nullptr);
    ~RemoteConfigDialogBase() override;

    // False when neither a fresh nor a stored device information block exists: the opener
    // then shows no dialog.
    bool hasDeviceInfo() const { return m_hasDeviceInfo; }
    RemoteSetWidget *frame() const { return m_pFrame; }
    Dialog_TitleBar *titleBar() const { return m_pTitleBar; }

public slots:
    void moveWindow(QPoint offset);
    void doCloseDialog();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // The dialog closes without asking: its device is gone, or its window closes.
    void closeUnasked();
    // The operator confirmed a close that leaves a page's work going on; true with nothing to
    // confirm.
    bool operatorConfirmsClose();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<KVDevice> m_pDevice;
    Dialog_TitleBar *m_pTitleBar = nullptr;
    RemoteSetWidget *m_pFrame = nullptr;
    bool m_hasDeviceInfo = false;
};
