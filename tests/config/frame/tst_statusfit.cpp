#include "ConfigPageFixture.h"
#include "KVSkin.h"
#include "PageCatalogue.h"
#include "RecordEdits.h"
#include "RecordSweep.h"
#include "TextFit.h"
#include "WidgetGeometry.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

QList<ParamDlg *> statusPagesOf(ParamDlg *page)
{
    return QList<ParamDlg *>{page} + page->findChildren<ParamDlg *>();
}

// What the status line says about the shown button bar and the refusal, empty when the whole
// text shows.
QString statusProblem(RemoteSetWidget *frame, const QString &text)
{
    frame->showStatus(text);
    QLabel *status = frame->statusLabel();
    QString problem = TextFit::spill(status, text);
    const QStringList over = TextFit::coveringButtons(status);
    if (!over.isEmpty())
        problem += QStringLiteral(" under %1").arg(over.join(QLatin1String(", ")));
    if (!WidgetGeometry::visibleInside(status, frame->window()))
        problem += QStringLiteral(" outside its window");
    return problem;
}

} // namespace

// Every refusal a page of the remote configuration puts in the status line, in the client's
// English words, shown whole in that line: every number input of every page of every device of
// the default fleet with its range and its label, at the dialog's own size, with the buttons
// the page shows in the bar beside it.
class tst_StatusFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(KVSkin::apply(qApp));
        QVERIFY(m_fleet.start());
    }
    void cleanupTestCase() { m_fleet.fixture.stop(); }
    void init() { m_fleet.fixture.reset(); }

    void everyRefusalShowsWholeInTheStatusLine_data();
    void everyRefusalShowsWholeInTheStatusLine();

private:
    RecordSweep::Fleet m_fleet;
};

void tst_StatusFit::everyRefusalShowsWholeInTheStatusLine_data()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_fleet.devices))
        QTest::newRow(qPrintable(name)) << name;
}

void tst_StatusFit::everyRefusalShowsWholeInTheStatusLine()
{
    QFETCH(QString, device);
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    QStringList problems;
    QSet<QString> seen;
    int refusals = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        if (!frame->isButtonListed(index))
            continue;
        frame->pageButton(index)->click();
        ParamDlg *page = frame->page(index);
        if (!page || frame->shownIndex() != index)
            continue;
        QStringList texts;
        for (ParamDlg *owner : statusPagesOf(page)) {
            for (const RecordEdits::Binding &b : owner->edits().bindings()) {
                if (b.kind == RecordEdits::Kind::Number && b.input
                    && (qobject_cast<QLineEdit *>(b.input.data())
                        || qobject_cast<QAbstractSpinBox *>(b.input.data())))
                    texts << RecordEdits::numberRangeMessage(b);
            }
        }
        // The Users page's own refusals of a name and a password.
        if (index == PageCatalogue::UsersIndex) {
            for (int id : {742, 744})
                texts << getText(id);
            texts << QStringLiteral("administrator ") + getText(1188);
        }
        for (const QString &text : std::as_const(texts)) {
            ++refusals;
            const QString problem = statusProblem(frame, text);
            if (!problem.isEmpty() && !seen.contains(problem)) {
                seen.insert(problem);
                problems << QStringLiteral("page %1: %2").arg(index).arg(problem);
            }
        }
    }
    m_fleet.fixture.dialog.reset();
    for (const QString &problem : std::as_const(problems))
        qInfo("%s", qPrintable(problem));
    qInfo("%s: %d refusals shown", qPrintable(device), refusals);
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("%1 refusals cut").arg(problems.size())));
    QVERIFY(refusals > 0);
}

int main(int argc, char **argv)
{
    // The client's own English words: the refusals as the operator reads them.
    ModelTestEnv::prepareHome(QStringLiteral("vexacfgstatusfit"));
    QApplication app(argc, argv);
    tst_StatusFit tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_statusfit.moc"
