#pragma once

#include "ResultType.h"

#include <QWidget>

// Base of every dialog content. A content never closes itself: it emits doneRequest() and the
// hosting Dialog_Base ends the dialog.
class Widget_DialogBase : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_DialogBase(QWidget *parent = nullptr);
    Widget_DialogBase(void *data, QWidget *parent);

    // Whatever the creator handed over (e.g. the device an editor works on); never read here.
    void *data() const { return m_pData; }

signals:
    void doneRequest(ResultType r, QObject *result);

protected:
    void paintEvent(QPaintEvent *event) override;

    void *m_pData = nullptr;
};
