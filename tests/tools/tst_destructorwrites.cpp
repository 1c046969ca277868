// No settings are written from a destructor: a destructor runs as the main window is taken
// down, after the shutdown's told save, where a refused write can only be logged. Every
// setting is set where it changes and written by the settings' own write or the shutdown's.
// Found by reading the sources: every function that writes settings, directly or through a
// call to another such function of the client (by its qualified name, or unqualified within
// its own class), and no destructor among them. A self-test plants each form of the fault.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// A write of the settings file, in any of the forms the client has.
const QRegularExpression &settingsWrite()
{
    static const QRegularExpression re(
        QStringLiteral(
            // The shared settings object.
            R"(getUserSettings\s*\(\s*\)\s*->\s*(setValue|setValueForNextWrite|remove|clear|)"
            R"(beginWriteArray|sync|syncTold)\s*\(|)"
            // The write functions of the user's settings.
            R"(\b(syncUserSettings|saveUserSettingsAtEnd|dropInstallationSection)\s*\(|)"
            // A key of the configuration (ConfigKey) set.
            R"((\.|->)\s*m_\w+\s*\.\s*set(Bool|Int|UInt|String|List)\s*\(|)"
            // A settings object of a name of its own.
            R"(\b\w*[sS]ettings\w*\s*(\.|->)\s*(setValue|setValueForNextWrite|remove|sync|)"
            R"(syncTold)\s*\()"));
    return re;
}

// Comments and the insides of strings and characters as spaces, lines kept.
QString codeOnly(const QString &text)
{
    QString out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/')
                state = Line;
            else if (c == u'/' && next == u'*')
                state = Block;
            else if (c == u'"')
                state = String;
            else if (c == u'\'')
                state = Char;
            else
                continue;
            if (state == Line || state == Block)
                out[i] = u' ';
            continue;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            continue;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            continue;
        case String:
        case Char:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size())
                    out[++i] = u' ';
            } else if ((state == String && c == u'"') || (state == Char && c == u'\'')) {
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            continue;
        }
    }
    return out;
}

struct Function
{
    QString file;
    QString cls;
    QString name;
    QString body;
    QString qualified() const { return cls + QStringLiteral("::") + name; }
    bool destructor() const { return name.startsWith(u'~'); }
};

// Every definition "Class::name(...) ... {" of the files, with its body.
QList<Function> functionsOf(const QHash<QString, QString> &files)
{
    static const QRegularExpression head(
        QStringLiteral(R"((?<![\w:])((?:\w+::)*)(\w+)::(~?\w+)\s*\([^;{}]*\))"
                       R"([^;{}()]*(?:\([^;{}]*\)[^;{}()]*)?\{)"));
    QList<Function> found;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString code = codeOnly(it.value());
        auto match = head.globalMatch(code);
        while (match.hasNext()) {
            const QRegularExpressionMatch m = match.next();
            qsizetype i = m.capturedEnd();
            int depth = 1;
            while (depth > 0 && i < code.size()) {
                if (code.at(i) == u'{')
                    ++depth;
                else if (code.at(i) == u'}')
                    --depth;
                ++i;
            }
            found.append({it.key(), m.captured(2), m.captured(3),
                          code.mid(m.capturedEnd(), i - m.capturedEnd())});
        }
    }
    return found;
}

// What a body calls: unqualified (not through an object: "name(" or "this->name(") and by a
// qualified name ("Class::name(").
struct Calls
{
    QSet<QString> own;
    QSet<QString> qualified;
};

Calls callsOf(const QString &body)
{
    static const QRegularExpression own(
        QStringLiteral(R"((?<![\w.>:])(?:this\s*->\s*)?(\w+)\s*\()"));
    static const QRegularExpression qualified(
        QStringLiteral(R"((\w+)\s*::\s*(\w+)\s*\()"));
    Calls calls;
    for (auto m = own.globalMatch(body); m.hasNext();)
        calls.own.insert(m.next().captured(1));
    for (auto m = qualified.globalMatch(body); m.hasNext();) {
        const QRegularExpressionMatch q = m.next();
        calls.qualified.insert(q.captured(1) + QStringLiteral("::") + q.captured(2));
    }
    return calls;
}

