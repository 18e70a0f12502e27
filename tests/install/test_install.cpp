// The program folder that `cmake --install` lays out, the desktop menu's entry it writes, and the installed
// program started from another folder against the simulator.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

struct InstallerRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end, bounded in time; stdout and stderr come back together for a failure's message.
InstallerRun runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
                        const QString &workDir, int timeoutMs = 20000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    InstallerRun run;
    run.finished = process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

// Every entry below a folder, relative to it, a folder with a trailing "/", sorted.
QStringList entriesUnder(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(folder).relativeFilePath(it.filePath());
        entries.append(it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? relative + u'/' : relative);
    }
    entries.sort();
    return entries;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys of the "[Desktop Entry]" group with their values decoded as strings ("\s", "\n", "\t", "\r",
// "\\"), the way a desktop reads them. A key given twice or a line that is no key makes the map empty.
QMap<QString, QString> desktopEntryKeys(const QByteArray &bytes)
{
    QMap<QString, QString> keys;
    bool inEntry = false;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 1)
            return {};
        if (!inEntry)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString raw = line.mid(equals + 1);
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != u'\\' || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar next = raw[++i];
            value += next == u's'   ? QChar(u' ')
                     : next == u'n' ? QChar(u'\n')
                     : next == u't' ? QChar(u'\t')
                     : next == u'r' ? QChar(u'\r')
                                    : next;
        }
        if (keys.contains(key))
            return {};
        keys.insert(key, value);
    }
    return keys;
}

// The arguments of a decoded Exec value: blanks part them; inside double quotes a backslash takes the next
// '"', '`', '$' or '\' as it is; "%%" is one "%", and any other field code or stray quote makes it malformed
// (an empty list).
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == u'%') {
            if (i + 1 == exec.size() || exec[i + 1] != u'%')
                return {};
            current += u'%';
            ++i;
            inArgument = true;
        } else if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (i + 1 == exec.size() || !QStringLiteral("\"`$\\").contains(exec[i + 1]))
                    return {};
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else if (c == u'"') {
            quoted = true;
            inArgument = true;
        } else if (QStringLiteral("\\'`$<>|&;*?#()~\t\n").contains(c)) {
            return {}; // reserved outside quotes
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// The shown top-level windows of the X display the test runs on, found by title and by the process that
// shows them, and asked to close the way a window manager asks.
class XcbDisplay
{
  public:
    XcbDisplay() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_netWmName = atom("_NET_WM_NAME");
        m_utf8String = atom("UTF8_STRING");
        m_netWmPid = atom("_NET_WM_PID");
        m_wmProtocols = atom("WM_PROTOCOLS");
        m_wmDeleteWindow = atom("WM_DELETE_WINDOW");
    }
    ~XcbDisplay() { xcb_disconnect(m_connection); }
    XcbDisplay(const XcbDisplay &) = delete;
    XcbDisplay &operator=(const XcbDisplay &) = delete;

    bool open() const { return !xcb_connection_has_error(m_connection) && m_root != XCB_NONE; }

    // The first viewable top-level window with that title that the process shows; none when there is none yet.
    xcb_window_t shownWindow(const QString &title, qint64 pid) const
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &free);
        if (!tree)
            return XCB_NONE;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
                &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const QByteArray ownerPid = property(window, m_netWmPid, XCB_ATOM_CARDINAL);
            quint32 owner = 0;
            if (ownerPid.size() != sizeof owner)
                continue;
            std::memcpy(&owner, ownerPid.constData(), sizeof owner);
            if (qint64(owner) == pid && QString::fromUtf8(property(window, m_netWmName, m_utf8String)) == title)
                return window;
        }
        return XCB_NONE;
    }

    void requestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_wmProtocols;
        event.data.data32[0] = m_wmDeleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

  private:
    xcb_atom_t atom(const char *name) const
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &free);
        return reply ? reply->atom : xcb_atom_t(XCB_NONE);
    }

    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024),
                                   nullptr),
            &free);
        if (!reply || reply->type != type)
            return {};
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_netWmName = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE;
    xcb_atom_t m_netWmPid = XCB_NONE;
    xcb_atom_t m_wmProtocols = XCB_NONE;
    xcb_atom_t m_wmDeleteWindow = XCB_NONE;
};

// The environment of the installing user: a home and data folder of the test's own, never the real ones.
QProcessEnvironment installEnvironment(const QString &home, const QString &dataHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("DESTDIR"));
    if (dataHome.isNull())
        env.remove(QStringLiteral("XDG_DATA_HOME"));
    else
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    return env;
}

// Checks the entry as a desktop reads it: the title, and the program, its folder and its icon by absolute path.
void verifyDesktopEntry(const QString &entryFile, const QString &programFolder)
{
    QVERIFY2(QFile::exists(entryFile), qPrintable(entryFile));
    const QMap<QString, QString> keys = desktopEntryKeys(fileBytes(entryFile));
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("青槐集云工具"));
    QCOMPARE(execArguments(keys.value(QStringLiteral("Exec"))),
             QStringList{programFolder + QStringLiteral("/VantrelTool")});
    QCOMPARE(keys.value(QStringLiteral("Path")), programFolder);
    QCOMPARE(keys.value(QStringLiteral("Icon")), programFolder + QStringLiteral("/VantrelTool.png"));
}

