// zep_shots: renders every window of the program to PNG files, in English and in French, so
// that their layouts can be looked at without a display.
//
//   zep_shots OUTPUT_DIR [LANGUAGE_TABLE]
//
// Each language gets a temporary demo installation (NORVANEX.INI with its Language, the
// language table, a registry file with the link's settings, days of shipments and their
// pickups); the windows are made over it as the program makes them, shown off screen and
// grabbed. The tracking window shows numbers with a
// stored answer; pod.png is the proof of delivery the report engine prints, drawn by the same
// code into an image.
#include "app/AboutDialog.h"
#include "app/CancelDialog.h"
#include "app/MainWindow.h"
#include "data/DemoData.h"
#include "data/TableAccess.h"
#include "i18n/FormTranslator.h"
#include "link/LinkSettings.h"
#include "link/SetupDialog.h"
#include "print/engine/PodPage.h"
#include "tracking/InputDialog.h"
#include "tracking/TrackWindow.h"
#include "tracking/TrackingRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using zep::TfrmMain;

// The off-screen platform's notes about window features it does not have are left out.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith("This plugin does not support"))
        return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// Makes the installation of one language in `home` with the demo data generator (two days of
// shipments and their pickups, the last today); false (with a message) when it cannot.
bool install(const QDir &home, const char *language, const QString &languageTable)
{
    zep::demo::InstallOptions options;
    options.days = 2;
    options.shipments = 6;
    options.language = language;
    options.url = "https://datacentre.example.ca:8443";
    options.languageTable = languageTable.toStdString();
    zep::demo::InstallTotals totals;
    std::string error;
    if (!zep::demo::Install(home.path().toStdString(), options, totals, error)) {
        std::fprintf(stderr, "zep_shots: cannot make the installation in %s: %s\n", qPrintable(home.path()),
                     error.c_str());
        return false;
    }
    setenv("ZEPXMIT_HOME", qPrintable(home.path()), 1);
    setenv("ZEP_REGISTRY", qPrintable(home.filePath("registry.ini")), 1);
    return true;
}

