// Renders the kit's dialogs and widgets with the application style sheet and checks that the
// skin reaches them. With VEXA_GALLERY_DIR set, every picture is also saved there as PNG, for
// looking at the finished look.
#include "ModelTestEnv.h"
#include "About.h"
#include "AppNames.h"
#include "Dialog_Base.h"
#include "Dialog_TitleBar.h"
#include "KVSkin.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVPasswordHash.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "KvButtonItemDelegate.h"
#include "KvCalendar.h"
#include "KvCheckedItemDelegate.h"
#include "KvComboBox.h"
#include "KvDateTimeEdit.h"
#include "KvDateTimeEditPopup.h"
#include "KvFileComboBox.h"
#include "KvTableModel.h"
#include "KvTableView.h"
#include "KVSimFleet.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideo.h"
#include "PreviewVideoFrame.h"
#include "KVUser.h"
#include "KVVideoScreen.h"
#include "KVVideoScreenLayout.h"
#include "KVVideoScreenLayoutManager.h"
#include "VideoControlBarManager.h"
#include "Widget_MainView_PTZ.h"
#include "QKVAdapter.h"
#include "QLineDelegate.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "Widget_ConfirmBox.h"
#include "Widget_SearchBox.h"
#include "Widget_Video_Controlbar.h"
#include "Widget_Video_Controlbar_Menu.h"
#include "widget_void.h"

#include <QCursor>
#include <QLayout>
#include <QCheckBox>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtTest>

#include "DayListStore.h"
#include "KVLocalPlaybackStore.h"
#include "LocalTimeRuler_label.h"
#include "widget_Localplayback_timectrl.h"
#include "Widget_local_playback_layoutMenu.h"
#include "widget_Localplayback_TimeRuler.h"

namespace {

// Drives a set of Qt Test slots that mostly build widgets, grab them through shoot() and check
// chosen pixels, sizes and states; iconSheet() paints its own sheet instead. initTestCase() runs
// first and sets the home folder, the language table and the style sheet that the other slots rely
// on. The three live slots play channels of a simulated fleet, a process-wide singleton, so each
// of them resets the fleet's controls before logging in. The local playback slot that draws
// recordings installs a global store and takes it out again at its end. DeviceRows supplies the
// rows of the table picture.
class DeviceRows : public KvTableModel
{
public:
    // The row objects are children of the model and are deleted with it, so m_rows needs no
    // cleanup of its own. The loop goes through QLatin1String, which suits these plain ASCII
    // names.
    DeviceRows()
    {
        m_titles << QStringLiteral("Name") << QStringLiteral("Address") << QStringLiteral("Port")
                 << QStringLiteral("Snapshot");
        const char *names[] = {"Gate", "Lobby", "Parking north", "Parking south", "Warehouse"};
        for (const char *n : names) {
            auto *o = new QObject(this);
            o->setObjectName(QLatin1String(n));
            m_rows << o;
        }
    }
    // The display texts follow from the row number: row 2 is "Parking north", with an address
    // ending in 22 and port 9002. The display role is answered here for every column, so the base
    // class sees only the other roles. The index must be valid, because its row goes unchecked
    // into m_rows.at().
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case 0:
                return m_rows.at(index.row())->objectName();
            case 1:
                return QStringLiteral("192.168.1.%1").arg(20 + index.row());
            case 2:
                return 9000 + index.row();
            default:
                return QVariant();
            }
        }
        // Rows 0, 2 and 4 carry a snapshot name under the user role, while rows 1 and 3 fall
        // through to the base class. The picture therefore holds snapshot cells of both kinds.
        if (role == Qt::UserRole && index.column() == 3 && index.row() % 2 == 0)
            return QStringLiteral("snap.png");
        return KvTableModel::data(index, role);
    }
};

// The point counts raw image pixels, which equal widget coordinates only at a device pixel ratio
// of 1. A point outside the image gives an invalid colour with lightness 0, which would pass a
// "dark" check, so callers test the image for null first.
QColor colourAt(const QImage &img, QPoint p)
{
    return img.pixelColor(p);
}

} // namespace

// Qt Test runs the slots in the order they are declared, except that initTestCase() comes first
// and cleanupTestCase() last wherever they stand. Global settings made in one slot stay in force
// for the slots after it unless that slot undoes them.
class TestWidgetGallery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void confirmDialog();
    void aboutDialog();
    void accountDialogs();
    void calendarAndPopup();
    void smallWidgets();
    void tables();
    void shellLook();
    void iconSheet();
    void livePane();
    void liveCell();
    void liveGrid();
    void localPlaybackRulerAndLayouts();
    void localPlaybackTimeControl();

private:
    QImage shoot(QWidget *w, const QString &name);
    // The folder is removed when the test object is destroyed, so it exists for as long as any
    // slot runs.
    QTemporaryDir m_home;
    // Empty means that no pictures are written; the checks run either way.
    QString m_outDir;
};

