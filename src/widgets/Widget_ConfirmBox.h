/*
 * Declares a dialog content that shows one question and reports Yes or Cancel through the
 * doneRequest() signal of its base.
 */
#pragma once

#include "Widget_DialogBase.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The yes/cancel question: hosted in a Dialog_Base, exec() returns 0 for Yes and -1 otherwise.
class Widget_ConfirmBox : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_ConfirmBox(const QString &message, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_pMsg; }
    QPushButton *yesButton() const { return m_pBtnYes; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void yesRequest();
    void cancelRequest();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();

    // Filled by setupForm(), which the constructor runs first, so the accessors above return no
    // null. Qt's parent ownership deletes them with the box.
    QVBoxLayout *m_pLayout = nullptr;
    QLabel *m_pMsg = nullptr;
    QHBoxLayout *m_pBtnLayout = nullptr;
    QPushButton *m_pBtnYes = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
