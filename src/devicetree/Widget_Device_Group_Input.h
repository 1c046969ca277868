#pragma once

#include "Widget_DialogBase.h"

class QLineEdit;
class QPushButton;

// The one-line name dialog content of the device trees: Yes, Enter or Return end it with
// result 1 and the entered text; Cancel ends it without a result.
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

private slots:
    void yesRequest();
    void cancelRequest();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_pEdit = nullptr;
    QPushButton *m_pBtnYes = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