void TestWidgetGallery::initTestCase()
{
    // A failure inside initTestCase() makes Qt Test skip the slots, so nothing runs against a home
    // folder that could not be created.
    QVERIFY(m_home.isValid());
    homeDirOverride() = m_home.path();
    // VEXA_PROGRAM_DIR must expand to a string literal, because the next two lines join a path to
    // it by literal concatenation.
    programDirOverride() = QStringLiteral(VEXA_PROGRAM_DIR);
    windowIconPath() = QStringLiteral(VEXA_PROGRAM_DIR "/window.png");
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    KVConfig::instance()->setEdition(QStringLiteral("tarvelon"), QStringLiteral("1.0.0"), false);
    // The colour checks below have meaning only with the skin in place, so a failed apply() stops
    // the whole run here.
    QVERIFY(KVSkin::apply(qApp));
    m_outDir = qEnvironmentVariable("VEXA_GALLERY_DIR");
    if (!m_outDir.isEmpty())
        QDir().mkpath(m_outDir);
}

void TestWidgetGallery::cleanupTestCase()
{
    qApp->setStyleSheet(QString());
}

// Shows the widget, lets pending layout and paint events run, then renders it into an image. The
// grab draws the widget itself rather than copying the screen, so windows lying over it do not
// matter. A window that is not exposed in time gives a null image, and the widget is still shown
// on return.
QImage TestWidgetGallery::shoot(QWidget *w, const QString &name)
{
    w->show();
    // Exposure is a property of the top-level window, so a child widget is waited for through its
    // window().
    if (!QTest::qWaitForWindowExposed(w->window()))
        return QImage();
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    if (!m_outDir.isEmpty())
        img.save(m_outDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return img;
}

void TestWidgetGallery::confirmDialog()
{
    Dialog_Base dlg(new Widget_ConfirmBox(QStringLiteral(
                        "Delete the device \"Gate\" and every channel it holds?")),
                    getText(1630));
    const QImage img = shoot(&dlg, QStringLiteral("confirm"));
    QVERIFY(!img.isNull());
    // The style sheet's dark title bar and light content both reach the frame.
    const QColor bar = colourAt(img, QPoint(10, 15));
    const QColor body = colourAt(img, QPoint(10, 60));
    // Lightness runs from 0 to 255 and is the mean of the largest and smallest colour component:
    // #33353e gives (62 + 51) / 2 = 56, which counts as dark here. The colour name is printed when
    // the check fails.
    QVERIFY2(bar.lightness() < 100, qPrintable(bar.name()));
    QVERIFY2(body.lightness() > 200, qPrintable(body.name()));
    // The skin leaves the sizes the forms give their fonts alone.
    auto *box = qobject_cast<Widget_ConfirmBox *>(dlg.contentWidget());
    // pointSize() returns -1 for a font sized in pixels, so a style sheet rule that sets the size
    // in px would fail here too.
    QCOMPARE(box->messageLabel()->font().pointSize(), 11);
    // One-pixel border in the frame colour.
    QVERIFY(colourAt(img, QPoint(0, img.height() / 2)).lightness() < 60);
}

void TestWidgetGallery::aboutDialog()
{
    Dialog_Base dlg(new About, getText(1340));
    const QImage img = shoot(&dlg, QStringLiteral("about"));
    QVERIFY(!img.isNull());
    // The about content carries its purple-gray gradient.
    const QColor c = colourAt(img, QPoint(30, 31 + 75));
    // Blue must exceed green and also 110, so a neutral grey such as (120, 120, 120) fails on the
    // first condition and a dark blue such as (20, 20, 60) on the second.
    QVERIFY2(c.blue() > c.green() && c.blue() > 110, qPrintable(c.name()));
}

void TestWidgetGallery::accountDialogs()
{
    // The two dialogs of start-up need a user table to read the stored names from.
    companyName() = appName() = QStringLiteral("vexagallery");
    settingsAppName() = QStringLiteral("vexagallery/vexagallery");
    setUserSettingsRoot(m_home.filePath(QStringLiteral("config")));
    QVERIFY(ModelTestEnv::freshDatabase());
    KVPasswordHash::setIterations(1000);
    KVUsersModel users;
    auto *chief = new KVUser;
    chief->Name = QStringLiteral("chief");
    chief->Password = QStringLiteral("secret1");
    chief->Type = KVUser::SuperUser;
    QCOMPARE(users.addUser(chief), 0);

    // Both forms are given the address of users, which is declared before the two dialogs and so
    // is destroyed after them.
    auto *login = new Widget_Account_Login(nullptr, &users);
    Dialog_Base loginDialog(login, getText(884));
    const QImage loginImg = shoot(&loginDialog, QStringLiteral("login"));
    auto *registration = new Widget_Account_AddSupper(nullptr, &users);
    Dialog_Base registrationDialog(registration, getText(885));
    const QImage registrationImg = shoot(&registrationDialog, QStringLiteral("registration"));

    // One entry per dialog lets the same checks run on both. The images are taken beforehand,
    // while the pointers give the live geometry that says where to look in them.
    const struct
    {
        QImage img;
        QWidget *content;
        QPushButton *button;
        QCheckBox *autoLogin;
    } shots[] = {{loginImg, login, login->loginButton(), login->autoLoginBox()},
                 {registrationImg, registration, registration->registerButton(),
                  registration->autoLoginBox()}};
    for (const auto &shot : shots) {
        QVERIFY(!shot.img.isNull());
        // The fixed forms leave their texts room enough.
        QVERIFY2(shot.autoLogin->width() >= shot.autoLogin->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(shot.autoLogin->text())
                                .arg(shot.autoLogin->width())
                                .arg(shot.autoLogin->sizeHint().width())));
        // Dark title bar, light form, and the buttons in the skin's light gradient with its
        // grey border rather than the platform's look.
        QVERIFY(colourAt(shot.img, QPoint(10, 15)).lightness() < 100);
        QVERIFY(colourAt(shot.img, QPoint(10, 31 + 10)).lightness() > 200);
        // The image shows the whole dialog frame, so the button's corner is mapped to the
        // content's window rather than to the content, which would leave out the title bar's
        // height.
        const QPoint button = shot.button->mapTo(shot.content->window(), QPoint(0, 0));
        // Row 0 at half the button's width is its border, well away from the corners, and row 5 in
        // the same column is its face.
        const QColor edge = colourAt(shot.img, button + QPoint(shot.button->width() / 2, 0));
        QVERIFY2(edge.lightness() < 160, qPrintable(edge.name()));
        const QColor face = colourAt(shot.img, button + QPoint(shot.button->width() / 2, 5));
        QVERIFY2(face.lightness() > 220, qPrintable(face.name()));
    }
    // The name can only have come from the user table, since the test itself never types anything
    // into the form.
    QCOMPARE(login->userNameBox()->currentText(), QStringLiteral("chief"));
    // The current user is a process-wide value; clearing it keeps this slot's account from showing
    // up in later slots.
    Model_ServiceLocator::setCurrentUser(nullptr);
}

