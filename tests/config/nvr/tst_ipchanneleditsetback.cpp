#include "ConfigPageFixture.h"
#include "IPCEdit.h"
#include "InputSweep.h"
#include "IpChannelResult.h"
#include "IpChannelRules.h"

#include <QPushButton>
#include <QtTest>

namespace {

// The record the dialog hands back on OK; empty when it handed none (it refused).
QByteArray acceptedRecord(IPCEdit *dialog)
{
    QByteArray sent;
    QObject::connect(dialog, &IPCEdit::doneRequest, dialog,
                     [&sent](ResultType r, QObject *result) {
                         auto *record = dynamic_cast<IpChannelResult *>(result);
                         if (r == ResultAccepted && record)
                             sent = record->record.bytes();
                         delete result;
                     });
    dialog->okButton()->click();
    return sent;
}

int changedBytes(const QByteArray &a, const QByteArray &b)
{
    int n = qAbs(int(a.size() - b.size()));
    for (int k = 0; k < qMin(a.size(), b.size()); ++k)
        n += a[k] != b[k] ? 1 : 0;
    return n;
}

// A row as the device may hold it: every byte the pattern but the selector word (the row's
// channel) and an address the dialog accepts.
QByteArray filledRow(const QByteArray &row, char pattern)
{
    using namespace IpChannel;
    ByteRecord r = ByteRecord::fromBytes(row);
    QByteArray bytes(row.size(), pattern);
    ByteRecord filled = ByteRecord::fromBytes(bytes);
    filled.setU32(Size, r.u32(Size));
    filled.setU32(Selector, r.u32(Selector));
    filled.setText(Address, AddressWidth, QStringLiteral("10.9.8.7"));
    return filled.bytes();
}

} // namespace

// The IP-channel dialog over every camera row of the default fleet's recorders, as shipped,
// filled 0x00/0x7F/0xC1 and holding an alias position and a protocol its lists do not offer:
// each input changed and set back as the operator does it, OK hands back the row byte for
// byte.
class tst_IpChannelEditSetBack : public QObject
{
    Q_OBJECT

private slots:
    void setBackWritesNothing();
};

void tst_IpChannelEditSetBack::setBackWritesNothing()
{
    using namespace IpChannel;
    QList<QByteArray> rows;
    for (const KVSimDevice &device : ConfigPageFixture::defaultFleetProfiles()) {
        const QVector<QByteArray> items = device.currentImage(ParamId).items;
        for (const QByteArray &item : items) {
            if (item.size() != RecordSize
                || storedAddress(ByteRecord::fromBytes(item).text(Address, AddressWidth))
                       .isEmpty())
                continue;
            rows << item;
            for (char pattern : {'\x00', '\x7F', '\xC1'})
                rows << filledRow(item, pattern);
            ByteRecord odd = ByteRecord::fromBytes(item);
            odd.setU8(AliasPosition, 7);
            odd.setU8(Protocol, 0x42);
            rows << odd.bytes();
        }
    }
    QVERIFY(rows.size() > 5);

    int probes = 0;
    int written = 0;
    QStringList faults;
    for (int k = 0; k < rows.size(); ++k) {
        const QByteArray row = rows[k];
        IPCEdit plain(ByteRecord::fromBytes(row));
        const QByteArray untouched = acceptedRecord(&plain);
        if (changedBytes(row, untouched) != 0)
            faults << QStringLiteral("row %1: OK with nothing changed wrote %2 bytes")
                          .arg(k).arg(changedBytes(row, untouched));
        const int inputs = int(plain.edits().bindings().size());
        for (int i = 0; i < inputs; ++i) {
            IPCEdit dialog(ByteRecord::fromBytes(row));
            const RecordEdits::Binding &binding = dialog.edits().bindings().at(i);
            QWidget *input = binding.input;
            // Changed as its kind is (an address, a number in its range, the next entry) and
            // set back, as the sweeps of the pages do it.
            InputSweep::setBack(InputSweep::changeInput(binding, dialog.edits()),
                                dialog.edits());
            const QByteArray sent = acceptedRecord(&dialog);
            ++probes;
            const int n = sent.isEmpty() ? 0 : changedBytes(row, sent);
            written += n;
            if (sent.isEmpty())
                faults << QStringLiteral("row %1 %2: set back, OK refused").arg(k)
                              .arg(input->objectName());
            else if (n)
                faults << QStringLiteral("row %1 %2: set back, OK wrote %3 bytes").arg(k)
                              .arg(input->objectName()).arg(n);
        }
    }
    qInfo("%d set-backs, %d bytes written", probes, written);
    for (const QString &f : std::as_const(faults))
        qInfo("%s", qPrintable(f));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
}

QTEST_MAIN(tst_IpChannelEditSetBack)
#include "tst_ipchanneleditsetback.moc"
