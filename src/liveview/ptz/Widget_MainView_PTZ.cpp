/*
 * Builds the PTZ panel and turns its buttons into signals; the panel itself talks to no device.
 * Pad and lens buttons pass through eventFilter, which emits on press and on release with the
 * slider's speed, while preset and cruise buttons emit from their own slots. Patrol points live
 * only in the patrol table, whose last row is the add row; the patrol methods count on that. The
 * auto-scan flag is shared by all panels of the process, whereas the blinking of light and wiper
 * belongs to each panel.
 */
#include "Widget_MainView_PTZ.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "KvItemDelegate.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "Widget_MainView_PTZ_Patrol.h"
#include "widget_mainview_ptz_preset_informatiom.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One for every panel of the process: a click on one panel and the next click on another
// start and then stop the same scan.
bool g_autoScanOn = false;

// Used for both the preset table and the combo box, so an index means the same preset in either.
constexpr int kPresetRows = 255;
// Time between two icon changes; a full blink of two icons takes 600 ms.
constexpr int kBlinkMs = 300;

QIcon iconOf(const char *name)
{
    return iconNamed(QString::fromLatin1(name));
}

} // namespace

bool Widget_MainView_PTZ::autoScanOn()
{
    return g_autoScanOn;
}

Widget_MainView_PTZ::Widget_MainView_PTZ(QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Must be set before buildForm, which reads it to decide what to hide. It is read once, so a
    // panel keeps its form for life.
    m_compact = KVConfig::instance()->isStellwick();
    buildForm();
}

Widget_MainView_PTZ::~Widget_MainView_PTZ() = default;

// Accepts any widget because m_controls holds both push and tool buttons. A null pointer, as from
// a name missing in the map, or a widget that is no button is ignored.
void Widget_MainView_PTZ::setIconOf(QWidget *button, const char *icon)
{
    if (auto *b = qobject_cast<QAbstractButton *>(button))
        b->setIcon(iconOf(icon));
}