void TestWidgetGallery::calendarAndPopup()
{
    KvCalendar cal(QDate(2015, 3, 10));
    for (int d : {3, 4, 12, 18, 25})
        cal.markDate(QDate(2015, 3, d));
    const QImage img = shoot(&cal, QStringLiteral("calendar"));
    QVERIFY(!img.isNull());
    QVERIFY(colourAt(img, QPoint(90, 10)).lightness() < 100); // dark title strip

    KvDateTimeEdit edit;
    edit.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit.setDateTime(QDateTime(QDate(2015, 3, 5), QTime(12, 0, 0)));
    edit.resize(180, 26);
    shoot(&edit, QStringLiteral("datetimeedit"));
    // Its popup-opening right end is one drop-down button over the whole height, not a pair
    // of step arrows.
    QStyleOptionSpinBox spin;
    // A fresh option has an empty rectangle, so the widget's size and state are copied in before
    // the style is asked for sub-control positions. The widget is passed along as well, because
    // style sheet rules are looked up through it.
    spin.initFrom(&edit);
    spin.subControls = QStyle::SC_All;
    const QRect down = edit.style()->subControlRect(QStyle::CC_SpinBox, &spin,
                                                    QStyle::SC_SpinBoxDown, &edit);
    const QRect up = edit.style()->subControlRect(QStyle::CC_SpinBox, &spin,
                                                  QStyle::SC_SpinBoxUp, &edit);
    // With the edit at 180 x 26 the button must be taller than 13 px and reach at least column
    // 178; QRect::right() is x + width - 1, so the last column is 179.
    QVERIFY2(down.height() > edit.height() / 2 && down.right() >= edit.width() - 2,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(down.x()).arg(down.y())
                            .arg(down.width()).arg(down.height())));
    // One empty dimension is enough to leave the up arrow no area.
    QVERIFY(up.width() <= 0 || up.height() <= 0);
    KvDateTimeEditPopup *popup = edit.popup();
    popup->setDateTime(edit.dateTime());
    popup->timeList()->setCurrentRow(24);
    const QImage pop = shoot(popup, QStringLiteral("datetimepopup"));
    // The grabbed image is measured in device pixels, so the expected size is scaled: at a ratio
    // of 2 it becomes 646 x 476.
    QCOMPARE(pop.size(), QSize(323, 238) * pop.devicePixelRatio());
    popup->hide();
}

