/*
 * Runs a private CUPS scheduler for print tests, with its configuration, spool, cache, state and
 * logs under one directory and a Unix socket as its listener. start checks that cupsd and the
 * cups-pdf backend and PPD are installed and that the process runs as root. It then writes
 * cupsd.conf and cups-files.conf, launches cupsd in the foreground and polls until it answers; the
 * printer and job calls rely on that running scheduler. Every command goes through client, which
 * points lpadmin or lpstat at the socket. pdfDirectory and pdfText find and read the PDFs that
 * cups-pdf writes.
 */
#include "tests/print/CupsServer.h"

#include "tests/support/TempDir.h"

#include <QThread>

#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace zep::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *kCupsd = "/usr/sbin/cupsd";
constexpr const char *kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char *kPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char *kPdfConfig = "/etc/cups/cups-pdf.conf";
constexpr int kStartSeconds = 15;

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    // Searching resumes after the inserted text, so a replacement that contains `from` is not
    // expanded again; for example, "${USER}/${USER}" with "lp" gives "lp/lp".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

CupsServer::CupsServer(const std::string &dir) : m_dir(dir), m_socket(dir + "/cups.sock")
{
}

CupsServer::~CupsServer()
{
    // Asks cupsd to stop and waits up to 10 s, then kills it if needed and waits up to 5 s more.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

bool CupsServer::start(std::string &why)
{
    for (const char *needed : {kCupsd, kPdfBackend, kPdfPpd}) {
        if (!fs::exists(needed)) {
            why = std::string(needed) + " is not installed (packages cups, printer-driver-cups-pdf)";
            return false;
        }
    }
    if (geteuid() != 0) {
        why = "cupsd runs the cups-pdf backend only as root";
        return false;
    }
    // The filters run as the user lp: they must reach the spool and the temporary files.
    std::error_code ec;
    fs::create_directories(m_dir + "/tmp", ec);
    // The directory becomes 0755, and tmp becomes world-writable with the sticky bit (1777).
    fs::permissions(m_dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, ec);
    fs::permissions(m_dir + "/tmp", fs::perms::all | fs::perms::sticky_bit, ec);
    if (ec) {
        why = "the scheduler's directory cannot be prepared: " + ec.message();
        return false;
    }
    // The scheduler listens only on the socket path, and every location and policy allows any
    // client's requests.
    writeFile(m_dir + "/cupsd.conf", "Listen " + m_socket + "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                     "</Policy>\n");
    // The server root, spool, cache, state, temporary and log paths are all set under m_dir.
    writeFile(m_dir + "/cups-files.conf", "ServerRoot " + m_dir + "\nRequestRoot " + m_dir + "/spool\nCacheDir "
                                              + m_dir + "/cache\nStateDir " + m_dir + "/state\nTempDir " + m_dir
                                              + "/tmp\nErrorLog " + m_dir + "/error_log\nAccessLog " + m_dir
                                              + "/access_log\nPageLog " + m_dir + "/page_log\n");
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so QProcess can track and stop it; -c and -s name the two
    // configuration files.
    m_cupsd.start(kCupsd, {"-f", "-c", QString::fromStdString(m_dir + "/cupsd.conf"), "-s",
                           QString::fromStdString(m_dir + "/cups-files.conf")});
    if (!m_cupsd.waitForStarted(10000)) {
        why = "cupsd cannot be started: " + m_cupsd.errorString().toStdString();
        return false;
    }
    // The scheduler answers once its socket is up.
    std::string out;
    // Polls every 100 ms for up to kStartSeconds (150 tries). An early exit reports the merged
    // output and the error log.
    for (int i = 0; i < kStartSeconds * 10; ++i) {
        if (m_cupsd.state() == QProcess::NotRunning) {
            why = "cupsd stopped at once: " + m_cupsd.readAll().toStdString() + readFile(m_dir + "/error_log");
            return false;
        }
        // Success needs both the socket file and an lpstat -r reply saying the scheduler is
        // running.
        if (fs::exists(m_socket) && client("lpstat", {"-r"}, out) == 0 && out.find("is running") != std::string::npos) {
            m_running = true;
            return true;
        }
        QThread::msleep(100);
    }
    why = "cupsd did not answer on " + m_socket + ": " + readFile(m_dir + "/error_log");
    return false;
}

bool CupsServer::addPdfPrinter(const std::string &name, std::string &why)
{
    std::string out;
    // pdftocairo keeps the text of the pages searchable in the PDF cups-pdf makes.
    const int rc = client("lpadmin", {"-p", QString::fromStdString(name), "-E", "-v", "cups-pdf:/", "-P", kPdfPpd,
                                      "-o", "pdftops-renderer-default=pdftocairo", "-o", "printer-is-shared=false"},
                          out);
    if (rc != 0)
        why = "lpadmin failed: " + out;
    return rc == 0;
}

bool CupsServer::removePrinter(const std::string &name)
{
    std::string out;
    return client("lpadmin", {"-x", QString::fromStdString(name)}, out) == 0;
}

bool CupsServer::waitForJobs(int seconds)
{
    std::string out;
    for (int i = 0; i < seconds * 10; ++i) {
        // lpstat -o prints nothing once no jobs remain; a failing lpstat just counts as not done
        // yet.
        if (client("lpstat", {"-o"}, out) == 0 && out.empty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

int CupsServer::client(const char *program, const QStringList &args, std::string &out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // "-h" with the socket path sends each command to this scheduler rather than the system one.
    p.start(program, QStringList{"-h", QString::fromStdString(m_socket)} + args);
    // A 30 s timeout or a crash returns -1 with the process error text in out; otherwise the exit
    // code is returned along with the merged output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        out = p.errorString().toStdString();
        return -1;
    }
    out = p.readAll().toStdString();
    return p.exitCode();
}

std::string CupsServer::pdfDirectory()
{
    std::string out = "/var/spool/cups-pdf/${USER}";
    std::ifstream config(kPdfConfig);
    // The last line starting with "Out " wins; without one, the default path stays.
    for (std::string line; std::getline(config, line);) {
        if (line.rfind("Out ", 0) == 0)
            out = line.substr(4);
    }
    const passwd *user = getpwuid(geteuid());
    if (!user)
        return out;
    // ${HOME} and ${USER} are filled from the effective user's passwd entry; if there is none, the
    // path is returned unsubstituted.
    return replaceAll(replaceAll(out, "${HOME}", user->pw_dir), "${USER}", user->pw_name);
}

std::string pdfText(const std::string &path)
{
    QProcess p;
    // -layout keeps the page layout and "-" sends the text to standard output; a timeout or
    // nonzero exit yields an empty string.
    p.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().toStdString();
}

} // namespace zep::test
