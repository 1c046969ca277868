#pragma once

#include <QListWidget>

// The privilege list of the account editor. A press on another row makes it current first; a
// release that changes a row's box reports it through itemStateChanged. With its enable flag off
// the mouse toggles nothing (rows can still be selected by the press).
class KvRightListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit KvRightListWidget(QWidget *parent = nullptr);

    void setEnableFlag(bool on) { m_enabled = on; }
    bool enableFlag() const { return m_enabled; }

signals:
    void itemStateChanged(QListWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_enabled = true;
};