void TestWidgetGallery::smallWidgets()
{
    QWidget page;
    page.setObjectName(QStringLiteral("galleryPage"));
    // The selector ties the background to the page alone. A rule without one would also reach the
    // child inputs and cover the look that is being checked.
    page.setStyleSheet(QStringLiteral("QWidget#galleryPage{background:#e9eaee;}"));
    auto *layout = new QVBoxLayout(&page);
    auto *search = new Widget_SearchBox;
    layout->addWidget(search);
    auto *combo = new KvComboBox;
    combo->addItems({QStringLiteral("Main stream"), QStringLiteral("Sub stream")});
    layout->addWidget(combo);
    auto *files = new KvFileComboBox;
    files->addItem(QDir::homePath() + QStringLiteral("/pictures"));
    layout->addWidget(files);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(getText(1498));
    ok->setObjectName(QStringLiteral("pushbutton"));
    auto *cancel = new QPushButton(getText(1496));
    cancel->setObjectName(QStringLiteral("pushbutton"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    page.resize(260, 150);
    const QImage img = shoot(&page, QStringLiteral("inputs"));
    QVERIFY(!img.isNull());
    // The search button is dark and carries its icon.
    const QRect btn = search->findChild<QPushButton *>(QStringLiteral("searchBtn"))->geometry()
                          .translated(search->pos());
    // The rectangle was moved by the search box's position because a child's geometry is relative
    // to its parent. Three pixels in from the left edge the sample hits the button's background
    // rather than the icon in its middle.
    QVERIFY(colourAt(img, btn.topLeft() + QPoint(3, btn.height() / 2)).lightness() < 120);
    QCOMPARE(search->lineEdit()->font().pointSize(), 13);

    widget_void volume;
    // Only the showing of the widget is checked here; how it looks has to be judged from the saved
    // picture.
    const QImage vol = shoot(&volume, QStringLiteral("volume"));
    QVERIFY(!vol.isNull());
}

void TestWidgetGallery::tables()
{
    // The view does not own its model, so the model is declared first and outlives it.
    DeviceRows model;
    KvTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.setShowGrid(false);
    // The view owns none of the delegates set on it. This one also has the view as its parent, so
    // it must be declared after the view: it is then destroyed first and leaves the parent's child
    // list, instead of being deleted a second time by the parent.
    QLineDelegate line(&view);
    view.setItemDelegate(&line);
    KvButtonItemDelegate button;
    // A delegate set for a column takes precedence over the view's general one, so column 3 is
    // drawn by this one and the rest by line.
    view.setItemDelegateForColumn(3, &button);
    view.resize(420, 170);
    view.setColumnWidth(0, 130);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Marks the row as hovered without moving the mouse, so the highlight does not depend on where
    // the pointer happens to be.
    view.setHoverRow(1);
    const QImage img = shoot(&view, QStringLiteral("table"));
    // visualRect() counts from the viewport, while the image counts from the view's own corner;
    // adding the viewport's position makes up for the header above it.
    const QRect hovered = view.visualRect(model.index(1, 1))
                              .translated(view.viewport()->pos());
    // The sample lies near the cell's right edge, away from the start of the text, and must match
    // the highlight colour exactly.
    QCOMPARE(colourAt(img, hovered.topLeft() + QPoint(hovered.width() - 3, 4)),
             QColor(251, 251, 194));

    QStandardItemModel tree;
    const char *groups[] = {"Head office", "Branch"};
    // The check states are set by hand, and a parent's state is not derived from its children: the
    // device is checked although its channels are mixed. Each appendRow() hands the items over to
    // their parent, so deleting the model deletes the whole tree.
    for (const char *g : groups) {
        auto *group = new QStandardItem(QIcon(iconPath(QStringLiteral("addgroup"))),
                                        QLatin1String(g));
        group->setCheckable(true);
        group->setCheckState(Qt::PartiallyChecked);
        auto *device = new QStandardItem(QIcon(iconPath(QStringLiteral("device"))),
                                         QStringLiteral("Recorder 1"));
        device->setCheckable(true);
        device->setCheckState(Qt::Checked);
        const char *channels[] = {"channel", "channel-preview", "channel-disconnect",
                                  "channel-offline-on-preview"};
        int n = 1;
        for (const char *c : channels) {
            auto *ch = new QStandardItem(QIcon(iconPath(QLatin1String(c))),
                                         QStringLiteral("CH%1").arg(n++));
            ch->setCheckable(true);
            // n has already been raised by the label above, so CH1 is tested with n = 2 and is
            // unchecked, CH2 with n = 3 and is checked, then CH3 unchecked and CH4 checked.
            ch->setCheckState(n % 2 ? Qt::Checked : Qt::Unchecked);
            device->appendRow(ch);
        }
        group->appendRow(device);
        tree.appendRow(group);
    }
    QTreeView treeView;
    treeView.setHeaderHidden(true);
    treeView.setModel(&tree);
    KvCheckedItemDelegate checked;
    treeView.setItemDelegate(&checked);
    // Expansion applies to the items present in the current model, so it has to follow both the
    // filling of the tree and setModel().
    treeView.expandAll();
    treeView.resize(220, 260);
    QVERIFY(!shoot(&treeView, QStringLiteral("tree")).isNull());
}

void TestWidgetGallery::shellLook()
{
    // The main window's bars are styled by object name; stand-ins show the skin's look of them.
    QFrame window;
    window.setObjectName(QStringLiteral("basewindow"));
    auto *layout = new QVBoxLayout(&window);
    // The one-pixel margin keeps the child frames off the window's edge, so its own border stays
    // visible for the last check of this slot.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto *title = new QFrame;
    title->setObjectName(QStringLiteral("widget_titlebar"));
    title->setFixedHeight(30);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(0);
    auto *name = new QLabel(QStringLiteral("vexa"));
    row->addWidget(name);
    row->addStretch(1);
    for (const char *icon : {"lockbutton", "minbutton", "maxbutton", "closebutton"}) {
        auto *b = new QToolButton;
        b->setIcon(QIcon(iconPath(QLatin1String(icon))));
        row->addWidget(b);
    }
    layout->addWidget(title);
    auto *tabFrame = new QFrame;
    tabFrame->setObjectName(QStringLiteral("widget_tabbar"));
    auto *tabRow = new QHBoxLayout(tabFrame);
    tabRow->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QTabBar;
    tabs->setObjectName(QStringLiteral("tabbar"));
    tabs->setTabsClosable(true);
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    tabs->addTab(QIcon(iconPath(QStringLiteral("controlpanel"))), QStringLiteral("Control panel"));
    tabs->addTab(QIcon(iconPath(QStringLiteral("mainview"))), QStringLiteral("Live view"));
    tabs->addTab(QIcon(iconPath(QStringLiteral("playback"))), QStringLiteral("Playback"));
    tabs->setCurrentIndex(1);
    tabRow->addWidget(tabs);
    tabRow->addStretch(1);
    layout->addWidget(tabFrame);
    auto *body = new QFrame;
    body->setMinimumHeight(60);
    body->setStyleSheet(QStringLiteral("background:#e9eaee;"));
    layout->addWidget(body);
    window.resize(560, 140);
    const QImage img = shoot(&window, QStringLiteral("shell"));
    QVERIFY(!img.isNull());
    // The selected tab carries the blue gradient, the others the gray-violet one.
    const QRect sel = tabs->tabRect(1).translated(tabs->mapTo(&window, QPoint()));
    const QColor selected = colourAt(img, QPoint(sel.center().x(), sel.bottom() - 3));
    // The margin of 40 separates blue from a greyish violet: (60, 90, 160) passes because 160 >
    // 100, while (90, 90, 120) fails because 120 is not above 130.
    QVERIFY2(selected.blue() > selected.red() + 40, qPrintable(selected.name()));
    QCOMPARE(colourAt(img, QPoint(0, 70)), QColor(7, 29, 54));
}

void TestWidgetGallery::iconSheet()
{
    // Every icon of the set on a dark and on a light strip, at 1x and 2x.
    QStringList names;
    QDirIterator it(QStringLiteral(":/icons/res/gray1"));
    while (it.hasNext()) {
        const QString f = it.next();
        // File names with an @ are variants of an icon already listed, and the two suffixes are
        // left out of the sheet by the end of the name.
        if (!f.contains(QLatin1Char('@')) && !f.endsWith(QLatin1String("Start.png"))
            && !f.endsWith(QLatin1String("Dunmar.png")))
            names << f;
    }
    // The iterator promises no order, so sorting keeps each icon in the same cell from run to run.
    names.sort();
    // If the icon resources were not linked in, the list would be empty and the loop below would
    // pass without checking anything.
    QVERIFY(names.size() > 150);
    const int cols = 20;
    // Rounds up so that a partly filled last row still gets its space: 151 icons give 170 / 20 = 8
    // rows.
    const int rows = (names.size() + cols - 1) / cols;
    QImage sheet(cols * 40, rows * 80, QImage::Format_ARGB32);
    sheet.fill(QColor(0xe9, 0xea, 0xee));
    QPainter p(&sheet);
    p.fillRect(QRect(0, 0, sheet.width(), rows * 40), QColor(0x33, 0x35, 0x3e));
    for (int i = 0; i < names.size(); ++i) {
        const QPixmap pm(names.at(i));
        QVERIFY2(!pm.isNull(), qPrintable(names.at(i)));
        // A 24 px icon in a 40 px cell leaves 8 px on each side. Icon 23 sits in column 3, row 1,
        // at (128, 48); with 8 rows its copy on the light strip is 320 px lower, at y = 368.
        const QPoint cell((i % cols) * 40 + 8, (i / cols) * 40 + 8);
        p.drawPixmap(QRect(cell, QSize(24, 24)), pm);
        p.drawPixmap(QRect(cell + QPoint(0, rows * 40), QSize(24, 24)), pm);
    }
    // The painter must let go of the image before it is saved.
    p.end();
    if (!m_outDir.isEmpty()) {
        sheet.save(m_outDir + QStringLiteral("/icons.png"));
        QPixmap(iconPath(QStringLiteral("Start"))).save(m_outDir + QStringLiteral("/splash.png"));
    }
}

// What the live page shows in a cell: a camera of the default fleet playing, its picture
// moving from one frame to the next, with the camera's analytics line drawn over it.
void TestWidgetGallery::livePane()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    // The guard also runs when a failed check returns early. It is declared before the device and
    // the widgets, so it fires after they are destroyed and the adapter outlives them.
    const auto release = qScopeGuard([] { QKVAdapterRelease(); });
    KVDevice camera;
    camera.Name = QStringLiteral("Gate Camera");
    camera.Address = QStringLiteral("192.168.77.21");
    camera.Port = 7070;
    camera.User = QStringLiteral("admin");
    camera.Password = QStringLiteral("admin123");
    camera.ChannelNum = 1;
    camera.login();
    // The login finishes asynchronously, so the status is polled while events are processed.
    QTRY_COMPARE(camera.status(), int(KVDevice::LoggedIn));
    KVGroupDevice node(&camera, 0, nullptr);
    auto *channel = new KVGroupChannel(QStringLiteral("Gate"), 0, 0, 0, &node);
    channel->m_device = &camera;
    node.groupChannels().append(channel);

    PreviewVideo pane(nullptr);
    pane.resize(352, 288);
    pane.setChannel(channel);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.play();
    QVERIFY(pane.isPlaying());
    // The handle is read after play() because it names the running stream in the fleet's records.
    const quint32 id = pane.playerHandle();
    QTRY_VERIFY(fleet->stream(id).painted > 0);
    const QImage first = shoot(&pane, QStringLiteral("livepane"));
    const qint64 painted = fleet->stream(id).painted;
    // Waits until more than five further frames are painted, so the second picture comes from a
    // later moment: a count of 3 has to reach 9.
    QTRY_VERIFY(fleet->stream(id).painted > painted + 5);
    const QImage later = shoot(&pane, QStringLiteral("livepane-later"));
    QCOMPARE(first.size(), QSize(352, 288));
    QVERIFY(first != later);
    // A picture, not the idle screen.
    QVERIFY(first.pixelColor(176, 100) != QColor(Qt::black)
            || first.pixelColor(60, 200) != QColor(Qt::black));
    // Playback is stopped before the logout, and both precede the adapter's release by the guard.
    pane.stop();
    QVERIFY(!pane.isPlaying());
    camera.logout(true);
}

// A cell of the live grid as the user sees it: a default-fleet channel playing, all seven alarm
// letters side by side centred on H, and a tool bar of seven buttons squeezed to 180 px, the
// last one behind the menu button.
void TestWidgetGallery::liveCell()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    const auto release = qScopeGuard([] { QKVAdapterRelease(); });
    KVDevice camera;
    camera.Name = QStringLiteral("Gate Camera");
    camera.Address = QStringLiteral("192.168.77.21");
    camera.Port = 7070;
    camera.User = QStringLiteral("admin");
    camera.Password = QStringLiteral("admin123");
    camera.ChannelNum = 1;
    camera.login();
    QTRY_COMPARE(camera.status(), int(KVDevice::LoggedIn));
    KVGroupDevice node(&camera, 0, nullptr);
    auto *channel = new KVGroupChannel(QStringLiteral("Gate"), 0, 0, 0, &node);
    channel->m_device = &camera;
    node.groupChannels().append(channel);

    PreviewVideoFrame cell;
    cell.resize(400, 300);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    cell.setChannel(channel);
    // Giving the cell a channel is enough to start playback; unlike in livePane(), play() is not
    // called.
    QVERIFY(cell.pane()->isPlaying());
    const struct
    {
        int code;
        int slot;
        int state;
    } letters[] = {{213, 0, 1}, {212, 1, 1}, {192, 2, 1}, {191, 3, 1},
                   {194, 4, 0}, {195, 5, 0}, {204, 6, 0}};
    for (const auto &l : letters)
        cell.setAlarmOsd(l.code, true, l.slot, l.state);

    const char *icons[] = {"playback-capture", "playback-record", "playback-sound_on",
                           "playback-rgb", "playback-ptz", "playback-zoomout", "mainview-stop"};
    QList<QWidget *> buttons;
    for (const char *name : icons) {
        auto *b = new QToolButton;
        b->setIcon(QIcon(iconPath(QLatin1String(name))));
        b->setAutoRaise(true);
        buttons << b;
    }
    auto *bar = new Widget_Video_Controlbar(&cell, {}, buttons);
    // Puts the bar at (219, 269) in the 400 x 300 cell, one pixel short of the right and bottom
    // edges.
    bar->setGeometry(cell.width() - 181, cell.height() - 31, 180, 30);
    bar->show();
    QCOMPARE(bar->menu()->buttons().size(), 2);
    QVERIFY(bar->menuButton()->isVisible());

    const quint32 id = cell.pane()->playerHandle();
    const qint64 painted = fleet->stream(id).painted;
    // The alarm letters were set earlier, so waiting for further frames puts them into a picture
    // painted after that.
    QTRY_VERIFY(fleet->stream(id).painted > painted + 2);
    const QImage img = shoot(&cell, QStringLiteral("livecell"));
    QCOMPARE(img.size(), QSize(400, 300));
    // Each letter's box holds letter pixels of its colour: H red, P yellow, A blue.
    const auto holds = [&img](int left, const QColor &colour) {
        for (int y = 228; y < 250; ++y) {
            for (int x = left + 1; x < left + 31; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 40 && qAbs(c.green() - colour.green()) < 40
                    && qAbs(c.blue() - colour.blue()) < 40)
                    return true;
            }
        }
        return false;
    };
    // Seven boxes of 30 px take 210 px, so in a 400 px cell they start at x = 95 and the middle
    // one at 95 + 3 * 30 = 185. The next two follow at 215 and 245.
    QVERIFY(holds(185, Qt::red));
    QVERIFY(holds(215, Qt::yellow));
    QVERIFY(holds(245, Qt::blue));
    cell.stop();
    camera.logout(true);
}

