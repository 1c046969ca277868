#pragma once

#include <QWidget>

class QSlider;
class QTimer;
class QToolButton;

// The pan and zoom controls over the map editor's top-left corner. It only emits; holding an
// arrow or zoom button repeats its signal every 150 ms, and a click gives exactly one.
class Widget_emap_movePanel : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_emap_movePanel(QWidget *parent = nullptr);
    ~Widget_emap_movePanel() override;

    QToolButton *upButton() const { return m_pButtonTop; }
    QToolButton *leftButton() const { return m_pButtonLtft; }
    QToolButton *fullButton() const { return m_pButtonFull; }
    QToolButton *rightButton() const { return m_pButtonRight; }
    QToolButton *downButton() const { return m_pButtonBottom; }
    QToolButton *largerButton() const { return m_pSliderBarAdd; }
    QToolButton *smallerButton() const { return m_pSliderbaReduce; }
    QSlider *slider() const { return m_pSlider; }

signals:
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void larger();
    void smaller();
    void valueChangedReq(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void moveContinue();

private:
    QToolButton *m_pButtonTop = nullptr;
    QToolButton *m_pButtonLtft = nullptr;
    QToolButton *m_pButtonFull = nullptr;
    QToolButton *m_pButtonRight = nullptr;
    QToolButton *m_pButtonBottom = nullptr;
    QToolButton *m_pSliderBarAdd = nullptr;
    QSlider *m_pSlider = nullptr;
    QToolButton *m_pSliderbaReduce = nullptr;
    QTimer *m_repeat = nullptr;
    QToolButton *m_held = nullptr;
};
