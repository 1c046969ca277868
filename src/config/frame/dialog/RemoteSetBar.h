#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The remote configuration's bottom bar: the status line, which takes the width left of the
// buttons and two lines of its font or the lines its text needs, and Default, Refresh, Save all
// and Save, each in a box of its own size that the shown page's bar shows or hides.
class RemoteSetBar : public QWidget
{
    Q_OBJECT
public:
    // stellwick: that edition's narrower buttons.
    explicit RemoteSetBar(bool stellwick, QWidget *parent = nullptr);

    QLabel *status() const { return m_status; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *defaultButton() const { return m_default; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *saveAllButton() const { return m_saveAll; }
    QWidget *refreshBox() const { return m_refreshBox; }
    QWidget *defaultBox() const { return m_defaultBox; }
    QWidget *saveBox() const { return m_saveBox; }
    QWidget *saveAllBox() const { return m_saveAllBox; }

private:
    QLabel *m_status = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_saveAll = nullptr;
    QWidget *m_refreshBox = nullptr;
    QWidget *m_defaultBox = nullptr;
    QWidget *m_saveBox = nullptr;
    QWidget *m_saveAllBox = nullptr;
};
