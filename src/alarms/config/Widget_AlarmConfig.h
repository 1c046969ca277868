#pragma once

#include "AlarmConfigRules.h"

#include <QFrame>
#include <QList>

#include <functional>

class KVAlarmConfig;
class KvFileComboBox;
class KvTreeView;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QPushButton;

// The alarm linkage configuration page: the group tree whose check boxes tick channels for
// the strategy being edited, the strategy list with New and Delete, and one panel per alarm
// kind with Save. Ticks and panels take effect only once a Save stored them.
class Widget_AlarmConfig : public QFrame
{
    Q_OBJECT
public:
    // One alarm kind's controls; the video-loss panel has only the sound row.
    struct Panel
    {
        QFrame *frame = nullptr;
        QLabel *title = nullptr;
        QCheckBox *capture = nullptr;
        QCheckBox *record = nullptr;
        QLineEdit *recordTime = nullptr;
        QCheckBox *popup = nullptr;
        QLineEdit *popupTime = nullptr;
        QCheckBox *sound = nullptr;
        KvFileComboBox *soundFile = nullptr;
        QLineEdit *pictureCount = nullptr;
        QLabel *recordUnit = nullptr;
        QList<QLabel *> labels;
    };

    explicit Widget_AlarmConfig(QWidget *parent = nullptr);
    ~Widget_AlarmConfig() override;

    // Answers the delete question instead of the dialog (automated runs).
    void setConfirmRunner(std::function<bool()> runner) { m_confirm = std::move(runner); }

    QListWidget *strategyList() const { return m_pList; }
    KvTreeView *tree() const { return m_pTree; }
    QPushButton *newButton() const { return m_pNew; }
    QPushButton *deleteButton() const { return m_pDelete; }
    QPushButton *saveButton() const { return m_pSave; }
    const Panel &motionPanel() const { return m_motion; }
    const Panel &inputPanel() const { return m_input; }
    const Panel &videoLossPanel() const { return m_videoLoss; }
    const QList<KVAlarmConfig *> &shownConfigs() const { return m_configs; }
    // The tool tip text id of the last refused input, 0 when none.
    int lastTipId() const { return m_lastTipId; }

public slots:
    void addStrategy();
    void delStraTegy();
    void SaveConcreteStrategy();
    void validateLineEdit(const QString &text);
    void stateChangedRes(int state);
    void clickTreeItemRes(const QModelIndex &index);
    void itemClickRes(QListWidgetItem *item);
    void currentItemChangedres(QListWidgetItem *current, QListWidgetItem *previous);
    void curUserChangeRes();

private:
    void setupForm();
    QFrame *buildPanel(Panel &panel, bool full, bool withCount);
    void connectPanel(const Panel &panel);
    void setControlsDisabled(bool disabled);
    void clearPanels();
    void showConfigs();
    void showConfig(Panel &panel, const KVAlarmConfig *config);
    void copyPanel(const Panel &panel, KVAlarmConfig *config) const;
    bool allowed() const;
    void showTip(QLineEdit *edit, int textId);
    QLineEdit *editOf(AlarmConfigRules::Field field) const;
    // The edited copies and the ticked assignments in one transaction; false when refused.
    bool writeConfigs(const QList<KVAlarmConfig *> &edited);
    void updateSoundFlags(const KVAlarmConfig *config);
    void setTexts();

    KvTreeView *m_pTree = nullptr;
    QListWidget *m_pList = nullptr;
    QPushButton *m_pNew = nullptr;
    QPushButton *m_pDelete = nullptr;
    QPushButton *m_pSave = nullptr;
    Panel m_motion;
    Panel m_videoLoss;
    Panel m_input;
    QList<KVAlarmConfig *> m_configs;
    std::function<bool()> m_confirm;
    int m_lastTipId = 0;
};