// Makes the controls of both forms and hides the unneeded ones at the end. Both the preset table
// and the preset combo box therefore exist in either form.
void Widget_MainView_PTZ::buildForm()
{
    setObjectName(QStringLiteral("Widget_MainView_PTZ"));
    resize(236, 432);
    setMinimumSize(0, 0);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));

    // Pad and lens grid.
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_3"));
    top->setContentsMargins(6, 6, 6, 0);
    auto *pad = new QGridLayout;
    pad->setSpacing(0);
    auto *lens = new QGridLayout;
    lens->setSpacing(0);
    lens->setContentsMargins(5, 0, 0, 0);
    top->addLayout(pad);
    top->addLayout(lens);
    column->addLayout(top);
    struct Key
    {
        // Also the button's key in m_controls. Later steps look buttons up by these strings and
        // use the result without a null test, so a renamed button must be renamed there too.
        const char *name;
        bool isLens;
        int row;
        int col;
        const char *icon;
        // 0 marks a button without a motion code: the middle of the pad runs the auto scan, and
        // the three in the middle of the lens grid are only symbols.
        quint32 code;
    };
    // Codes do not follow the order of the buttons: in the middle lens row plus sends 14 and minus
    // 13, while in the other two rows plus has the lower number.
    static const Key keys[] = {
        {"left_top_left", false, 0, 0, "mainview_ptz_upperleft", 5},
        {"left_top_above", false, 0, 1, "mainview_ptz_up", 1},
        {"left_top_right", false, 0, 2, "mainview_ptz_upperright", 6},
        {"left_middle_left", false, 1, 0, "mainview_ptz_left", 3},
        {"left_middle_middle", false, 1, 1, "mainview_ptz_rotation", 0},
        {"left_middle_right", false, 1, 2, "mainview_ptz_right", 4},
        {"left_bottom_left", false, 2, 0, "mainview_ptz_lowerleft", 7},
        {"left_bottom_below", false, 2, 1, "mainview_ptz_lower", 2},
        {"left_bottom_right", false, 2, 2, "mainview_ptz_lowerright", 8},
        {"right_top_plus", true, 0, 0, "mainview_ptz_plus", 11},
        {"right_top_search", true, 0, 1, "mainview_ptz_amplifition", 0},
        {"right_top_minus", true, 0, 2, "mainview_ptz_minus", 12},
        {"right_middle_plus", true, 1, 0, "mainview_ptz_plus", 14},
        {"right_middle_middle", true, 1, 1, "mainview_ptz_rightmiddle", 0},
        {"right_middle_minus", true, 1, 2, "mainview_ptz_minus", 13},
        {"right_bottom_plus", true, 2, 0, "mainview_ptz_plus", 15},
        {"right_bottom_middle", true, 2, 1, "mainview_ptz_rightdown", 0},
        {"right_bottom_minus", true, 2, 2, "mainview_ptz_minus", 16},
    };
    for (const Key &k : keys) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setFixedSize(32, 32);
        b->setIcon(iconOf(k.icon));
        b->setIconSize(QSize(15, 15));
        (k.isLens ? lens : pad)->addWidget(b, k.row, k.col);
        m_controls.insert(b->objectName(), b);
        if (k.code) {
            // These buttons are watched for press and release instead of being connected to
            // clicked(), which comes only after the release and could not mark the start of a
            // hold.
            m_codes.insert(b, k.code);
            b->installEventFilter(this);
        } else if (k.isLens) {
            b->setStyleSheet(QStringLiteral("background-color: transparent;\nborder: none;"));
        }
    }
    // The map does not hold its entries as buttons, so the icon size is set by property name,
    // without a cast.
    m_controls.value(QStringLiteral("right_top_search"))->setProperty("iconSize", QSize(18, 18));
    m_controls.value(QStringLiteral("left_middle_middle"))->setToolTip(getText(1051));
    connect(static_cast<QPushButton *>(m_controls.value(QStringLiteral("left_middle_middle"))),
            &QPushButton::clicked, this, &Widget_MainView_PTZ::startOrStopAutoScan);

    // The given name is only the key in m_controls; the object name is the shared "toolbutton".
    // Such a button must be looked up in the map, not by findChild with its own name. A tip id of
    // 0 means no tool tip.
    auto tool = [this](const char *name, const char *icon, int tipId) {
        auto *b = new QToolButton(this);
        b->setIcon(iconOf(icon));
        b->setIconSize(QSize(15, 15));
        if (tipId)
            b->setToolTip(getText(tipId));
        m_controls.insert(QString::fromLatin1(name), b);
        b->setObjectName(QStringLiteral("toolbutton"));
        return b;
    };

    // Speed row.
    auto *speedRow = new QHBoxLayout;
    speedRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    speedRow->setSpacing(2);
    QToolButton *minus = tool("sliderminusButton", "mainview_ptz_minus", 0);
    minus->setFixedSize(25, 20);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("ptzhorizontalSlider"));
    m_slider->setFixedSize(135, 20);
    // The same range that eventFilter and startOrStopAutoScan accept as a speed; widening it here
    // alone would make them drop the command.
    m_slider->setRange(0, 100);
    m_slider->setValue(50);
    QToolButton *plus = tool("sliderplusButton", "mainview_ptz_plus", 0);
    plus->setFixedSize(25, 20);
    speedRow->addWidget(minus);
    speedRow->addWidget(m_slider);
    speedRow->addWidget(plus);
    column->addLayout(speedRow);
    connect(minus, &QToolButton::clicked, this, &Widget_MainView_PTZ::slot_4);
    connect(plus, &QToolButton::clicked, this, &Widget_MainView_PTZ::slot_5);

    // Compact preset and cruise rows.
    auto *presetRow = new QHBoxLayout;
    presetRow->setObjectName(QStringLiteral("horizontalLayout_6"));
    presetRow->setSpacing(0);
    auto *presetLabel = new QLabel(getText(1052), this);
    presetLabel->setMaximumWidth(50);
    m_presetCombo = new QComboBox(this);
    m_presetCombo->setFixedWidth(70);
    {
        // The first item added to an empty combo box becomes current and would signal a change;
        // the blocker keeps the filling silent until the block ends.
        const QSignalBlocker block(m_presetCombo);
        for (int i = 1; i <= kPresetRows; ++i)
            m_presetCombo->addItem(QString::number(i));
        m_presetCombo->setCurrentIndex(0);
    }
    QToolButton *add = tool("m_pBtnAdd", "mainview_ptz_plus", 1046);
    QToolButton *del = tool("m_pBtnDel", "mainview_ptz_minus", 1045);
    QToolButton *go = tool("m_pBtnGoto", "mainview_ptz_start", 1047);
    presetRow->addWidget(presetLabel);
    presetRow->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Expanding));
    presetRow->addWidget(m_presetCombo);
    presetRow->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Expanding));
    for (QToolButton *b : {add, del, go}) {
        b->setMaximumSize(25, 25);
        presetRow->addWidget(b);
    }
    column->addLayout(presetRow);
    // These three and the buttons above the preset table share their slots; presetIndex decides
    // which control the number comes from.
    connect(add, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetedit);
    connect(del, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetDelete);
    connect(go, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetPlay);

    auto *cruiseRow = new QHBoxLayout;
    cruiseRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    cruiseRow->setSpacing(0);
    auto *cruiseLabel = new QLabel(getText(1053), this);
    cruiseLabel->setMaximumWidth(50);
    m_cruiseCombo = new QComboBox(this);
    m_cruiseCombo->setFixedWidth(70);
    m_cruiseCombo->addItem(QStringLiteral("1"));
    QToolButton *start = tool("m_pBtnStart", "mainview_ptz_start", 0);
    QToolButton *stop = tool("m_pBtnStop", "mainview_ptz_stop", 0);
    cruiseRow->addWidget(cruiseLabel);
    cruiseRow->addSpacerItem(new QSpacerItem(25, 20, QSizePolicy::Expanding));
    cruiseRow->addWidget(m_cruiseCombo);
    cruiseRow->addSpacerItem(new QSpacerItem(55, 20, QSizePolicy::Expanding));
    for (QToolButton *b : {start, stop}) {
        b->setMaximumSize(25, 25);
        cruiseRow->addWidget(b);
    }
    column->addLayout(cruiseRow);
    connect(start, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternplay);
    connect(stop, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternstop);

    // Tab row.
    auto *tabs = new QHBoxLayout;
    tabs->setObjectName(QStringLiteral("horizontalLayout_2"));
    tabs->setSpacing(0);
    auto tab = [this, tabs](const char *name, int textId) {
        auto *b = new QPushButton(getText(textId), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(67, 27);
        tabs->addWidget(b);
        m_controls.insert(b->objectName(), b);
        return b;
    };
    QPushButton *presetTab = tab("presetButton", 1052);
    presetTab->setMaximumWidth(100);
    QPushButton *cruiseTab = tab("patternButton", 1053);
    QPushButton *patrolTab = tab("patrolButton", 1054);
    column->addLayout(tabs);
    connect(presetTab, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_1);
    connect(cruiseTab, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_2);
    connect(patrolTab, &QPushButton::clicked, this, &Widget_MainView_PTZ::slot_3);

    // Pages.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("ptzstackedWidget"));
    m_pages->setMinimumHeight(150);
    auto *presetPage = new QWidget;
    presetPage->setObjectName(QStringLiteral("presetpage"));
    auto *presetColumn = new QVBoxLayout(presetPage);
    auto *presetButtons = new QHBoxLayout;
    presetButtons->addSpacerItem(new QSpacerItem(60, 15, QSizePolicy::Expanding));
    QToolButton *play = tool("m_preset_play", "mainview_ptz", 1047);
    QToolButton *edit = tool("m_preset_edit", "mainview_ptz_pen", 1046);
    QToolButton *erase = tool("m_preset_delete", "mainview_ptz_eas", 1045);
    for (QToolButton *b : {play, edit, erase}) {
        b->setParent(presetPage);
        b->setMinimumSize(20, 20);
        presetButtons->addWidget(b);
    }
    presetColumn->addLayout(presetButtons);
    m_presetTable = new QTableWidget(presetPage);
    m_presetTable->setObjectName(QStringLiteral("presettable"));
    presetColumn->addWidget(m_presetTable);
    connect(play, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetPlay);
    connect(edit, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetedit);
    connect(erase, &QToolButton::clicked, this, &Widget_MainView_PTZ::presetDelete);
    // The tab slots address pages by the order in which they are added: preset 0, cruise 1, patrol
    // 2.
    m_pages->addWidget(presetPage);

    auto *cruisePage = new QWidget;
    cruisePage->setObjectName(QStringLiteral("patternpage"));
    auto placed = [&](const char *name, const char *icon, int tipId, int x, QWidget *page) {
        QToolButton *b = tool(name, icon, tipId);
        // tool() makes the button a child of the panel. The cruise and patrol pages have no layout
        // to take it over, so it is moved here, and setGeometry then counts from the page's
        // corner.
        b->setParent(page);
        b->setGeometry(x, 0, 23, 23);
        return b;
    };
    QToolButton *cruiseEdit = placed("m_pattern_edit", "mainview_ptz_pen", 0, 144, cruisePage);
    QToolButton *cruiseVideo =
        placed("m_pattern_video", "mainview_ptz_pattren_video", 0, 168, cruisePage);
    QToolButton *cruisePlay = placed("m_pattern_play", "mainview_ptz", 1048, 144, cruisePage);
    QToolButton *cruiseStop = placed("m_pattern_stop", "mainview-stop", 1049, 168, cruisePage);
    // Play and stop take the places of the hidden edit and video buttons, at x 144 and 168.
    // Showing those two again would need other positions.
    cruiseEdit->hide();
    cruiseVideo->hide();
    cruiseVideo->setEnabled(false);
    cruisePlay->move(cruiseEdit->pos());
    cruiseStop->move(cruiseVideo->pos());
    connect(cruisePlay, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternplay);
    connect(cruiseStop, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternstop);
    connect(cruiseEdit, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternedit);
    connect(cruiseVideo, &QToolButton::clicked, this, &Widget_MainView_PTZ::patternvideo);
    m_pages->addWidget(cruisePage);

    auto *patrolPage = new QWidget;
    patrolPage->setObjectName(QStringLiteral("patrolpage"));
    QToolButton *patrolPlay = placed("m_patrol_play", "mainview_ptz", 0, 116, patrolPage);
    QToolButton *patrolStop = placed("m_patrol_stop", "mainview-stop", 0, 142, patrolPage);
    QToolButton *patrolEdit = placed("m_patrol_edit", "mainview_ptz_pen", 0, 168, patrolPage);
    m_patrolBox = new KvComboBox(patrolPage);
    m_patrolBox->setObjectName(QStringLiteral("patrolBox"));
    m_patrolBox->setGeometry(1, 2, 98, 22);
    m_patrolBox->setItemDelegate(new KvItemDelegate(m_patrolBox));
    // Filled before currentIndexChanged is connected. Otherwise the first item would call
    // patrolboxchanged, which works on m_patrolTable, and that table is only created below.
    for (int i = 1; i <= 16; ++i)
        m_patrolBox->addItem(tr("Path %1").arg(i));
    m_patrolTable = new QTableWidget(patrolPage);
    m_patrolTable->setObjectName(QStringLiteral("patroltable"));
    m_patrolTable->setGeometry(0, 25, 198, 145);
    connect(patrolPlay, &QToolButton::clicked, this, &Widget_MainView_PTZ::patrolPlayOrStop);
    connect(patrolStop, &QToolButton::clicked, this, &Widget_MainView_PTZ::patrolPlayOrStop);
    connect(patrolEdit, &QToolButton::clicked, this, &Widget_MainView_PTZ::patroleditrow);
    connect(m_patrolBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &Widget_MainView_PTZ::patrolboxchanged);
    connect(m_patrolTable, &QTableWidget::cellClicked, this,
            &Widget_MainView_PTZ::patrolitemopen);
    m_pages->addWidget(patrolPage);
    m_pages->setCurrentIndex(0);
    column->addWidget(m_pages);

    // Bottom row.
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout"));
    bottom->setSpacing(3);
    // Filed in m_controls under their names, by which the light and wiper methods find them to
    // change their icons.
    auto hiddenButton = [&](const char *name, const char *icon) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(iconOf(icon));
        bottom->addWidget(b);
        m_controls.insert(b->objectName(), b);
        b->hide();
        return b;
    };
    connect(hiddenButton("m_search", "mainview_ptz_positioning"), &QPushButton::clicked, this,
            &Widget_MainView_PTZ::msearch);
    connect(hiddenButton("m_light", "mainview_ptz_nonelight"), &QPushButton::clicked, this,
            &Widget_MainView_PTZ::mlight);
    connect(hiddenButton("m_wiper", "mainview_ptz_wiperleft"), &QPushButton::clicked, this,
            &Widget_MainView_PTZ::mwiper);
    column->addLayout(bottom);

    buildPresetTable();
    buildPatrolTable();

    m_lightTimer = new QTimer(this);
    m_wiperTimer = new QTimer(this);
    connect(m_lightTimer, &QTimer::timeout, this, &Widget_MainView_PTZ::timerlightDone);
    connect(m_wiperTimer, &QTimer::timeout, this, &Widget_MainView_PTZ::timerwiperDone);

    patrolTab->hide();
    // The compact form keeps the combo box rows and drops tabs and pages; the other form does the
    // reverse. presetIndex chooses by the same flag, so it reads the control the user can see.
    if (m_compact) {
        m_pages->hide();
        presetTab->hide();
        cruiseTab->hide();
        for (const char *symbol : {"right_top_search", "right_middle_middle", "right_bottom_middle"})
            m_controls.value(QString::fromLatin1(symbol))->hide();
        // With the symbols between them hidden, plain plus and minus icons would look the same in
        // all three rows, so each lens button gets an icon of its own.
        static const char *const lensIcons[][2] = {
            {"right_top_plus", "Ptz_Zoom+"},     {"right_top_minus", "Ptz_Zoom-"},
            {"right_middle_plus", "Ptz_focus+"}, {"right_middle_minus", "Ptz_Focus-"},
            {"right_bottom_plus", "Ptz_IRIS+"},  {"right_bottom_minus", "Ptz_IRIS-"}};
        for (const auto &l : lensIcons) {
            auto *b = static_cast<QPushButton *>(m_controls.value(QString::fromLatin1(l[0])));
            b->setIcon(iconOf(l[1]));
            b->setIconSize(QSize(25, 25));
        }
    } else {
        // The casts give the braced list a single element type; with mixed pointer types the loop
        // would not compile.
        for (QWidget *w : {static_cast<QWidget *>(presetLabel), static_cast<QWidget *>(cruiseLabel),
                           static_cast<QWidget *>(m_presetCombo),
                           static_cast<QWidget *>(m_cruiseCombo), static_cast<QWidget *>(add),
                           static_cast<QWidget *>(del), static_cast<QWidget *>(go),
                           static_cast<QWidget *>(start), static_cast<QWidget *>(stop)})
            w->hide();
    }
}

