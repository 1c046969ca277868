#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVPictureView;
class KvComboBox;
class KvDateTimeEdit;
class PageButtonBox;
class QLabel;
class QPushButton;

// Finds the pictures or video clips saved under the media folders by a date-time range, for the
// group, device or channel clicked in the group tree or for files of no device or channel the
// tree still knows, and shows them as pages of thumbnails. Files are never indexed: each search
// walks the day folders. The two subclasses fix what is searched and how a file opens.
class FileSearchWidget : public QWidget
{
    Q_OBJECT
public:
    enum SearchOption { ByTreeSelection = 0, UnknownSources = 1 };

    explicit FileSearchWidget(QWidget *parent = nullptr);

    int searchOption() const;
    void saveSelectedAs();
    void deleteSelected();

    KVPictureView *view() const { return m_pView; }
    PageButtonBox *pageBar() const { return m_pPageBar; }
    KvDateTimeEdit *startEdit() const { return m_pStart; }
    KvDateTimeEdit *endEdit() const { return m_pEnd; }
    KvComboBox *optionCombo() const { return m_pOption; }
    QPushButton *searchButton() const { return m_pSearch; }
    QLabel *groupLabel() const { return m_pGroupLabel; }
    QLabel *deviceLabel() const { return m_pDeviceLabel; }
    QLabel *channelLabel() const { return m_pChannelLabel; }

    // One file to `target`: the target takes the source's extension; the source itself is
    // refused. Several files go into the folder `target`. `replaceConfirmed`: the operator
    // agreed to overwrite that very path. Failures are told when the copy dialog closes.
    bool copyFiles(const QStringList &files, const QString &target, bool replaceConfirmed);
    static QString matchSuffix(const QString &source, const QString &target);
    // The language texts of the delete question for `files`, of which `playing` are in the
    // local playback lists.
    static QString deleteQuestion(int files, int playing);

public slots:
    virtual void openSelectedFile(const QString &path) = 0;
    virtual void doMouseClicked(const QString &path);
    void searchFiles();
    void doTreeItemClicked(const QModelIndex &index);
    void doSearchOptionChanged(int option);

signals:
    void removePictrueRequest(const QStringList &paths);
    void checkStatusRequest();

protected:
    virtual QStringList removeFiles(const QStringList &files) = 0;
    virtual QStringList searchFolders() const = 0;
    virtual QStringList fileNameFilters() const = 0;
    void setTitle(const QString &title);

private:
    void applyClick();

    QLabel *m_pTitle = nullptr;
    KVPictureView *m_pView = nullptr;
    KvDateTimeEdit *m_pStart = nullptr;
    KvDateTimeEdit *m_pEnd = nullptr;
    KvComboBox *m_pOption = nullptr;
    QPushButton *m_pSearch = nullptr;
    QPointer<KVGroup> m_group;
    QPointer<KVGroupDevice> m_groupDevice;
    QPointer<KVGroupChannel> m_channel;
    QPersistentModelIndex m_lastClick;
    QLabel *m_pGroupLabel = nullptr;
    QLabel *m_pDeviceLabel = nullptr;
    QLabel *m_pChannelLabel = nullptr;
    PageButtonBox *m_pPageBar = nullptr;
};
