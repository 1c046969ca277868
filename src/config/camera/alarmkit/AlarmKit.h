#pragma once

#include "ParamDlg.h"

#include <QByteArray>

class AlarmKitMain;
class AlarmKitSub1;
class AlarmKitSub2;
class AlarmKitSub3;
class QPushButton;

// The wireless sensors of an alarm kit: the list (main view) and one editor at a time for the
// sensor whose setting cell was clicked. Every switch of view stores what the operator changed
// in the open editor into its record first; a Save sends each record as read with the fields
// changed from what was read (through the page's RecordEdits).
class AlarmKit : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 43, ParamId = 595 };

    explicit AlarmKit(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    const QByteArray &records() const { return m_records; }
    int recordCount() const;
    int currentView() const { return m_view; }
    int currentRow() const { return m_row; }
    AlarmKitMain *mainView() const { return m_pMain; }
    AlarmKitSub1 *nameEditor() const { return m_pSub1; }
    AlarmKitSub2 *scheduleEditor() const { return m_pSub2; }
    AlarmKitSub3 *detectorEditor() const { return m_pSub3; }
    QPushButton *exitButton() const { return m_pExit; }

public slots:
    void OnCellClicked(int row, int column);
    void OnBtnExitClicked();

private:
    static void appendSensor(const void *data, void *user);
    void switchView(int view, int row);
    void storeEditor();
    void loadEditor();
    // The sensor record with the open editor's values written in.
    QByteArray editorWritten(QByteArray record) const;
    // Every field of sensor `n` that differs from what was read counts as changed.
    void markChangedFields(int n);
    char *record(int row) { return m_records.data() + row * 424; }

    AlarmKitMain *m_pMain = nullptr;
    AlarmKitSub1 *m_pSub1 = nullptr;
    AlarmKitSub2 *m_pSub2 = nullptr;
    AlarmKitSub3 *m_pSub3 = nullptr;
    QPushButton *m_pExit = nullptr;
    QByteArray m_records;
    // The open editor's record as its values, just shown, would write it: a field the
    // operator left goes back as it is, whatever the editor makes of it.
    QByteArray m_editorShown;
    int m_view = 0;
    int m_row = 0;
    bool m_queryOk = false;
};