void Widget_MainView_PTZ::buildPresetTable()
{
    QTableWidget *t = m_presetTable;
    t->setColumnCount(2);
    t->setRowCount(kPresetRows);
    t->setHorizontalHeaderLabels({getText(1055), getText(0)});
    t->horizontalHeader()->setFont(QFont(QStringLiteral("Helvetica")));
    t->verticalHeader()->hide();
    t->setColumnWidth(0, 53);
    t->setColumnWidth(1, 126);
    t->setShowGrid(false);
    t->setFocusPolicy(Qt::NoFocus);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only column 0 gets items. Column 1 has none until a preset is marked, so item(row, 1) can be
    // null and its readers test for that.
    for (int r = 0; r < kPresetRows; ++r) {
        const int number = r + 1;
        // Single digits get a leading zero: row 8 shows 09, row 9 shows 10.
        const QString text = number < 10 ? tr("0") + QString::number(number)
                                         : QString::number(number);
        t->setItem(r, 0, new QTableWidgetItem(text));
    }
    // A row is current from the start, so presetIndex gives 0 and not -1 before the first click.
    t->setCurrentCell(0, 0);
    t->selectRow(0);
}

void Widget_MainView_PTZ::buildPatrolTable()
{
    QTableWidget *t = m_patrolTable;
    t->setColumnCount(5);
    // Columns hold the add or delete icon, the point's number, the preset, the interval and the
    // speed. The widths add up to 195, just inside the table's 198 pixels.
    const int widths[] = {25, 20, 66, 40, 44};
    for (int c = 0; c < 5; ++c)
        t->setColumnWidth(c, widths[c]);
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setIconSize(QSize(16, 16));
    t->setShowGrid(false);
    t->setFocusPolicy(Qt::NoFocus);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sets up the rule the patrol methods rely on: the table ends with one add row, so the number
    // of points is rowCount() - 1.
    insertAddRow(0);
    t->setCurrentCell(0, 2);
}

