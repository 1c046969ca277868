#pragma once

#include "Widget_DialogBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The one-line name dialog content of the device trees: Yes, Enter or Return end it with
// result 1 and the entered text as typed; Cancel ends it without a result. Whether a name is
// acceptable is the opener's to decide: a name it refuses (KVRegistryNotices::nameRefusal) is
// refused in the dialog's own line and the dialog stays.
class Widget_Device_Group_Input : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Device_Group_Input(const QString &initial, QWidget *parent = nullptr);

    // Shows the dialog titled with the text id; false on Cancel. The name handler of the
    // registry notices in the running client.
    static bool ask(int titleId, const QString &initial, QString *name);

    void focusNameEdit();
    QString name() const;
    QLineEdit *nameEdit() const { return m_pEdit; }
    QLabel *nameLabel() const { return m_pLabel; }
    QPushButton *yesButton() const { return m_pBtnYes; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

private slots:
    void yes();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();

    QLabel *m_pLabel = nullptr;
    QLineEdit *m_pEdit = nullptr;
    QPushButton *m_pBtnYes = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
