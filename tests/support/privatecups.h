#pragma once
// A CUPS scheduler of the test's own, and the printer descriptions (PPDs) of
// its queues: an office printer's sheets and receipt rolls.

#include "runtool.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTest>

#include <signal.h>
#include <unistd.h>

// One paper a PPD lists: its PPD name, size and margins in millimetres.
struct PpdPaper {
    QString name;
    double widthMm, lengthMm, sideMarginMm, endMarginMm;
};

// A PPD for a printer with the given papers, the first its default, so CUPS
// reports that one as the queue's default.
inline QByteArray papersPpd(const QString& model, const QList<PpdPaper>& papers) {
    auto pt = [](double mm) { return QString::number(mm * 72.0 / 25.4, 'f', 2); };
    QString sizes, regions, areas, dimensions;
    for (const PpdPaper& p : papers) {
        const QString w = pt(p.widthMm), l = pt(p.lengthMm);
        const QString set = QStringLiteral("*%1 %2/%2: \"<</PageSize[%3 %4]>>setpagedevice\"\n");
        sizes += set.arg(QStringLiteral("PageSize"), p.name, w, l);
        regions += set.arg(QStringLiteral("PageRegion"), p.name, w, l);
        areas += QStringLiteral("*ImageableArea %1/%1: \"%2 %3 %4 %5\"\n")
                     .arg(p.name, pt(p.sideMarginMm), pt(p.endMarginMm),
                          pt(p.widthMm - p.sideMarginMm), pt(p.lengthMm - p.endMarginMm));
        dimensions += QStringLiteral("*PaperDimension %1/%1: \"%2 %3\"\n").arg(p.name, w, l);
    }
    const QString first = papers.isEmpty() ? QString() : papers.first().name;
    QString text =
        QStringLiteral(
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"TVTEST.PPD\"\n"
            "*Manufacturer: \"TALVIREK\"\n*Product: \"(%1)\"\n*ModelName: \"%1\"\n"
            "*ShortNickName: \"%1\"\n*NickName: \"%1\"\n*PSVersion: \"(3010.000) 0\"\n"
            "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
            "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
            "*TTRasterizer: Type42\n*DefaultResolution: 203dpi\n"
            "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
            "*DefaultPageSize: %2\n%3*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n"
            "*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: %2\n"
            "%4*CloseUI: *PageRegion\n*DefaultImageableArea: %2\n%5"
            "*DefaultPaperDimension: %2\n%6"
            "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n")
            .arg(model, first, sizes, regions, areas, dimensions);
    return text.toLatin1();
}

// A PPD for a printer whose only paper is widthMm x lengthMm with the given
// side margins, so CUPS reports that paper as the queue's default.
inline QByteArray paperPpd(const QString& model, const QString& paper, double widthMm,
                           double lengthMm, double sideMarginMm, double endMarginMm) {
    return papersPpd(model, {{paper, widthMm, lengthMm, sideMarginMm, endMarginMm}});
}

// A CUPS scheduler of the test's own: configuration, spool and logs in a
// folder, listening on a loopback port as on a desktop and on a local socket
// for the relays in front of it. An ordinary user runs it as itself.
class PrivateCups {
public:
    PrivateCups(const QString& root, const QString& server, const QString& socket)
        : m_root(root)
        , m_server(server)
        , m_socket(socket) {}
    ~PrivateCups() { stop(); }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool start() {
        const QString dir = m_root;
        QFile conf(dir + QStringLiteral("/cupsd.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        // A loopback port as on a desktop, and a socket for the slow-scheduler relay.
        conf.write(
            QStringLiteral("Listen %1\nListen %2\nLogLevel info\nBrowsing Off\n"
                           "DefaultAuthType None\nWebInterface No\nPreserveJobFiles Yes\n"
                           "PreserveJobHistory %3\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                           "  </Limit>\n</Policy>\n")
                .arg(m_server, m_socket, keepHistory ? QStringLiteral("Yes") : QStringLiteral("No"))
                .toUtf8());
        conf.close();
        QFile files(dir + QStringLiteral("/cups-files.conf"));
        if (!files.open(QIODevice::WriteOnly))
            return false;
        QString text =
            QStringLiteral("FileDevice Yes\nServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\n"
                           "RequestRoot %1/spool\nTempDir %1/tmp\nDataDir /usr/share/cups\n"
                           "ServerBin /usr/lib/cups\nAccessLog %1/log/access_log\n"
                           "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                           "Printcap %1/printcap\n")
                .arg(dir);
        if (geteuid() == 0) {
            text += QStringLiteral("Group lp\nSystemGroup root\n");
        } else {
            // An ordinary user runs the scheduler as itself, as CUPS's own tests do.
            const QString user = run(QStringLiteral("id"), {QStringLiteral("-un")}).trimmed();
            const QString group = run(QStringLiteral("id"), {QStringLiteral("-gn")}).trimmed();
            text += QStringLiteral("User %1\nGroup %2\nSystemGroup %2\n").arg(user, group);
        }
        files.write(text.toUtf8());
        files.close();
        for (const char* sub : {"state", "cache", "spool", "tmp", "log", "ppd"})
            QDir(dir).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(dir, QFileDevice::Permissions(0x7755));
        QFile::setPermissions(dir + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"),
                      {QStringLiteral("-f"), QStringLiteral("-c"),
                       dir + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                       dir + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            int code = 0;
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &code)
                    .contains(QStringLiteral("is running")) &&
                code == 0)
                return true;
            if (m_cupsd.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return false;
    }

    void stop() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_cupsd.processId()), SIGCONT);
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000))
                m_cupsd.kill();
        }
    }

    bool running() const { return m_cupsd.state() != QProcess::NotRunning; }
    // Whether the next start keeps the jobs done (a privacy setting turns it off).
    bool keepHistory = true;
    qint64 pid() const { return m_cupsd.processId(); }
    // What the scheduler said, for a failure's message.
    QString output() { return QString::fromUtf8(m_cupsd.readAll()); }

private:
    QString m_root;
    QString m_server;
    QString m_socket;
    QProcess m_cupsd;
};

// Everything that speaks to CUPS from now on, in this process and what it
// starts, goes to the scheduler at `server` configured in `root`: no client
// setting of this machine or its user (a default printer in lpoptions,
// another server in client.conf) can steer it. False if `root` cannot be written.
inline bool useOnlyScheduler(const QString& root, const QString& server) {
    qputenv("CUPS_SERVER", server.toUtf8());
    qputenv("CUPS_SERVERROOT", QFile::encodeName(root));
    QDir(root).mkpath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QFile client(root + QStringLiteral("/client.conf"));
    if (!client.open(QIODevice::WriteOnly))
        return false;
    client.write(QStringLiteral("ServerName %1\n").arg(server).toUtf8());
    return true;
}