// ---------------------------------------------------------------------------------------------
// Pad and lens

int Widget_MainView_PTZ::speed() const
{
    return m_slider->value();
}

// Sends the button's code with 0 on press and 1 on release: holding left_top_above at speed 50
// emits (1, 0, 50), letting go (1, 1, 50). The event is passed on to the base class, so the button
// still handles its own press.
bool Widget_MainView_PTZ::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
        && m_codes.contains(watched)) {
        const int s = speed();
        if (s >= 0 && s <= 100 && m_ptzEnabled)
            emit ptzNormalCtrlReq(m_codes.value(watched),
                                  type == QEvent::MouseButtonPress ? 0u : 1u, quint32(s));
    }
    return Widget_DialogBase::eventFilter(watched, event);
}

void Widget_MainView_PTZ::slot_4()
{
    // The slider clamps to its range, so a step below 0 or, in slot_5, above 100 changes nothing.
    m_slider->setValue(m_slider->value() - 1);
}

void Widget_MainView_PTZ::slot_5()
{
    m_slider->setValue(m_slider->value() + 1);
}

void Widget_MainView_PTZ::startOrStopAutoScan()
{
    const int s = speed();
    if (s < 0 || s > 100)
        return;
    emit ptzNormalCtrlReq(AutoScan, g_autoScanOn ? 0u : 1u, quint32(s));
    // Flipped after the signal, so a directly connected receiver that calls autoScanOn() still
    // sees the state from before the click.
    g_autoScanOn = !g_autoScanOn;
}

