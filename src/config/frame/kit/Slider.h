#pragma once

#include <QSlider>

// Page input kit: a value change reports an edit while the pointer rests on this slider,
// whether or not the page is ready.
class Slider : public QSlider
{
    Q_OBJECT
public:
    Slider(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~Slider() override;

    bool isHovered() const { return m_hovered; }

public slots:
    void OnValueChanged(int value);

protected:
    bool event(QEvent *event) override;

private:
    bool m_hovered = false;
};
