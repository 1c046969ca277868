#pragma once

#include "KVShellPage.h"

#include <QFrame>
#include <QModelIndex>
#include <QPointer>

class KVEditEmapWidget;
class KVEMapsModel;
class KVEmapPreview;
class KVEmapTreeView;
class KVPicLable;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// The E-map tab: the channel tree, and either the thumbnail grid of every map or the map
// editor with one map, with the mode and tool buttons along the bottom.
class widget_Emap : public QFrame, public KVShellPage
{
    Q_OBJECT
public:
    enum class Mode { Grid, View, Edit };

    // model: the maps model; null takes the registry's.
    explicit widget_Emap(QWidget *window, KVEMapsModel *model = nullptr);
    ~widget_Emap() override;

    QWidget *mainWindow() const { return m_window; }
    KVEditEmapWidget *mapEditor() const { return m_editor; }
    KVEmapPreview *grid() const { return m_grid; }
    KVEmapTreeView *tree() const { return m_tree; }
    QScrollArea *gridArea() const { return m_scroll; }
    void showMapEditButtons();
    int currentMapId() const;
    void openMap(int emapId);
    void closePreviewVideo();
    // Copies every map picture of the "E-Map" folder into target (made when missing); false
    // with text 835 shown at the first folder or file that fails. Sub-folders are skipped.
    static bool exportPictures(const QString &source, const QString &target);

    // KVShellPage
    QWidget *ownerWindow() const override { return m_window; }
    void setOwnerWindow(QWidget *window) override { m_window = window; }
    bool isMediaRunning() const override;
    void stopMedia() override { closePreviewVideo(); }

    QPushButton *button(const char *name) const;
    QLabel *modeSign() const { return m_modeSign; }
    QToolButton *toolButton(const char *name) const;

private slots:
    void showTree(bool);
    void showMapPreview(bool);
    void showPicList();
    void showMapEdit(bool);
    void exportMap();
    void deleteMap();
    void modifyEmapResponse();
    void editEmapResponse(KVPicLable *picLable, bool fromHistory);
    void showEditEmapObjectButton(bool isShow, int flag);
    void pressTreeChannel(const QModelIndex &index);
    void pressObjectResponse(int channelId);
    void next();
    void backup();
    void jumpTOTargetMapRes(int emapId, bool);
    void curUserChangeRes();
    // The sign beside the mode buttons follows the editor's mode.
    void showModeSign();

private:
    void setupForm();
    void setMode(Mode mode);
    void applyRights();
    void returnToGrid();
    void setHistoryButtons(bool back, bool next);
    bool gridShown() const;

    QPointer<QWidget> m_window;
    QScrollArea *m_scroll = nullptr;
    KVEmapTreeView *m_tree = nullptr;
    QPushButton *m_pShow = nullptr;
    KVEmapPreview *m_grid = nullptr;
    KVEditEmapWidget *m_editor = nullptr;
    QPushButton *m_pMapPreview = nullptr;
    QPushButton *m_pMapEdit = nullptr;
    QPushButton *m_pMapExport = nullptr;
    QLabel *m_modeSign = nullptr;
    QToolButton *m_pBackUpPicList = nullptr;
    QToolButton *m_pAddMap = nullptr;
    QToolButton *m_pEditMap = nullptr;
    QToolButton *m_pDelMap = nullptr;
    QToolButton *m_pAddHotRegion = nullptr;
    QToolButton *m_pModifyHotSPot = nullptr;
    QToolButton *m_pDelhotSpot = nullptr;
    QToolButton *m_pClearAlarm = nullptr;
    QToolButton *m_pBackupParMap = nullptr;
    QToolButton *m_pNext = nullptr;
};