// ---------------------------------------------------------------------------------------------
// Presets and cruise

int Widget_MainView_PTZ::presetIndex() const
{
    // Both sources count from 0 and give -1 when nothing is chosen. The signals therefore carry 0
    // for the preset shown as 1.
    return m_compact ? m_presetCombo->currentIndex() : m_presetTable->currentRow();
}

int Widget_MainView_PTZ::runDialog(Dialog_Base *dialog)
{
    return dialog->exec();
}

void Widget_MainView_PTZ::presetedit()
{
    const int index = presetIndex();
    // This only asks for the preset to be stored; the text in the table is left to markPresetSet.
    if (index >= 0)
        emit ptzPresetCtrlReq(quint32(index), SetPreset);
}

void Widget_MainView_PTZ::presetPlay()
{
    const int index = presetIndex();
    if (index != -1)
        emit ptzPresetCtrlReq(quint32(index), CallPreset);
}

void Widget_MainView_PTZ::presetDelete()
{
    const int index = presetIndex();
    if (index < 0)
        return;
    // In the table an empty name column means there is nothing to clear, so no question is asked.
    // The combo box has no such mark, so the compact form asks for any number.
    if (!m_compact) {
        QTableWidgetItem *name = m_presetTable->item(index, 1);
        if (!name || name->text().isEmpty())
            return;
    }
    Dialog_Base dialog(new widget_mainview_ptz_preset_informatiom(nullptr), getText(1059));
    if (runDialog(&dialog) == ResultAccepted)
        emit ptzPresetCtrlReq(quint32(index), ClearPreset);
}

