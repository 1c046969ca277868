#pragma once

#include "ByteRecord.h"
#include "Widget_DialogBase.h"

#include <QList>
#include <QVector>

#include <functional>

struct RemoteDeviceInfo;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Searches the recorder's LAN for IP cameras (temporary parameter 310), lists them and adds
// the checked ones to free IP channels in one write of parameter 530, made by the page's
// writer: each camera goes into its channel's record as read, so a camera the channel holds
// already writes nothing and another writes only the fields it changes. Ends with 0 once
// the cameras are written (the page then queries again), -1 on Cancel; a refused write keeps
// it open.
class IPCAddQuick : public Widget_DialogBase
{
    Q_OBJECT
public:
    enum { SearchParamId = 310, ResultSize = 336, SearchInputOffset = 160 };
    // The user name the form starts with: the cameras' usual factory account.
    static const char *const DefaultCameraUser;

    IPCAddQuick(const RemoteDeviceInfo *device, void *loginHandle, QWidget *parent = nullptr);

    void setChannelContext(const QVector<int> &hasCamera, int channelCount, int poePorts,
                           int analogCount);
    // The page's records as read, by channel: what each camera's record starts from.
    void setChannelRecords(const QList<ByteRecord> &records) { m_channelRecords = records; }
    // Writes the records of the channels; the adapter's result.
    using Writer = std::function<int(const QList<int> &channels,
                                     const QList<ByteRecord> &records)>;
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    QTableWidget *table() const { return m_pTable; }
    QLineEdit *userEdit() const { return m_pEditUserName; }
    QLineEdit *passwordEdit() const { return m_pEditPassword; }
    QPushButton *searchButton() const { return m_pSearchBtn; }
    QPushButton *addButton() const { return m_pAddBtn; }
    const QList<ByteRecord> &results() const { return m_results; }
    void setChecked(int row, bool checked);

    // The records the add would write for the checked results, their channels, and how many
    // checked cameras found no free channel; marks the channels it places.
    QList<ByteRecord> buildRecords(int *unplaced, QList<int> *channels = nullptr);

public slots:
    void Refresh();
    void OnCellClicked(int row, int column);
    void OnCellChanged(int row, int column);
    void OnAddClicked();
    void OnCancelClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static void itemCallback(const void *data, void *user);
    void fillTable();
    int freeRow(const ByteRecord &result);

    const RemoteDeviceInfo *m_device = nullptr;
    void *m_loginHandle = nullptr;
    QList<ByteRecord> m_results;
    QList<ByteRecord> m_channelRecords;
    Writer m_writer;
    QVector<int> m_checked;
    QVector<int> m_hasCamera;
    int m_channelCount = 0;
    int m_poePorts = 0;
    int m_analogCount = 0;
    bool m_searchStarted = false;
    QTableWidget *m_pTable = nullptr;
    QLineEdit *m_pEditUserName = nullptr;
    QLineEdit *m_pEditPassword = nullptr;
    QPushButton *m_pSearchBtn = nullptr;
    QPushButton *m_pAddBtn = nullptr;
    QPushButton *m_pCancelBtn = nullptr;
};
