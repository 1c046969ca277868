// No settings are written from a destructor: a destructor runs as the main window is taken
// down, after the shutdown's told save, where a refused write can only be logged. Every
// setting is set where it changes and written by the settings' own write or the shutdown's.
// Found by reading the sources: every function that writes settings, directly or through a
// call to another such function of the client (by its qualified name, unqualified within its
// own class or a class it derives from, a free function, a class's instance, or a member whose
// class the class declares), and no destructor among them, written in its class or outside.
// A call through a local object, a signal or a virtual override is not followed. A self-test
// plants each form of the fault.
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
    QString cls; // empty: a free function
    QString name;
    QString body;
    QString qualified() const { return cls + QStringLiteral("::") + name; }
    bool destructor() const { return name.startsWith(u'~'); }
};

// The end of the block whose "{" is just before `from`.
qsizetype blockEnd(const QString &code, qsizetype from)
{
    int depth = 1;
    qsizetype i = from;
    while (depth > 0 && i < code.size()) {
        if (code.at(i) == u'{')
            ++depth;
        else if (code.at(i) == u'}')
            --depth;
        ++i;
    }
    return i;
}

// Every definition of the files, with its body: "Class::name(...) ... {", a destructor
// written in its class ("~Class() {"), and a free function ("type name(...) {" at the line's
// start, where this tree's style puts one).
QList<Function> functionsOf(const QHash<QString, QString> &files)
{
    static const QRegularExpression member(
        QStringLiteral(R"((?<![\w:])((?:\w+::)*)(\w+)::(~?\w+)\s*\([^;{}]*\))"
                       R"([^;{}()]*(?:\([^;{}]*\)[^;{}()]*)?\{)"));
    static const QRegularExpression classHead(QStringLiteral(
        R"(\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::[^{;()]*)?\{)"));
    static const QRegularExpression inClass(QStringLiteral(
        R"((?<![\w:.>])(~?\w+)\s*\([^;{}]*\)\s*(?:(?:const|override|noexcept|final)\s*)*\{)"));
    static const QRegularExpression free(
        QStringLiteral(R"(^(?:[\w:<>,*&]+[ \t]+)+[*&]?(\w+)[ \t]*\([^;{}]*\)[^;{}()=]*\{)"),
        QRegularExpression::MultilineOption);
    static const QSet<QString> keywords = {QStringLiteral("if"), QStringLiteral("for"),
                                           QStringLiteral("while"), QStringLiteral("switch"),
                                           QStringLiteral("catch"), QStringLiteral("return")};
    QList<Function> found;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString code = codeOnly(it.value());
        const auto take = [&](const QRegularExpressionMatch &m, const QString &cls,
                              const QString &name) {
            const qsizetype end = blockEnd(code, m.capturedEnd());
            found.append({it.key(), cls, name, code.mid(m.capturedEnd(), end - m.capturedEnd())});
        };
        for (auto m = member.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            take(d, d.captured(2), d.captured(3));
        }
        // Written in the class: its own definitions, not what their bodies hold.
        for (auto c = classHead.globalMatch(code); c.hasNext();) {
            const QRegularExpressionMatch h = c.next();
            const qsizetype end = blockEnd(code, h.capturedEnd());
            for (qsizetype at = h.capturedEnd(); at < end;) {
                const QRegularExpressionMatch d = inClass.match(code.left(end), at);
                if (!d.hasMatch())
                    break;
                at = blockEnd(code, d.capturedEnd());
                if (!keywords.contains(d.captured(1)))
                    take(d, h.captured(1), d.captured(1));
            }
        }
        for (auto m = free.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            if (!keywords.contains(d.captured(1)) && !d.captured(0).contains(QLatin1String("::")))
                take(d, QString(), d.captured(1));
        }
    }
    return found;
}

// What the classes of the files declare: the class of each member that is an object of the
// client's ("Store *m_pStore", "std::unique_ptr<Store> m_kept", "Store m_store") and the
// classes each derives from.
struct Classes
{
    QHash<QString, QHash<QString, QString>> memberTypes;
    QHash<QString, QStringList> bases;
};

Classes classesOf(const QHash<QString, QString> &files)
{
    static const QRegularExpression head(QStringLiteral(
        R"(\b(?:class|struct)\s+(?:[A-Z_]+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::([^{;()]*))?\{)"));
    static const QRegularExpression declared(QStringLiteral(
        R"((?:\b(\w+)\s*[*&]?|<\s*(\w+)\s*>)\s+[*&]?(\w+)\s*(?:[={][^;]*)?;)"));
    static const QRegularExpression base(QStringLiteral(R"((?:\w+::)*(\w+)\s*(?:<[^>]*>)?)"));
    Classes classes;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString code = codeOnly(it.value());
        for (auto m = head.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch h = m.next();
            const QString cls = h.captured(1);
            for (QString b : h.captured(2).split(u',', Qt::SkipEmptyParts)) {
                b.remove(QRegularExpression(QStringLiteral(R"(\b(public|protected|private|)"
                                                           R"(virtual)\b)")));
                const QRegularExpressionMatch n = base.match(b.trimmed());
                if (n.hasMatch() && !n.captured(1).isEmpty())
                    classes.bases[cls] << n.captured(1);
            }
            const QString body = code.mid(h.capturedEnd(),
                                          blockEnd(code, h.capturedEnd()) - h.capturedEnd());
            for (auto d = declared.globalMatch(body); d.hasNext();) {
                const QRegularExpressionMatch v = d.next();
                const QString type = v.captured(1).isEmpty() ? v.captured(2) : v.captured(1);
                classes.memberTypes[cls].insert(v.captured(3), type);
            }
        }
    }
    return classes;
}