// Marks the current row, as no preset number is passed in: the row the request was made for must
// still be current. A row that already has text keeps it.
void Widget_MainView_PTZ::markPresetSet()
{
    if (m_compact)
        return;
    const int row = m_presetTable->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *name = m_presetTable->item(row, 1);
    if (!name || name->text().isEmpty())
        m_presetTable->setItem(row, 1, new QTableWidgetItem(tr("Preset completed")));
}

void Widget_MainView_PTZ::markPresetCleared()
{
    if (m_compact)
        return;
    const int row = m_presetTable->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *name = m_presetTable->item(row, 1);
    // The text is replaced by an empty item, which presetDelete and markPresetSet treat just like
    // a missing one.
    if (name && !name->text().isEmpty())
        m_presetTable->setItem(row, 1, new QTableWidgetItem);
}

void Widget_MainView_PTZ::patternplay()
{
    // In the cruise signal's first argument 0 stands for start and 1, sent by patternstop, for
    // stop.
    emit ptzCruiseCtrlReq(0, 0);
}

void Widget_MainView_PTZ::patternstop()
{
    emit ptzCruiseCtrlReq(1, 0);
}

void Widget_MainView_PTZ::patternedit() {}

void Widget_MainView_PTZ::patternvideo() {}

void Widget_MainView_PTZ::msearch() {}