// The live grid as the user meets it on a live page: a 4 x 4 grid showing the sixteen channels
// of the default fleet's 16-channel recorder, the floating bar over the hovered cell, and the
// PTZ dialog whose pad reaches the recorder.
void TestWidgetGallery::liveGrid()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->loadDefaultFleet();
    fleet->resetControls();
    fleet->setLoginDelay(1);
    QKVAdapterInit();
    const auto release = qScopeGuard([] { QKVAdapterRelease(); });
    auto *user = new KVUser;
    user->ID = 1;
    user->Type = KVUser::SuperUser;
    Model_ServiceLocator::setCurrentUser(user);
    // Declared after the adapter's guard, this one runs before it, so the user is cleared while
    // the adapter is still up.
    const auto logout = qScopeGuard([] { Model_ServiceLocator::setCurrentUser(nullptr); });
    KVDevice recorder;
    recorder.Name = QStringLiteral("Warehouse DVR 16");
    recorder.Address = QStringLiteral("192.168.77.12");
    recorder.Port = 7070;
    recorder.User = QStringLiteral("admin");
    recorder.Password = QStringLiteral("admin123");
    recorder.ChannelNum = 16;
    recorder.login();
    QTRY_COMPARE(recorder.status(), int(KVDevice::LoggedIn));
    KVGroupDevice node(&recorder, 0, nullptr);
    // Channel numbers count from 0 while the names count from 1, so channel 5 is called "CH6".
    for (int no = 0; no < 16; ++no) {
        auto *channel = new KVGroupChannel(QStringLiteral("CH%1").arg(no + 1), quint16(no), 0,
                                           quint16(no), &node);
        channel->m_device = &recorder;
        node.groupChannels().append(channel);
    }

    KVVideoScreen grid;
    grid.resize(704, 576);
    KVVideoScreenLayout *sixteen = KVVideoScreenLayoutManager::instance()->layoutAt(10);
    // The layout was fetched by its position in the manager's list, so its cell count is confirmed
    // before sixteen channels are spread over it.
    QCOMPARE(sixteen->screenCount(), 16);
    grid.setLayout(*sixteen);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int no = 0; no < 16; ++no)
        grid.cells().at(no)->setChannel(node.groupChannels().at(no));
    QCOMPARE(grid.getOpenedVideoCount(), 16);
    // Applies the pending layout at once; otherwise the cell geometry read below could still be
    // the one from before.
    grid.layout()->activate();

    PreviewVideoFrame *hovered = grid.cells().at(5);
    const QPoint centre = grid.mapToGlobal(hovered->geometry().center());
    QCursor::setPos(centre);
    // The enter event is sent by hand, so the bar's appearance does not depend on the window
    // system delivering one for the moved cursor.
    QEnterEvent enter(hovered->mapFromGlobal(centre), hovered->mapFromGlobal(centre), centre);
    QApplication::sendEvent(hovered, &enter);
    VideoControlBarManager *bars = grid.controlBarManager();
    QVERIFY(bars->bar()->isVisible());
    QCOMPARE(bars->bar()->width(), hovered->width() - 2);
    const quint32 id = hovered->pane()->playerHandle();
    QTRY_VERIFY(fleet->stream(id).painted > 2);
    const QImage img = shoot(&grid, QStringLiteral("livegrid"));
    QCOMPARE(img.size(), QSize(704, 576));

    // The cell is selected before the panel opens, and the calls expected below carry the channel
    // of this very cell.
    grid.setSelectedVideo(hovered);
    grid.openPtzPanel();
    QVERIFY(bars->ptzDialog()->isVisible());
    shoot(bars->ptzDialog(), QStringLiteral("ptzdialog"));
    // Empties the record of calls, so only those caused by the press and the release are compared.
    fleet->clearJournal();
    QWidget *up = bars->ptzPanel()->control(QStringLiteral("left_top_above"));
    QTest::mousePress(up, Qt::LeftButton);
    QTest::mouseRelease(up, Qt::LeftButton);
    QStringList sent;
    for (const KVSimFleet::JournalEntry &e : fleet->calls(QStringLiteral("PTZControl")))
        sent << e.arguments.section(QLatin1Char(' '), 1);
    // The press sends word1 0 and the release the same call with word1 1. Nothing is waited for in
    // between, so both calls must be made directly in the mouse handlers.
    QCOMPARE(sent, QStringList({"command 1 channel 5 word1 0 word2 50",
                                "command 1 channel 5 word1 1 word2 50"}));
    bars->hidePtzDialog();
    grid.stopAllPreview();
    recorder.logout(true);
}

