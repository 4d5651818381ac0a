// A private CUPS scheduler for the print tests: Debian's cupsd with its own configuration,
// spool and socket in a directory of the test's, and a PDF printer of Debian's cups-pdf
// (which writes each job as a PDF file into the submitting user's directory named in
// /etc/cups/cups-pdf.conf). Stopped with the object.
#pragma once

#include <QProcess>

#include <string>
#include <vector>

namespace zep::test {

class CupsServer {
public:
    // The scheduler's files go into `dir` (made readable by the user lp, as the filters run
    // as lp), its socket is `dir`/cups.sock.
    explicit CupsServer(const std::string &dir);
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    // Starts cupsd and waits until it answers; false with the reason when it cannot run here.
    bool start(std::string &why);
    bool running() const { return m_running; }
    const std::string &socketPath() const { return m_socket; }

    // A queue printing to PDF through cups-pdf; false with the reason when it cannot be made.
    bool addPdfPrinter(const std::string &name, std::string &why);
    bool removePrinter(const std::string &name);
    // Waits until no job is pending; false when one still is after `seconds`.
    bool waitForJobs(int seconds);

    // Where cups-pdf puts the PDF files of this process's user.
    static std::string pdfDirectory();

private:
    // Runs a CUPS client program against this scheduler; its exit code (-1 when it could not
    // run), its output in `out`.
    int client(const char *program, const QStringList &args, std::string &out);

    std::string m_dir;
    std::string m_socket;
    QProcess m_cupsd;
    bool m_running = false;
};

// The text of a PDF file as pdftotext reads it (empty when it cannot be read).
std::string pdfText(const std::string &path);

} // namespace zep::test