void Widget_MainView_PTZ::patrolPlayOrStop() {}

// ---------------------------------------------------------------------------------------------
// Tabs

void Widget_MainView_PTZ::slot_1()
{
    // Going to the preset or cruise page throws the patrol points away, so they last only as long
    // as the patrol page is up.
    m_pages->setCurrentIndex(0);
    clearPatrolPoints();
}

void Widget_MainView_PTZ::slot_2()
{
    m_pages->setCurrentIndex(1);
    clearPatrolPoints();
}

void Widget_MainView_PTZ::slot_3()
{
    m_pages->setCurrentIndex(2);
}

// ---------------------------------------------------------------------------------------------
// Patrol points

void Widget_MainView_PTZ::insertAddRow(int row)
{
    // The row must be the one after the last point, so that the add row stays at the end.
    m_patrolTable->insertRow(row);
    m_patrolTable->setRowHeight(row, 25);
    m_patrolTable->setItem(row, 0, new QTableWidgetItem(iconOf("add"), QString()));
}

void Widget_MainView_PTZ::fillPatrolRow(int row, const QString &preset, const QString &interval,
                                        const QString &speed)
{
    QTableWidget *t = m_patrolTable;
    // Replacing the whole row leaves no old item behind. When the row is the add row, that row is
    // used up, and the caller has to insert a new one.
    t->removeRow(row);
    t->insertRow(row);
    t->setRowHeight(row, 25);
    t->setItem(row, 0, new QTableWidgetItem(iconOf("delete"), QString()));
    t->setItem(row, 1, new QTableWidgetItem(QString::number(row + 1)));
    t->setItem(row, 2, new QTableWidgetItem(preset));
    // patroleditrow reads the interval back as the text before the first blank, so the format here
    // and the parsing there belong together.
    t->setItem(row, 3, new QTableWidgetItem(interval + getText(1058)));
    t->setItem(row, 4, new QTableWidgetItem(speed));
}

// Turns the add row into a point and puts a new add row below it. With points in rows 0 and 1, a
// call with row 2 fills row 2, adds row 3, clears the icon of row 1 and makes row 4 - 2 = 2
// current.
void Widget_MainView_PTZ::appendPatrolPoint(int row, const QString &preset,
                                            const QString &interval, const QString &speed)
{
    QTableWidget *t = m_patrolTable;
    fillPatrolRow(row, preset, interval, speed);
    insertAddRow(row + 1);
    // Only the last point can be removed: the one above loses its delete icon.
    if (row > 0)
        t->setItem(row - 1, 0, new QTableWidgetItem);
    t->setCurrentCell(t->rowCount() - 2, 2);
}

void Widget_MainView_PTZ::clearPatrolPoints()
{
    // Starts above the add row, which stays, and runs upwards so that removing a row does not
    // shift those still to go. With no points the loop starts at -1 and does nothing.
    for (int r = m_patrolTable->rowCount() - 2; r >= 0; --r)
        m_patrolTable->removeRow(r);
}

void Widget_MainView_PTZ::patrolitemopen(int row, int column)
{
    QTableWidget *t = m_patrolTable;
    // Only the icon column reacts. There the last row adds a point and the one above it removes
    // itself; clicks on other rows do nothing.
    if (column != 0)
        return;
    const int count = t->rowCount();
    if (row == count - 1) {
        auto *editor = new Widget_MainView_PTZ_Patrol(this);
        Dialog_Base dialog(editor, getText(1056));
        if (runDialog(&dialog) == ResultAccepted)
            appendPatrolPoint(row, editor->presetValue(), editor->intervalValue(),
                              editor->speedValue());
    } else if (row == count - 2) {
        // The point above becomes the last and gets the delete icon back: from three points and
        // the add row, removing row 2 leaves three rows, and row 1 gets the icon. When the only
        // point goes, no icon is set and the current row becomes -1, which patroleditrow turns
        // away.
        t->removeRow(row);
        if (t->rowCount() >= 2)
            t->setItem(t->rowCount() - 2, 0, new QTableWidgetItem(iconOf("delete"), QString()));
        t->setRowHeight(t->rowCount() - 1, 25);
        t->setCurrentCell(t->rowCount() - 2, 2);
    }
}

