/*
 * Builds a small fixed-size panel of pan buttons, zoom buttons and a slider, and turns every input
 * into one of its own signals. Arrow and zoom buttons go through eventFilter(), which answers a
 * mouse press with click() and starts m_repeat; each timeout calls moveContinue(), which clicks
 * the button in m_held again until the release clears it. The full-screen button keeps Qt's normal
 * click handling, and slider changes go straight out as valueChangedReq(). m_held and m_repeat are
 * the only state that changes after construction, and they have to be set and cleared together.
 */
#include "Widget_emap_movePanel.h"

#include "Model_ServiceLocator.h"

#include <QEvent>
#include <QGridLayout>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRepeatMs = 150;

// The parent owns the button. The object name set here is temporary, because the icon loop in the
// constructor later gives all seven buttons one shared name.
QToolButton *makeButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(25, 25);
    return b;
}
} // namespace

Widget_emap_movePanel::Widget_emap_movePanel(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(90, 250);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("widget"));
    box->setGeometry(2, 2, 91, 247);
    auto *grid = new QGridLayout(box);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    m_pButtonTop = makeButton(box, "m_pButtonTop");
    m_pButtonLtft = makeButton(box, "m_pButtonLtft");
    m_pButtonFull = makeButton(box, "m_pButtonFull");
    m_pButtonRight = makeButton(box, "m_pButtonRight");
    m_pButtonBottom = makeButton(box, "m_pButtonBottom");
    grid->addWidget(m_pButtonTop, 0, 1);
    grid->addWidget(m_pButtonLtft, 1, 0);
    grid->addWidget(m_pButtonFull, 1, 1);
    grid->addWidget(m_pButtonRight, 1, 2);
    grid->addWidget(m_pButtonBottom, 2, 1);
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    m_pSliderBarAdd = makeButton(box, "m_pSliderBarAdd");
    m_pSlider = new QSlider(Qt::Vertical, box);
    m_pSlider->setObjectName(QStringLiteral("verticalSlider"));
    m_pSlider->setFixedSize(25, 100);
    // The slider starts at 0, so setting the range pulls its value up to 33; later values outside
    // 33 to 330 are clamped as well.
    m_pSlider->setRange(33, 330);
    // With tracking on, valueChanged() fires throughout a drag and not just when the handle is let
    // go.
    m_pSlider->setTracking(true);
    m_pSlider->setTickPosition(QSlider::TicksBothSides);
    m_pSlider->setTickInterval(10);
    m_pSliderbaReduce = makeButton(box, "m_pSliderbaReduce");
    column->addWidget(m_pSliderBarAdd);
    column->addWidget(m_pSlider);
    column->addWidget(m_pSliderbaReduce);
    // The column was created without a parent; adding it here hands it to the grid.
    grid->addLayout(column, 3, 1);

    m_repeat = new QTimer(this);
    m_pSlider->setFocusPolicy(Qt::NoFocus);
    m_pSlider->setObjectName(QStringLiteral("movePanelSlider"));

    connect(m_pButtonTop, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToUp);
    connect(m_pButtonLtft, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToLeft);
    connect(m_pButtonFull, &QToolButton::clicked, this, &Widget_emap_movePanel::fullScreen);
    connect(m_pButtonRight, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToRight);
    connect(m_pButtonBottom, &QToolButton::clicked, this, &Widget_emap_movePanel::forwordToDown);
    connect(m_pSliderBarAdd, &QToolButton::clicked, this, &Widget_emap_movePanel::larger);
    connect(m_pSliderbaReduce, &QToolButton::clicked, this, &Widget_emap_movePanel::smaller);
    // This also fires when code moves the slider through slider(), so a caller that sets the value
    // gets valueChangedReq() back unless it blocks the slider's signals.
    connect(m_pSlider, &QSlider::valueChanged, this, &Widget_emap_movePanel::valueChangedReq);
    connect(m_repeat, &QTimer::timeout, this, &Widget_emap_movePanel::moveContinue);
    // The full-screen button is left out: it must act once per click and never repeat while held.
    for (QToolButton *b : {m_pButtonTop, m_pButtonLtft, m_pButtonRight, m_pButtonBottom,
                           m_pSliderBarAdd, m_pSliderbaReduce})
        b->installEventFilter(this);

    const std::pair<QToolButton *, const char *> icons[] = {
        {m_pButtonTop, "emap-move-up"},         {m_pButtonLtft, "emap-move-left"},
        {m_pButtonFull, "emap-full-screen"},    {m_pButtonRight, "emap-move-right"},
        {m_pButtonBottom, "emap-move-down"},    {m_pSliderBarAdd, "emap-scacle-add"},
        {m_pSliderbaReduce, "emap-scacle-reduce"}};
    for (const auto &[button, icon] : icons) {
        button->setIcon(iconNamed(QLatin1String(icon)));
        button->setIconSize(QSize(30, 30));
        button->setObjectName(QStringLiteral("emapmovepanelbutton"));
    }
}

Widget_emap_movePanel::~Widget_emap_movePanel() = default;

bool Widget_emap_movePanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<QToolButton *>(watched);
    if (!button)
        return QWidget::eventFilter(watched, event);
    // Qt sends a double-click event in place of the second press of a quick pair, so without this
    // case the second click would be lost.
    if (event->type() == QEvent::MouseButtonPress
        || event->type() == QEvent::MouseButtonDblClick) {
        // The button never sees the press, so it never emits clicked() for a mouse click:
        // the press gives the one signal and the timer the repeats.
        button->click();
        m_held = button;
        // The first repeat comes a full interval after the press: a button held for 400 ms clicks
        // at 0, 150 and 300 ms, three signals in all.
        m_repeat->start(kRepeatMs);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        m_held = nullptr;
        m_repeat->stop();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Widget_emap_movePanel::moveContinue()
{
    if (m_held)
        m_held->click();
}