// Starts the program that the desktop entry names, in workDir with a home and config folder below temp, and
// waits for its login window; none when the program ended without showing one.
xcb_window_t startWithLogin(QProcess &program, const QString &entryFile, const QString &temp, const QString &workDir,
                            const XcbDisplay &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), temp + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), temp + QStringLiteral("/config"));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(workDir);
    program.start(execArguments(desktopEntryKeys(fileBytes(entryFile)).value(QStringLiteral("Exec"))).value(0));
    if (!program.waitForStarted())
        return XCB_NONE;
    xcb_window_t login = XCB_NONE;
    // No window within the time, or a program that ended first, leaves login at XCB_NONE for the caller.
    [[maybe_unused]] const bool settled = QTest::qWaitFor(
        [&] {
            login = display.shownWindow(QStringLiteral("登录"), program.processId());
            return login != XCB_NONE || program.state() == QProcess::NotRunning;
        },
        30000);
    return login;
}

// The program folder of this build installed below a temporary folder by the dealer's one command, run from an
// empty folder; the desktop entry goes to the data folder, the installing user's home is the test's own.
struct Installation {
    QTemporaryDir temp;
    QString prefix;
    QString dataHome = temp.filePath(QStringLiteral("data"));
    QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
    InstallerRun run;

    explicit Installation(const QString &programFolder) : prefix(temp.filePath(programFolder))
    {
        if (temp.isValid() && QDir().mkpath(elsewhere))
            run = runProgram(
                QStringLiteral(VANTREL_CMAKE_COMMAND),
                {QStringLiteral("--install"), QStringLiteral(VANTREL_BUILD_DIR), QStringLiteral("--prefix"), prefix},
                installEnvironment(temp.filePath(QStringLiteral("home")), dataHome), elsewhere);
    }
    bool ok() const { return run.finished && run.exitCode == 0; }
};

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

  private slots:
    void desktopEntry_data();
    void desktopEntry();
    void installedProgramShowsItsLogin();
    void closingTheLoginEndsAHangingSignIn();
};

void TestInstall::desktopEntry_data()
{
    // "{T}" stands for the test's temporary folder; the install runs in "{T}/cwd" with HOME "{T}/home".
    // A null data home leaves XDG_DATA_HOME unset.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("destDir");
    QTest::addColumn<QString>("entryFile");
    QTest::addColumn<QString>("programFolder");

    const QString entry = QStringLiteral("{T}/data/applications/VantrelTool.desktop");
    QTest::newRow("plain folder") << "{T}/VantrelTool"
                                  << "{T}/data" << QString() << entry << "{T}/VantrelTool";
    QTest::newRow("blanks and Chinese") << "{T}/我的 程序/青槐 工具"
                                        << "{T}/data" << QString() << entry << "{T}/我的 程序/青槐 工具";
    QTest::newRow("characters special to Exec")
        << "{T}/a \"b\" $HOME `id` \\x 100% 'q';&"
        << "{T}/data" << QString() << entry << "{T}/a \"b\" $HOME `id` \\x 100% 'q';&";
    QTest::newRow("line break") << "{T}/two\nlines"
                                << "{T}/data" << QString() << entry << "{T}/two\nlines";
    QTest::newRow("trailing slashes") << "{T}/VantrelTool//"
                                      << "{T}/data" << QString() << entry << "{T}/VantrelTool";
    QTest::newRow("relative folder") << "VantrelTool"
                                     << "{T}/data" << QString() << entry << "{T}/cwd/VantrelTool";
    QTest::newRow("no XDG_DATA_HOME") << "{T}/VantrelTool" << QString() << QString()
                                      << "{T}/home/.local/share/applications/VantrelTool.desktop"
                                      << "{T}/VantrelTool";
    QTest::newRow("relative XDG_DATA_HOME is passed over")
        << "{T}/VantrelTool"
        << "data" << QString() << "{T}/home/.local/share/applications/VantrelTool.desktop"
        << "{T}/VantrelTool";
    // A staged installation leaves the stager's home alone and still names the final folder.
    QTest::newRow("staged under DESTDIR") << "{T}/VantrelTool"
                                          << "{T}/data"
                                          << "{T}/stage"
                                          << "{T}/stage{T}/data/applications/VantrelTool.desktop"
                                          << "{T}/VantrelTool";
}

void TestInstall::desktopEntry()
{
    QFETCH(QString, prefix);
    QFETCH(QString, dataHome);
    QFETCH(QString, destDir);
    QFETCH(QString, entryFile);
    QFETCH(QString, programFolder);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const auto at = [&](QString text) {
        return text.isNull() ? text : text.replace(QStringLiteral("{T}"), temp.path());
    };
    QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("cwd"))));

    QProcessEnvironment env = installEnvironment(temp.filePath(QStringLiteral("home")), at(dataHome));
    if (!destDir.isEmpty())
        env.insert(QStringLiteral("DESTDIR"), at(destDir));
    const InstallerRun run = runProgram(QStringLiteral(VANTREL_CMAKE_COMMAND),
                                        {QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + at(prefix), QStringLiteral("-P"),
                                         QStringLiteral(VANTREL_SOURCE_DIR "/cmake/InstallDesktopEntry.cmake")},
                                        env, temp.filePath(QStringLiteral("cwd")));
    QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
    verifyDesktopEntry(at(entryFile), at(programFolder));
    QCOMPARE(entriesUnder(QFileInfo(at(entryFile)).absolutePath()), QStringList{QStringLiteral("VantrelTool.desktop")});
}