// The macro only supplies main(). The slots defined after it are still found, because they are
// declared in the class above.
QTEST_MAIN(TestWidgetGallery)
void TestWidgetGallery::localPlaybackRulerAndLayouts()
{
    widget_Localplayback_TimeRuler strip;
    strip.setFixedSize(1280, 30);
    strip.ruler()->fitToSpan(QTime(8, 15), QTime(17, 40));
    strip.ruler()->mouseMoveRes(QTime(11, 30));
    const QImage ruler = shoot(&strip, QStringLiteral("localplayback-ruler"));
    QVERIFY(!ruler.isNull());
    // Twelve divisions plus 36 px have to fit into the ruler; at a width of 1280 px that allows at
    // most 103 whole pixels per division.
    QCOMPARE(strip.ruler()->divisionWidthPx() * 12 + 36 <= strip.ruler()->width(), true);
    QVERIFY(colourAt(ruler, QPoint(5, 5)).lightness() < 30);   // the black strip

    Widget_local_playback_layoutMenu menu;
    const QImage layouts = shoot(&menu, QStringLiteral("localplayback-layoutmenu"));
    // Here the image size is divided by the pixel ratio, so the expected size stays in widget
    // units.
    QCOMPARE(layouts.size() / layouts.devicePixelRatio(), QSize(126, 91));
}

