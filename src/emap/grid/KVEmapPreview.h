#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class EmapPictureChange;
class KVEMapsModel;
class KVEmap;
class KVEmapForwordAndBackup;
class KVEmapShowWidget;
class KVFlowlayout;
class KVPicLable;

// Every map as a thumbnail in a flowing grid: add maps through the map dialog, select, open,
// delete and modify them, mark the maps of a channel. It owns the page's map history.
// Thumbnails are made lazily: the first screenful at once, the rest in small batches from the
// event loop, so a grid of a hundred maps shows at once and input is served while it grows.
// Whatever reads or changes the grid as a whole makes the waiting thumbnails first.
class KVEmapPreview : public QWidget
{
    Q_OBJECT
public:
    // model: the maps model; null takes the registry's.
    explicit KVEmapPreview(QWidget *parent = nullptr, KVEMapsModel *model = nullptr);
    ~KVEmapPreview() override;

    KVEmapForwordAndBackup *history() const { return m_history; }
    KVEmapShowWidget *selected() const { return m_selected; }
    // Every thumbnail, the waiting ones made first.
    const QList<KVEmapShowWidget *> &thumbnails() const;
    // The thumbnails made so far, without making the waiting ones.
    const QList<KVEmapShowWidget *> &madeThumbnails() const { return m_thumbnails; }
    int waitingCount() const { return int(m_waiting.size()); }
    KVFlowlayout *flowLayout() const { return m_layout; }
    // The grid's own add button while no map exists, else null.
    QPushButton *addButton() const { return m_addButton; }
    KVEMapsModel *model() const { return m_model; }

    void openEmapById(int emapId, bool fromHistory);
    void highlightEmapsOfChannel(int channelId);
    // Deletes the selected map with its picture; the page asks the operator first.
    void deleteSelectedEmap();
    // Stores the values of a map the map dialog changed and refreshes its thumbnails; false
    // when nothing was stored. The dialog's change of the map's picture, if any, is finished
    // once the map is stored (before its thumbnail is made) and dropped when it is not.
    bool refreshModifiedEmap(KVEmap *emap, EmapPictureChange *picture = nullptr);
    // Makes the thumbnail of the map the selected one (none when no thumbnail shows it).
    void selectEmap(int emapId);

signals:
    void editEmapRequest(KVPicLable *picLable, bool fromHistory);
    void deleteEmapUpdateTree(QList<int> channelIds);

public slots:
    void addEmapResponse();
    void eMapPicListShow();
    void jumpTOTargetMapRes(int linkEmapID);
    void backUpPreviousMap();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // About the thumbnails a large screen shows of the grid (200 x 236 each).
    enum { FirstScreenful = 40, BatchSize = 8 };

    void initThumbnails();
    void buildThumbnails();
    KVEmapShowWidget *makeThumbnail(KVEmap *emap);
    // Lays the thumbnails out at the end of the grid and loads their pictures (a single one at
    // once unless alwaysInBackground).
    void showThumbnails(const QList<KVEmapShowWidget *> &thumbnails,
                        bool alwaysInBackground = false);
    void makeBatch();
    // Makes every waiting thumbnail now; logically const: the maps shown stay the same.
    void makeWaiting() const;
    void makeAddButton();
    bool mayChangeMaps() const;

    KVEmapShowWidget *m_selected = nullptr;
    KVEmapForwordAndBackup *m_history = nullptr;
    QList<KVEmapShowWidget *> m_thumbnails;
    // Maps whose thumbnails are not made yet, in grid order after m_thumbnails.
    QList<KVEmap *> m_waiting;
    bool m_batchQueued = false;
    KVFlowlayout *m_layout = nullptr;
    QPointer<QPushButton> m_addButton;
    KVEMapsModel *m_model = nullptr;
};