void TestInstall::installedProgramShowsItsLogin()
{
    const Installation installed(QStringLiteral("程序 文件夹/VantrelTool"));
    QVERIFY2(installed.ok(), installed.run.output.constData());
    const QString &prefix = installed.prefix;
    const QString &dataHome = installed.dataHome;
    const QString &elsewhere = installed.elsewhere;

    // The program folder holds the programs and what they read at run time, nothing else.
    QCOMPARE(entriesUnder(prefix),
             (QStringList{QStringLiteral("ExcelTemplate/"), QStringLiteral("ExcelTemplate/Excel模板.xls"),
                          QStringLiteral("NewOrderTip.wav"), QStringLiteral("VantrelTool"),
                          QStringLiteral("VantrelTool.png"), QStringLiteral("VantrelToolUpdate"),
                          QStringLiteral("VantrelXlsReader")}));
    for (const char *program : {"VantrelTool", "VantrelToolUpdate", "VantrelXlsReader"})
        QVERIFY2(QFileInfo(prefix + u'/' + QLatin1String(program)).isExecutable(), program);
    QCOMPARE(fileBytes(prefix + QStringLiteral("/ExcelTemplate/Excel模板.xls")),
             fileBytes(QStringLiteral(VANTREL_SOURCE_DIR "/resources/ExcelTemplate/Excel模板.xls")));
    QCOMPARE(fileBytes(prefix + QStringLiteral("/NewOrderTip.wav")),
             fileBytes(QStringLiteral(VANTREL_SOURCE_DIR "/resources/NewOrderTip.wav")));
    QCOMPARE(fileBytes(prefix + QStringLiteral("/VantrelTool.png")),
             fileBytes(QStringLiteral(VANTREL_SOURCE_DIR "/resources/mainwindow/Tray.png")));
    // Outside it, the desktop menu's entry alone.
    QCOMPARE(entriesUnder(dataHome),
             (QStringList{QStringLiteral("applications/"), QStringLiteral("applications/VantrelTool.desktop")}));
    const QString entryFile = dataHome + QStringLiteral("/applications/VantrelTool.desktop");
    verifyDesktopEntry(entryFile, prefix);
    if (QTest::currentTestFailed())
        return;

    // The program the entry names, started from another folder, shows its login window and asks the
    // simulator for the published versions.
    SimSession sim;
    QVERIFY(sim.started());
    XcbDisplay display;
    QVERIFY2(display.open(), "no X display");
    QProcess program;
    const xcb_window_t login = startWithLogin(program, entryFile, installed.temp.path(), elsewhere, display);
    QVERIFY2(login != XCB_NONE, "the installed program ended without showing its login window");
    // The window is up before the platform is asked: the check runs while the window waits.
    QTRY_VERIFY(!sim->requests(QStringLiteral("baselist/checkQelShareUpdateVersion")).isEmpty());
    QCOMPARE(entriesUnder(elsewhere), QStringList());

    // Closed by its window's close button, the program ends well.
    display.requestClose(login);
    QVERIFY(program.waitForFinished(8000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// The platform never answers the automatic sign-in, and the dealer closes the login meanwhile: the program
// gives the request up and ends within a few seconds, as it does when the login is closed before any request.
void TestInstall::closingTheLoginEndsAHangingSignIn()
{
    const Installation installed(QStringLiteral("VantrelTool"));
    QVERIFY2(installed.ok(), installed.run.output.constData());
    QFile config(installed.prefix + QStringLiteral("/Config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[UserConfig]\nUserName=dealer\nPassWord=secret\nAutoLogin=1\n");
    config.close();

    SimSession sim;
    QVERIFY(sim.started());
    SimReply hang;
    hang.hang = true;
    sim->setReply(QStringLiteral("uploadtool/cust/loginSubmit"), hang);
    XcbDisplay display;
    QVERIFY2(display.open(), "no X display");
    QProcess program;
    const xcb_window_t login =
        startWithLogin(program, installed.dataHome + QStringLiteral("/applications/VantrelTool.desktop"),
                       installed.temp.path(), installed.elsewhere, display);
    QVERIFY2(login != XCB_NONE, "the installed program ended without showing its login window");
    // The countdown signs in after five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(sim->requests(QStringLiteral("uploadtool/cust/loginSubmit")).size(), 1, 20000);

    QElapsedTimer elapsed;
    elapsed.start();
    display.requestClose(login);
    QVERIFY2(program.waitForFinished(5000), qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(sim->requests(QStringLiteral("uploadtool/cust/loginSubmit")).size(), 1);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