// The destructors that write settings, each with the chain of calls that reaches the write.
QStringList destructorsThatWrite(const QHash<QString, QString> &files)
{
    const QList<Function> functions = functionsOf(files);
    QList<Calls> calls;
    QHash<QString, QString> writers; // qualified name -> how it writes
    for (const Function &f : functions) {
        calls.append(callsOf(f.body));
        const QRegularExpressionMatch m = settingsWrite().match(f.body);
        if (m.hasMatch())
            writers.insert(f.qualified(), m.captured(0).simplified());
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (qsizetype i = 0; i < functions.size(); ++i) {
            const Function &f = functions.at(i);
            if (writers.contains(f.qualified()))
                continue;
            QString reached;
            for (const QString &name : calls.at(i).own) {
                const QString member = f.cls + QStringLiteral("::") + name;
                if (writers.contains(member))
                    reached = member;
            }
            for (const QString &name : calls.at(i).qualified)
                if (writers.contains(name))
                    reached = name;
            if (!reached.isEmpty()) {
                writers.insert(f.qualified(), reached + QStringLiteral(" -> ")
                                                  + writers.value(reached));
                grew = true;
            }
        }
    }
    QStringList found;
    for (const Function &f : functions)
        if (f.destructor() && writers.contains(f.qualified()))
            found << f.file + QStringLiteral(": ") + f.qualified() + QStringLiteral(": ")
                         + writers.value(f.qualified());
    return found;
}

QHash<QString, QString> clientSources()
{
    QHash<QString, QString> files;
    for (const char *top : {"src", "adapter"}) {
        QDirIterator it(QDir(QStringLiteral(VEXA_SOURCE_DIR)).filePath(QLatin1String(top)),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                files.insert(QDir(QStringLiteral(VEXA_SOURCE_DIR)).relativeFilePath(path),
                             QString::fromUtf8(f.readAll()));
        }
    }
    return files;
}

} // namespace

class TstDestructorWrites : public QObject
{
    Q_OBJECT

private slots:
    void eachFormIsFound_data();
    void eachFormIsFound();
    void noDestructorWritesSettings();
};

void TstDestructorWrites::eachFormIsFound_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("writes");
    QTest::newRow("the shared object") << QStringLiteral(
        "Bar::~Bar()\n{\n    UserSettingsLocker lock;\n"
        "    getUserSettings()->setValue(QLatin1String(Key), m_on);\n}\n") << true;
    QTest::newRow("the write function")
        << QStringLiteral("Bar::~Bar()\n{\n    QString why;\n"
                          "    if (!syncUserSettings(&why))\n        log(why);\n}\n")
        << true;
    QTest::newRow("a configuration key")
        << QStringLiteral("Bar::~Bar()\n{\n"
                          "    KVConfig::instance()->m_size.setString(m_text);\n}\n")
        << true;
    QTest::newRow("a settings object of its own")
        << QStringLiteral("Bar::~Bar()\n{\n    m_pSettings->setValue(\"a/b\", 1);\n}\n") << true;
    QTest::newRow("through an own member, two steps") << QStringLiteral(
        "void Bar::store() const\n{\n    getUserSettings()->sync();\n}\n"
        "void Bar::keep()\n{\n    if (m_on)\n        this->store();\n}\n"
        "Bar::~Bar()\n{\n    keep();\n}\n") << true;
    QTest::newRow("through another class, by its name") << QStringLiteral(
        "bool Store::save(int v)\n{\n    return saveUserSettingsAtEnd();\n}\n"
        "Bar::~Bar() noexcept\n{\n    Store::save(m_v);\n}\n") << true;
    // What no destructor may do, said in a comment or a string, is no write.
    QTest::newRow("in words only") << QStringLiteral(
        "Bar::~Bar()\n{\n    // no getUserSettings()->setValue(k, v) here\n"
        "    log(\"syncUserSettings(\");\n}\n") << false;
    // Another object's member of the same name is not this class's.
    QTest::newRow("another object's store") << QStringLiteral(
        "void Bar::store()\n{\n    syncUserSettings();\n}\n"
        "Baz::~Baz()\n{\n    m_list.store();\n}\n") << false;
    QTest::newRow("a write outside destructors") << QStringLiteral(
        "void Bar::toggle()\n{\n    getUserSettings()->setValue(k, v);\n}\n"
        "Bar::~Bar()\n{\n    delete m_p;\n}\n") << false;
}

void TstDestructorWrites::eachFormIsFound()
{
    QFETCH(QString, source);
    QFETCH(bool, writes);
    const QStringList found = destructorsThatWrite({{QStringLiteral("planted.cpp"), source}});
    QVERIFY2(found.isEmpty() != writes, qPrintable(found.join(u'\n')));
}

void TstDestructorWrites::noDestructorWritesSettings()
{
    const QHash<QString, QString> files = clientSources();
    QVERIFY(files.size() > 500);
    // The scan reaches the client's settings writers at all.
    QVERIFY(functionsOf(files).size() > 5000);
    const QStringList found = destructorsThatWrite(files);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_GUILESS_MAIN(TstDestructorWrites)
#include "tst_destructorwrites.moc"