bool save(QWidget *window, const QDir &out, const QString &name)
{
    QApplication::processEvents();
    const QString path = out.filePath(name + ".png");
    if (!window->grab().save(path, "PNG")) {
        std::fprintf(stderr, "zep_shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A commissioning as the status window shows it when it has succeeded.
void showCommissioning(TfrmMain &main, bool french)
{
    if (auto *title = main.findChild<QLabel *>("lblTitle")) {
        title->setText(french ? QString::fromUtf8("Mise en service réussie") : QString("Commissioning Successful"));
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        title->setPalette(palette);
    }
    bool abort = false;
    std::string connecting = "Connecting to the data centre", connected = "Connected to the data centre";
    std::string sending = "Sending ", sent = "Sent", receiving = "Receiving ", received = "Received";
    main.ShowConnectionStatus(1, connecting, abort);
    main.ShowConnectionStatus(2, connected, abort);
    main.ShowLinkProgress(sending, 4, 684, 684);
    main.ShowLinkProgress(receiving, 6, 60, 60);
    main.ShowLinkProgress(sent, 5, 684, 684);
    main.ShowLinkProgress(received, 7, 60, 60);
}

// Tracking numbers with stored answers: the first delivered, with its scans.
constexpr const char *kDelivered = "1Z999AA10123456784";
const std::vector<std::vector<const char *>> kRequests = {
    {kDelivered, "1204", "20250312"}, {"1Z999AA10123456793", "1205", "20250312"}, {"X1234567890", "-1", ""}};
const std::vector<std::vector<std::pair<const char *, const char *>>> kHeaders = {
    {{"TRACK_NO", kDelivered}, {"SRV_LVL", "Express"}, {"DELFLAG", "T"}, {"DELDATE", "20250314"},
     {"DELTIME", "14:05:09"}, {"RECIPIENT", "Pat Doe"}, {"LOCATION", "RECEPTION"}, {"REF_NO", "PO 4471"},
     {"ADDRESS1", "Acme Receiving"}, {"ADDRESS2", "1 Main St"}, {"CITY", "Ottawa"}, {"PROV", "ON"},
     {"POSTAL", "K1A0B1"}, {"COUNTRY", "CA"}, {"ORGDATE", "20250312"}, {"REQDATE", "20250315"},
     {"REQTIME", "09:12:44"}},
};
const std::vector<std::vector<std::pair<const char *, const char *>>> kScans = {
    {{"TRACK_NO", kDelivered}, {"DELIV_SCAN", "T"}, {"STATUS", "DL"}, {"MESSAGE", "Delivered"},
     {"CITY", "Ottawa"}, {"PROV", "ON"}, {"COUNTRY", "CA"}, {"SCAN_DATE", "20250314"}, {"SCAN_TIME", "14:05:09"}},
    {{"TRACK_NO", kDelivered}, {"STATUS", "AR"}, {"MESSAGE", "Arrived at facility"}, {"CITY", "Ottawa"},
     {"PROV", "ON"}, {"COUNTRY", "CA"}, {"SCAN_DATE", "20250314"}, {"SCAN_TIME", "06:40:00"}},
    {{"TRACK_NO", kDelivered}, {"STATUS", "IT"}, {"MESSAGE", "In transit"}, {"CITY", "Mississauga"},
     {"PROV", "ON"}, {"COUNTRY", "CA"}, {"SCAN_DATE", "20250313"}, {"SCAN_TIME", "08:15:00"}},
    {{"TRACK_NO", kDelivered}, {"STATUS", "PU"}, {"MESSAGE", "Picked up"}, {"CITY", "Mississauga"},
     {"PROV", "ON"}, {"COUNTRY", "CA"}, {"SCAN_DATE", "20250312"}, {"SCAN_TIME", "16:30:00"}},
};

bool appendRows(zep::DataSession &session, const std::string &table,
                const std::vector<std::vector<std::pair<const char *, const char *>>> &rows)
{
    zep::TableGuard t(zep::mOpen(session, table, ""));
    for (const auto &row : rows) {
        if (zep::d4appendBlank(t.get()) != zep::r4success)
            return false;
        for (const auto &[field, value] : row) {
            if (zep::replace(t.get(), field, value) != zep::r4success)
                return false;
        }
    }
    return t.get() != nullptr;
}

// The tracking tables of the installation with the numbers and answers above.
bool fillTracking(const QDir &home)
{
    const std::string dir = home.path().toStdString();
    std::string error;
    if (!zep::EnsureTrackingTables(dir, error)) {
        std::fprintf(stderr, "zep_shots: %s\n", error.c_str());
        return false;
    }
    std::vector<std::vector<std::pair<const char *, const char *>>> requests;
    for (const auto &r : kRequests)
        requests.push_back({{"TRACK_NO", r[0]}, {"SHIPMENTID", r[1]}, {"FILEDATE", r[2]}});
    auto session = zep::code4initP();
    const bool ok = appendRows(*session, dir + "/TRACKREQ.DBF", requests)
                    && appendRows(*session, dir + "/TRACKHDR.DBF", kHeaders)
                    && appendRows(*session, dir + "/TRACKDET.DBF", kScans);
    zep::CloseData(session);
    if (!ok)
        std::fprintf(stderr, "zep_shots: cannot fill the tracking tables in %s\n", dir.c_str());
    return ok;
}

// The tracking window with the first number's details, and its input dialog for a run.
bool shootTracking(TfrmMain &main, const char *language, const QDir &home, const QDir &out, const QString &suffix)
{
    zep::TfrmTrack track(&main);
    track.show();
    QListWidget *list = track.findChild<QListWidget *>("TrackList");
    if (list && list->count() > 0) {
        list->setCurrentRow(0);
        emit list->itemClicked(list->item(0));
    }
    bool ok = save(&track, out, "track" + suffix);

    zep::TfrmInput input(&track);
    zep::translateForm(language, &input, home.path().toStdString());
    if (auto *number = input.findChild<QLineEdit *>("txtTrackNo"))
        number->setText(kDelivered);
    if (auto *sequential = input.findChild<QCheckBox *>("chkSeq"))
        sequential->setChecked(true);
    if (auto *count = input.findChild<QLineEdit *>("txtHowMany"))
        count->setText("5");
    input.show();
    ok = save(&input, out, "input" + suffix) && ok;
    input.hide();
    track.hide();
    return ok;
}

// The proof of delivery of the first number as the report engine lays it out.
bool shootPod(const QDir &home, const QDir &out)
{
    auto session = zep::code4initP();
    zep::PodData pod;
    const bool loaded = zep::LoadPod(*session, home.path().toStdString(), kDelivered, pod);
    zep::CloseData(session);
    pod.shipmentId = 1204;
    const QString path = out.filePath("pod.png");
    if (!loaded || !zep::RenderPod(pod, 100).save(path, "PNG")) {
        std::fprintf(stderr, "zep_shots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Every window of one language; false when one could not be written.
bool shoot(const char *language, const QDir &out, const QString &languageTable)
{
    QTemporaryDir temp;
    if (!temp.isValid() || !install(QDir(temp.path()), language, languageTable))
        return false;
    const QString suffix = QString("-") + language;
    bool ok = true;

    TfrmMain main;
    zep::TfrmAbout about(&main);
    main.setAbout(&about);
    main.show();
    showCommissioning(main, std::string(language) == "FR");
    ok = save(&main, out, "main" + suffix) && ok;

    for (const char *name : {"mnuFile", "mnuAction", "mnuSetup", "mnuHelp"}) {
        QMenu *menu = main.findChild<QMenu *>(name);
        if (!menu)
            continue;
        menu->popup(main.mapToGlobal(QPoint(0, 0)));
        ok = save(menu, out, QString(name) + suffix) && ok;
        menu->hide();
    }

    about.show();
    ok = save(&about, out, "about" + suffix) && ok;
    about.hide();

    // The pending pickups: today's, made with the installation.
    zep::TfrmCancel cancel(&main);
    cancel.show();
    ok = save(&cancel, out, "cancel" + suffix) && ok;
    cancel.hide();

    // As the setup component shows it: translated, with the registry file's settings.
    zep::TfrmSetup setup(&main);
    setup.translate(language, temp.path().toStdString());
    setup.setSettings(zep::LinkSettings::load());
    setup.show();
    ok = save(&setup, out, "setup" + suffix) && ok;
    setup.hide();

    const QDir home(temp.path());
    if (!fillTracking(home))
        return false;
    ok = shootTracking(main, language, home, out, suffix) && ok;
    if (std::string(language) == "US")
        ok = shootPod(home, out) && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(filterMessages);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zep_shots OUTPUT_DIR [LANGUAGE_TABLE]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "zep_shots: cannot create %s\n", argv[1]);
        return 1;
    }
    const QString languageTable = QString::fromLocal8Bit(argc > 2 ? argv[2] : ZEP_LANGUAGE_TABLE);
    bool ok = true;
    for (const char *language : {"US", "FR"})
        ok = shoot(language, out, languageTable) && ok;
    return ok ? 0 : 1;
}
