#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class KVDevice;
class ParamDlg;
class RemoteConfigDialogBase;
struct RemoteDeviceInfo;
class QWidget;

// What a page factory gets: the frame (the page's parent), the device record, the device
// session (for the pages that register themselves with it) and the catalogue index.
struct PageContext
{
    QWidget *frame = nullptr;
    const RemoteDeviceInfo *record = nullptr;
    KVDevice *device = nullptr;
    int index = -1;
};

// The configuration pages by catalogue index, and the opener of the dialog. The frame cannot
// link the page libraries above it, so src/app registers one factory per index at start-up;
// the frame lists only registered indexes (no placeholder pages). A factory that serves two
// classes (recorder and IP-channel variants of indexes 0, 5, 8) chooses by
// PageCatalogue::usesIpChannelVariant(record->facts()). Reached through
// Model_ServiceLocator::getRemoteConfigPages().
class RemoteConfigPages : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<ParamDlg *(const PageContext &context)>;

    explicit RemoteConfigPages(QObject *parent = nullptr);

    // Replaces any factory of that index; an index outside 0..54 is ignored.
    void registerPage(int index, Factory factory);
    // A page that needs nothing but its frame, at its own catalogue index.
    template <class Page>
    void registerPage()
    {
        registerPage(Page::CatalogueIndex, [](const PageContext &context) -> ParamDlg * {
            return new Page(context.frame);
        });
    }
    void clear();
    bool isRegistered(int index) const;
    // The new page, or null when the index has no factory.
    ParamDlg *create(const PageContext &context) const;

    // Runs the remote configuration dialog of a logged-in device, modal, and destroys it
    // afterwards. One dialog at a time: while one is open, another request raises it and
    // returns -1. Without any device information the toast 1043 is shown instead.
    int open(KVDevice *device, QWidget *parent);
    RemoteConfigDialogBase *openDialog() const;

    // The remote configuration's toasts: shown by the client's toast service when there is
    // one, and reported through toastShown either way.
    void showToast(const QString &text);
    // showToast on the installed pages (Model_ServiceLocator); nothing without them.
    static void toast(const QString &text);
    static void toast(int textId);

signals:
    void toastShown(const QString &text);
    // The dialog exists and is about to run (tests and the shell follow it here).
    void dialogOpened(RemoteConfigDialogBase *dialog);

private:
    Factory m_factories[55];
    QPointer<RemoteConfigDialogBase> m_open;
};