void TestWidgetGallery::localPlaybackTimeControl()
{
    const QDate day(2026, 3, 9);
    QList<LocalFileSpan *> first;
    QList<LocalFileSpan *> second;
    // Half-hour files of a day's recording, with a gap at noon on the second channel.
    for (int k = 0; k < 12; ++k) {
        // File k starts k half hours after 8:00 and lasts 1790 s, which leaves ten seconds before
        // the next: k = 5 runs from 10:30:00 to 10:59:50, and the last file ends at 13:59:50.
        const QDateTime from(day, QTime(8, 0).addSecs(k * 1800), Qt::UTC);
        first << new LocalFileSpan{QStringLiteral("a.rf"), from, from.addSecs(1790), nullptr};
        // Leaves out the files of 11:30 and 12:00, so the second channel has 10 of the 12 and a
        // gap from 11:29:50 to 12:30.
        if (k < 7 || k > 8)
            second << new LocalFileSpan{QStringLiteral("b.rf"), from, from.addSecs(1790),
                                        nullptr};
    }
    DayListStore store;
    // The store receives the addresses of the lists, so both must stay alive and in place while it
    // is installed.
    store.lists.insert(0, &first);
    store.lists.insert(1, &second);
    KVLocalPlaybackStore::install(&store);
    {
        // The inner block destroys the control before the store is taken out and the spans are
        // deleted.
        widget_Localplayback_timectrl control;
        control.setFixedSize(1280, 130);
        control.loadRecordTimes(0);
        control.loadRecordTimes(1);
        control.rulerStrip()->ruler()->fitToSpan(QTime(8, 0), QTime(14, 0));
        control.setPlayPointer(0, true, false);
        // 10:45 lies inside the file that starts at 10:30, so the pointer stands on a recording
        // and not in a gap.
        control.setPlayTime(0, QTime(10, 45));
        control.highlightBar(0);
        const QImage shot = shoot(&control, QStringLiteral("localplayback-timecontrol"));
        QVERIFY(!shot.isNull());
        QCOMPARE(control.recordFileCount(1), 10);
    }
    // The store is a local object, so its address is withdrawn before the spans go and before the
    // slot returns.
    KVLocalPlaybackStore::install(nullptr);
    // The lists hold plain pointers and do not delete the spans themselves.
    qDeleteAll(first);
    qDeleteAll(second);
}

#include "tst_widgetgallery.moc"
