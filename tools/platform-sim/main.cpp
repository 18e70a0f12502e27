/*
 * Parses the command line and starts a PlatformSim on the chosen loopback port, optionally with
 * the online ERP service and the order-notice WebSocket channel. Each base address is printed on
 * its own stdout line, in that order. The process exits with 2 for an invalid main port and with 1
 * when any of the servers cannot listen; otherwise it runs the event loop.
 */
#include "tools/platform-sim/OrderChannel.h"
#include "tools/platform-sim/PlatformSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// The standalone simulator for the demo: serves the default replies on 127.0.0.1 until it is killed.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("platform-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local simulator of the parts-trading platform (HTTPS)."));
    parser.addHelpOption();
    // The default 0 lets the system pick a free port; the printed base URL is how a caller learns
    // which one it got.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption updateOption(QStringLiteral("update-dir"),
                                          QStringLiteral("Folder whose files are served as update files."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption noticeOption(QStringLiteral("notice-port"),
                                          QStringLiteral("Also play the new-order channel (ws) on this port."),
                                          QStringLiteral("N"));
    const QCommandLineOption onlineErpOption(QStringLiteral("online-erp-port"),
                                             QStringLiteral("Also play the online ERP service (http) on this port."),
                                             QStringLiteral("N"));
    parser.addOption(portOption);
    parser.addOption(onlineErpOption);
    parser.addOption(updateOption);
    parser.addOption(noticeOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // toUInt rejects signs and non-digits, so only 0 to 65535 passes.
    if (!ok || port > 65535) {
        QTextStream(stderr) << "platform-sim: invalid port " << parser.value(portOption) << '\n';
        return 2;
    }
    PlatformSim sim;
    // The update folder is set before start, so the first request already sees it.
    if (parser.isSet(updateOption))
        sim.setUpdateFolder(parser.value(updateOption));
    if (!sim.start(quint16(port))) {
        QTextStream(stderr) << "platform-sim: cannot listen on 127.0.0.1:" << port << '\n';
        return 1;
    }
    QTextStream(stdout) << sim.baseUrl() << Qt::endl;
    if (parser.isSet(onlineErpOption)) {
        // Unlike the main port, this value is not checked: text that is not a number becomes 0,
        // which means a free port.
        if (!sim.startOnlineErp(quint16(parser.value(onlineErpOption).toUInt()))) {
            QTextStream(stderr) << "platform-sim: cannot listen on the online ERP port\n";
            return 1;
        }
        QTextStream(stdout) << sim.onlineErpBaseUrl() << Qt::endl;
    }
    // The channel object is created even when it is not started, so it lives as long as the event
    // loop.
    OrderChannelSim orderChannel;
    if (parser.isSet(noticeOption)) {
        if (!orderChannel.start(quint16(parser.value(noticeOption).toUInt()))) {
            QTextStream(stderr) << "platform-sim: cannot listen on the notice port\n";
            return 1;
        }
        // The channel is reached under the path /webSocket.
        QTextStream(stdout) << "ws://127.0.0.1:" << orderChannel.port() << "/webSocket" << Qt::endl;
    }
    return app.exec();
}
