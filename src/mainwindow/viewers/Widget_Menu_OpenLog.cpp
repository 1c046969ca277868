/*
 * Builds the log viewer, a file combo above a list of rows, and fills the list from the chosen
 * file. A change of the combo reaches DisplayFile through the event queue, which empties the view,
 * runs a LogTextRead behind FileReadProgress, and then moves the finished rows into the model or
 * puts the reason for a refusal where the text would be. The reader lives on DisplayFile's stack,
 * so each choice gets its own and nothing of it outlasts the call.
 */
#include "Widget_Menu_OpenLog.h"

#include "FileReadProgress.h"
#include "KvFileComboBox.h"
#include "LanguageTable.h"
#include "LogLinesModel.h"
#include "LogLinesView.h"
#include "LogTextRead.h"
#include "UserSettings.h"
#include "VexaLog.h"

#include <QAction>
#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>

namespace {
constexpr int TextLogReading = 4951;
constexpr int TextLogRefused = 4952;
constexpr int TextCopy = 1490;
constexpr int TextSelectAll = 349;
} // namespace

Widget_Menu_OpenLog::Widget_Menu_OpenLog(QWidget *parent)
    : Widget_DialogBase(parent)
{
    resize(788, 560);
    setMaximumSize(890, 560);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *choice = new QHBoxLayout;
    choice->setObjectName(QStringLiteral("horizontalLayout"));
    auto *label = new QLabel(getText(1064), this);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setFamily(QStringLiteral("Arial Unicode MS"));
    label->setFont(font);
    choice->addWidget(label);
    choice->addStretch();
    m_pCombo = new KvFileComboBox(this);
    m_pCombo->setObjectName(QStringLiteral("comboBox"));
    m_pCombo->setFixedSize(270, 25);
    choice->addWidget(m_pCombo);
    row->addLayout(choice);
    row->addSpacing(20);
    grid->addLayout(row, 0, 0);
    m_pLines = new LogLinesModel(this);
    m_pText = new LogLinesView(this);
    m_pText->setObjectName(QStringLiteral("textEdit"));
    m_pText->setFixedSize(770, 510);
    m_pText->setModel(m_pLines);
    auto *copy = new QAction(getText(TextCopy), m_pText);
    connect(copy, &QAction::triggered, m_pText, &LogLinesView::copy);
    auto *selectAll = new QAction(getText(TextSelectAll), m_pText);
    connect(selectAll, &QAction::triggered, m_pText, &LogLinesView::selectAll);
    // With ActionsContextMenu, Qt builds the right-click menu from the widget's own actions, in
    // the order added here.
    m_pText->addActions({copy, selectAll});
    m_pText->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addWidget(m_pText, 1, 0);

    m_pCombo->setDialogTitle(getText(1065));
    m_pCombo->setFileMode(1);
    m_pCombo->setStartDirectory(getUserSettings()->value(QStringLiteral("file/log")).toString());
    // Queued: the read waits serving the window's events, and the viewer closed meanwhile takes
    // the combo with it, which must not be inside its own signal then.
    connect(m_pCombo, &QComboBox::currentIndexChanged, this, &Widget_Menu_OpenLog::DisplayFile,
            Qt::QueuedConnection);
}

// The old rows and the old refusal go before the path is looked at, so an empty choice or a
// stopped read leaves a blank view rather than the previous file.
void Widget_Menu_OpenLog::DisplayFile()
{
    const QString path = m_pCombo->currentText();
    m_pLines->clear();
    m_pText->setPlaceholderText(QString());
    if (path.isEmpty())
        return;
    // Any file may be chosen: looked at first, then read and made ready off the window's thread.
    LogTextRead reader(path, MaxFileBytes);
    // A false result returns without touching a member or emitting textShown: the viewer can have
    // been closed during the wait.
    if (!FileReadProgress::run(reader,
                               getText(TextLogReading).arg(QDir::toNativeSeparators(path)), this))
        return;
    if (!reader.ok()) {
        qCDebug(lcMainWindow) << "log viewer does not read" << path << reader.why();
        // Said where the text would be.
        if (!reader.why().isEmpty())
            m_pText->setPlaceholderText(
                getText(TextLogRefused).arg(QDir::toNativeSeparators(path), reader.why()));
        // Sent for a refusal too, even when why() is empty and the placeholder stays blank.
        emit textShown();
        return;
    }
    // Taken over whole: the view lays out only the rows on screen.
    m_pLines->setLines(reader.takeLines());
    emit textShown();
}