void Widget_MainView_PTZ::patroleditrow()
{
    QTableWidget *t = m_patrolTable;
    const int row = t->currentRow();
    // The add row holds no values to edit, and -1 means that no row is current.
    if (row < 0 || row >= t->rowCount() - 1)
        return;
    auto text = [t, row](int c) { return t->item(row, c) ? t->item(row, c)->text() : QString(); };
    // Column 2 reads "<preset text> <number>"; a preset text without that blank gives no
    // number, and the editor then starts at the first preset.
    const QStringList presetWords = text(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The editor counts presets from 0: "Preset 7" splits into two words and gives 7 - 1 = 6. A
    // second word that is no number gives -1, which qMax raises to 0 below.
    const int presetIndex = presetWords.size() >= 2 ? presetWords.at(1).toInt() - 1 : 0;
    const int interval = text(3).section(QLatin1Char(' '), 0, 0).toInt();
    auto *editor = new Widget_MainView_PTZ_Patrol(this);
    editor->setValues(qMax(0, presetIndex), interval, text(4));
    Dialog_Base dialog(editor, getText(1057));
    if (runDialog(&dialog) != ResultAccepted)
        return;
    fillPatrolRow(row, editor->presetValue(), editor->intervalValue(), editor->speedValue());
    // fillPatrolRow puts a delete icon on whatever row it fills, but only the last point may carry
    // one. With three points, editing row 0 has the icon taken off again, while row 2 keeps it.
    const int points = t->rowCount() - 1;
    if (row != points - 1 && points != 1)
        t->setItem(row, 0, new QTableWidgetItem);
    // After an edit the last point becomes current, not the one just edited.
    t->setCurrentCell(t->rowCount() - 2, 2);
}

void Widget_MainView_PTZ::patrolboxchanged(int)
{
    // Points are not kept per path: choosing another entry starts with an empty list.
    clearPatrolPoints();
}

// ---------------------------------------------------------------------------------------------
// Light and wiper (they only blink; no device command is defined for them)

void Widget_MainView_PTZ::mlight()
{
    toggleBlink(m_lightTimer, &m_lightOn, QStringLiteral("m_light"), "mainview_ptz_light");
}

void Widget_MainView_PTZ::timerlightDone()
{
    blinkStep(QStringLiteral("m_light"), &m_lightPhase, "mainview_ptz_nonelight",
              "mainview_ptz_light");
}

void Widget_MainView_PTZ::mwiper()
{
    toggleBlink(m_wiperTimer, &m_wiperOn, QStringLiteral("m_wiper"), "mainview_ptz_wiperleft");
}

void Widget_MainView_PTZ::timerwiperDone()
{
    blinkStep(QStringLiteral("m_wiper"), &m_wiperPhase, "mainview_ptz_wiperright",
              "mainview_ptz_wiperleft");
}

void Widget_MainView_PTZ::toggleBlink(QTimer *timer, bool *on, const QString &control,
                                      const char *restIcon)
{
    if (!*on) {
        timer->start(kBlinkMs);
        *on = true;
    } else {
        timer->stop();
        // The timer can stop on either icon, so the resting one is set explicitly. The phase is
        // left as it is, and the next run goes on from there.
        setIconOf(m_controls.value(control), restIcon);
        *on = false;
    }
}

void Widget_MainView_PTZ::blinkStep(const QString &control, bool *phase, const char *iconIfSet,
                                    const char *iconIfClear)
{
    // Shows the icon for the present phase and then flips it, so successive ticks alternate
    // between the two.
    setIconOf(m_controls.value(control), *phase ? iconIfSet : iconIfClear);
    *phase = !*phase;
}
