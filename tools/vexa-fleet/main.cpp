// vexa-fleet: checks a fleet file of the simulated devices and prints what it would run.
//
//   vexa-fleet [fleet.json]     (no file: the built-in default fleet)
//
// Exit status 0 when everything in the file can run, 1 when the file is refused, 2 when some
// script lines are left out.

#include "KVSimFleet.h"
#include "KVSimFleetFile.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>

namespace {

// A text of the file as it may be printed: control characters (a terminal would obey them:
// move the cursor, clear the screen, retitle the window) and the marks that turn the
// direction of what follows are written as escapes.
QString printable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category cat = c.category();
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (cat == QChar::Other_Control || cat == QChar::Other_Format
                 || cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString kindText(const KVSimDevice& d)
{
    switch (d.info.kind()) {
    case 0: return QStringLiteral("DVR");
    case 1: return QStringLiteral("mobile recorder");
    case 3: return QStringLiteral("NVR");
    case 4: return QStringLiteral("IP camera");
    case 6: return QStringLiteral("hybrid recorder");
    default: return QStringLiteral("kind %1").arg(d.info.kind());
    }
}

QString counted(qsizetype n, const char* what)
{
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(what)).arg(n == 1 ? "" : "s");
}

void print(QTextStream& out, const QList<KVSimDevice>& devices,
           const QList<KVSimScript::Event>& scripts)
{
    out << counted(devices.size(), "device") << '\n';
    for (const KVSimDevice& d : devices) {
        int cameras = 0;
        for (const KVChannelStatus& s : d.channels)
            cameras += s.state == 2 ? 1 : 0;
        out << "  " << printable(d.name) << "  " << KVSimDevice::modelName(d.model) << " ("
            << kindText(d) << ")  " << printable(d.address) << ':' << d.port << "  factory type "
            << d.factoryType
            << "  " << counted(d.channels.size(), "channel") << " (" << cameras
            << " with a camera), " << counted(d.info.alarmInCount, "alarm input");
        if (d.info.changePassword)
            out << ", asks for a new password";
        if (!d.webLanguages.isEmpty())
            out << ", web page names " << printable(d.webLanguages)
                << (d.onLoopback() ? "" : " (not served: not a loopback address)");
        if (!d.up)
            out << ", down";
        if (d.refuseCode)
            out << ", refuses logins (" << d.refuseCode << ')';
        // The server's password stays out of what is printed.
        if (!d.firmwareUrl.isEmpty())
            out << ", firmware at "
                << printable(QUrl(d.firmwareUrl).toDisplayString(QUrl::RemovePassword));
        out << '\n';
    }
    out << counted(scripts.size(), "script line") << '\n';
    for (const KVSimScript::Event& e : scripts) {
        out << "  ";
        if (e.line > 0)
            out << "line " << e.line << ": ";
        out << printable(KVSimScript::describe(e)) << '\n';
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-')))) {
        err << "usage: vexa-fleet [fleet.json]\n";
        return 1;
    }
    if (args.isEmpty()) {
        KVSimFleet* fleet = KVSimFleet::instance();
        fleet->loadDefaultFleet();
        QList<KVSimDevice> devices;
        for (const QString& name : fleet->deviceNames())
            devices.append(fleet->device(name));
        print(out, devices, fleet->scripts());
        return 0;
    }
    KVSimFleetFile file;
    QString error;
    if (!file.read(args.first(), &error)) {
        err << printable(args.first()) << ": " << printable(error) << '\n';
        return 1;
    }
    print(out, file.devices, file.scripts);
    out.flush();
    for (const QString& problem : std::as_const(file.problems))
        err << printable(args.first()) << ": " << printable(problem) << " (left out)\n";
    err.flush();
    return file.problems.isEmpty() ? 0 : 2;
}
