#pragma once

#include "Widget_DialogBase.h"

#include <functional>

class QLabel;
class QPushButton;

// A short OK/Cancel question in a Dialog_Base: OK (or Enter) ends it with 1, Cancel with -1.
class Confirm_Widget : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Confirm_Widget(const QString &message, QWidget *parent = nullptr);

    QLabel *label() const { return m_pLabel; }
    QPushButton *okButton() const { return m_pOK; }
    QPushButton *cancelButton() const { return m_pCancel; }

    // Runs the question modally over `parent`: true only after OK. A handler set here answers
    // instead (tests and automated runs).
    static bool confirm(const QString &message, QWidget *parent);
    using Handler = std::function<bool(const QString &message)>;
    static void setHandler(Handler handler);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void OkResponse();
    void cancelResponse();

private:
    QLabel *m_pLabel = nullptr;
    QPushButton *m_pOK = nullptr;
    QPushButton *m_pCancel = nullptr;
};
