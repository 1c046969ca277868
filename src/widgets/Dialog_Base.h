#pragma once

#include "ResultType.h"

#include <QDialog>
#include <QPoint>

class Dialog_TitleBar;
class QVBoxLayout;

// The frameless window that hosts one dialog content under a Dialog_TitleBar. The content ends
// the dialog through doneRequest(); exec() returns that result (or -1 when closed).
class Dialog_Base : public QDialog
{
    Q_OBJECT
public:
    Dialog_Base(QWidget *content, const QString &title, QWidget *parent = nullptr);

    void setStaysOnTop(bool on);
    void setCloseButtonVisible(bool visible);
    // While locked, close requests and Escape are ignored: only the content ends the dialog.
    void setCloseLocked(bool locked);
    void setRefuseClose(bool refuse) { setCloseLocked(refuse); }
    bool isCloseLocked() const { return m_closeLocked; }

    QWidget *contentWidget() const { return m_pContent; }
    QObject *resultObject() const { return m_pResult; }
    Dialog_TitleBar *titleBar() const { return m_pTitleBar; }

    static Qt::WindowFlags frameFlags(bool staysOnTop);

public slots:
    void closeDialog();
    void closeDialog(int r);
    void MoveWindow(QPoint offset);
    void doneResponse(ResultType r, QObject *out);
    void reject() override;

signals:
    void sendCloseReq();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();

    QObject *m_pResult = nullptr;
    bool m_closeLocked = false;
    QVBoxLayout *m_pMainLayout = nullptr;
    QVBoxLayout *m_pContentLayout = nullptr;
    Dialog_TitleBar *m_pTitleBar = nullptr;
    QWidget *m_pContent = nullptr;
};