// What a body calls, by the qualified name each call reaches where it can be told: a call not
// through an object ("name(", "this->name(") is the class's own or a base's, else a free
// function; "Class::name(" and "Class::instance()->name(" are Class's; "m_member->name(" and
// "m_member.name(" are the member's class's when the class declares it.
QSet<QString> callsOf(const Function &f, const Classes &classes,
                      const QSet<QString> &defined)
{
    static const QRegularExpression own(
        QStringLiteral(R"((?<![\w.>:])(?:this\s*->\s*)?(\w+)\s*\()"));
    static const QRegularExpression qualified(
        QStringLiteral(R"((\w+)\s*::\s*(?:\w+\s*\(\s*\)\s*->\s*)?(\w+)\s*\()"));
    static const QRegularExpression through(
        QStringLiteral(R"((?<![\w.>:])(\w+)\s*(?:\.|->)\s*(\w+)\s*\()"));
    // The class and the classes it derives from, nearest first.
    QStringList lineage;
    for (QStringList next{f.cls}; !next.isEmpty();) {
        const QString c = next.takeFirst();
        if (c.isEmpty() || lineage.contains(c))
            continue;
        lineage << c;
        next << classes.bases.value(c);
    }
    const auto memberType = [&](const QString &member) {
        for (const QString &c : lineage)
            if (classes.memberTypes.value(c).contains(member))
                return classes.memberTypes.value(c).value(member);
        return QString();
    };
    QSet<QString> calls;
    for (auto m = own.globalMatch(f.body); m.hasNext();) {
        const QString name = m.next().captured(1);
        QString reached = QStringLiteral("::") + name;
        for (const QString &c : lineage) {
            if (defined.contains(c + QStringLiteral("::") + name)) {
                reached = c + QStringLiteral("::") + name;
                break;
            }
        }
        calls.insert(reached);
    }
    for (auto m = qualified.globalMatch(f.body); m.hasNext();) {
        const QRegularExpressionMatch q = m.next();
        calls.insert(q.captured(1) + QStringLiteral("::") + q.captured(2));
    }
    for (auto m = through.globalMatch(f.body); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        const QString type = memberType(t.captured(1));
        if (!type.isEmpty())
            calls.insert(type + QStringLiteral("::") + t.captured(2));
    }
    return calls;
}

// The destructors that write settings, each with the chain of calls that reaches the write.
QStringList destructorsThatWrite(const QHash<QString, QString> &files)
{
    const QList<Function> functions = functionsOf(files);
    const Classes classes = classesOf(files);
    QSet<QString> defined;
    for (const Function &f : functions)
        defined.insert(f.qualified());
    QList<QSet<QString>> calls;
    QHash<QString, QString> writers; // qualified name -> how it writes
    for (const Function &f : functions) {
        calls.append(callsOf(f, classes, defined));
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
            for (const QString &name : calls.at(i))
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
    QTest::newRow("through a member of a known class") << QStringLiteral(
        "class Store\n{\npublic:\n    void remember(bool on);\n};\n"
        "class Bar : public QObject\n{\n    Store *m_pStore = nullptr;\n"
        "    std::unique_ptr<Store> m_kept;\n};\n"
        "void Store::remember(bool on)\n{\n    getUserSettings()->setValue(k, on);\n}\n"
        "void Bar::keepChoice()\n{\n    m_pStore->remember(m_on);\n}\n"
        "Bar::~Bar()\n{\n    keepChoice();\n}\n") << true;
    QTest::newRow("through a class's instance") << QStringLiteral(
        "void Store::remember(bool on)\n{\n    getUserSettings()->setValue(k, on);\n}\n"
        "Bar::~Bar()\n{\n    Store::instance()->remember(m_on);\n}\n") << true;
    QTest::newRow("a key the class holds") << QStringLiteral(
        "class Config\n{\n    ConfigKey m_sound;\n};\n"
        "void ConfigKey::store(const QVariant &v) const\n{\n"
        "    getUserSettings()->setValue(m_key, v);\n}\n"
        "void ConfigKey::setBool(bool v) const\n{\n    store(v);\n}\n"
        "Config::~Config()\n{\n    m_sound.setBool(m_on);\n}\n") << true;
    QTest::newRow("through a free helper") << QStringLiteral(
        "namespace {\n\nvoid storeSound(bool on)\n{\n    syncUserSettings();\n}\n\n}\n"
        "Bar::~Bar()\n{\n    if (m_on)\n        storeSound(m_on);\n}\n") << true;
    QTest::newRow("a destructor in the class") << QStringLiteral(
        "class Bar\n{\npublic:\n    ~Bar() override\n    {\n"
        "        getUserSettings()->sync();\n    }\n};\n") << true;
    QTest::newRow("through a member written in its class") << QStringLiteral(
        "class Bar\n{\npublic:\n    ~Bar() { keep(); }\n\nprivate:\n"
        "    void keep() const\n    {\n        if (m_on) {\n            sync();\n        }\n"
        "        getUserSettings()->remove(k);\n    }\n};\n") << true;
    QTest::newRow("through a base class's member") << QStringLiteral(
        "class Bar : public Base\n{\n};\n"
        "void Base::store()\n{\n    getUserSettings()->sync();\n}\n"
        "Bar::~Bar()\n{\n    store();\n}\n") << true;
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
