#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;
class ToolButton;

// A control panel tile: a large icon button above its caption.
class KVToolButton : public QWidget
{
    Q_OBJECT

public:
    explicit KVToolButton(QWidget *parent = nullptr);

    // The caption; the button carries it too, as the tile's identity for the description.
    void setText(const QString &text);
    void setIconSize(const QSize &size);
    void setIcon(const QIcon &icon);

    ToolButton *button() const { return m_pButton; }
    QLabel *caption() const { return m_pLabel; }

signals:
    void clicked();
    void mouseEnter(ToolButton *const btn);

private:
    ToolButton *m_pButton = nullptr;
    QLabel *m_pLabel = nullptr;
    QVBoxLayout *m_pLayout = nullptr;
};
