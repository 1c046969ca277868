#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class KVEMapsModel;
class KVEmap;
class KVEmapForwordAndBackup;
class KVEmapShowWidget;
class KVFlowlayout;
class KVPicLable;

// Every map as a thumbnail in a flowing grid: add maps through the map dialog, select, open,
// delete and modify them, mark the maps of a channel. It owns the page's map history.
class KVEmapPreview : public QWidget
{
    Q_OBJECT
public:
    // model: the maps model; null takes the registry's.
    explicit KVEmapPreview(QWidget *parent = nullptr, KVEMapsModel *model = nullptr);
    ~KVEmapPreview() override;

    KVEmapForwordAndBackup *history() const { return m_history; }
    KVEmapShowWidget *selected() const { return m_selected; }
    const QList<KVEmapShowWidget *> &thumbnails() const { return m_thumbnails; }
    KVFlowlayout *flowLayout() const { return m_layout; }
    // The grid's own add button while no map exists, else null.
    QPushButton *addButton() const { return m_addButton; }
    KVEMapsModel *model() const { return m_model; }

    void openEmapById(int emapId, bool fromHistory);
    void highlightEmapsOfChannel(int channelId);
    // Deletes the selected map with its picture; the page asks the operator first.
    void deleteSelectedEmap();
    // Stores the values of a map the map dialog changed and refreshes its thumbnails.
    void refreshModifiedEmap(KVEmap *emap);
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
    void initThumbnails();
    void buildThumbnails();
    void makeAddButton();
    bool mayChangeMaps() const;

    KVEmapShowWidget *m_selected = nullptr;
    KVEmapForwordAndBackup *m_history = nullptr;
    QList<KVEmapShowWidget *> m_thumbnails;
    KVFlowlayout *m_layout = nullptr;
    QPointer<QPushButton> m_addButton;
    KVEMapsModel *m_model = nullptr;
};
