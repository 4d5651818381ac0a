/*
 * Builds the main window with a title line, a read-only status box, a Done button and four menus,
 * and runs every job from it. Creation opens the data session, loads the settings and makes both
 * available process-wide. It then creates the link components and starts a 500 ms timer whose
 * first tick handles a "/letter" command-line switch once and then quits. Menu items and the
 * switch call the same runners, which report through the title, the status box, standard error and
 * the success or error files. Destruction clears the shared settings and session, closes the data,
 * raises any host window and closes the link session.
 */
#include "app/MainWindow.h"

#include "app/AboutDialog.h"
#include "app/CancelDialog.h"
#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "i18n/FormTranslator.h"
#include "i18n/Language.h"
#include "link/Exchange.h"
#include "link/ZEPlinkHTTP.h"
#include "msgfile/TMsg.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"
#include "platform/HostWindow.h"
#include "platform/Installation.h"
#include "platform/OpenFile.h"
#include "platform/QtText.h"
#include "platform/Registry.h"
#include "requests/Commission.h"
#include "requests/ConfigMessage.h"
#include "requests/MailHandlers.h"
#include "requests/PickupChange.h"
#include "requests/PostMesg.h"
#include "tracking/TrackWindow.h"
#include "upload/Upload.h"

#include <QAction>
#include <QTableWidget>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <thread>

namespace zep {
namespace {

// The client panel has this fixed size, and the child widgets below are placed inside it by
// absolute geometry.
constexpr int kClientWidth = 446;
constexpr int kClientHeight = 276;
// Registry subkey of the MailboxID value, which is read at creation and read again after a
// successful commissioning.
constexpr const char *kMailboxSubkey = "ZEPlinkHTTP\\Clients\\TALWIN";

// Every status line and title also goes to standard error, for a person at a terminal.
void echo(const std::string &cp1252)
{
    // Status text arrives as Windows-1252 and is converted to UTF-8 before being written, with
    // "zepxmit: " in front of each line.
    std::fprintf(stderr, "zepxmit: %s\n", cp1252ToUtf8(cp1252).c_str());
}

// The millisecond tick count, as 32 bits.
std::uint32_t tickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the value wraps about every 49.7 days; waitOver is
    // written to cope with that wrap.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}


} // namespace

bool waitOver(std::uint32_t start, std::uint32_t now, std::uint32_t limit)
{
    // Example: start 4294967000 and now 200 give now - start = 496 after the wrap, so a 120000 ms
    // limit is not yet over.
    return static_cast<std::uint32_t>(now - start) >= limit;
}

TfrmMain::TfrmMain(std::string firstArgument) : m_firstArgument(std::move(firstArgument))
{
    setObjectName("frmMain");
    setWindowTitle("ZEPxmit 32");
    buildWidgets();
    buildMenu();
    // FormCreate runs after buildWidgets because it starts Timer1, which buildWidgets creates.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The shared settings and session are released here, while the window's widgets still exist.
    FormDestroy();
}

void TfrmMain::buildWidgets()
{
    auto *client = new QWidget(this);
    client->setObjectName("pnlClient");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    lblTitle = new QLabel(client);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setGeometry(18, 8, 409, 24);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont font = lblTitle->font();
    font.setPixelSize(16);
    font.setBold(true);
    lblTitle->setFont(font);

    StatusMemo = new QPlainTextEdit(client);
    StatusMemo->setObjectName("StatusMemo");
    StatusMemo->setGeometry(13, 36, 420, 200);
    StatusMemo->setReadOnly(true);
    StatusMemo->setFocusPolicy(Qt::NoFocus);

    btnDone = new QPushButton("&Done", client);
    btnDone->setObjectName("btnDone");
    btnDone->setGeometry(346, 243, 87, 27);
    connect(btnDone, &QPushButton::clicked, this, [this] { btnDoneClick(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // The timer fires 500 ms after creation, and Timer1Timer stops it at once, so it acts only
    // once.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

QAction *TfrmMain::menuItem(QMenu *menu, const char *name, const char *caption, void (TfrmMain::*slot)())
{
    QAction *action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    // The member pointer is captured by value, so one helper can wire any handler that takes no
    // parameters.
    connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return action;
}

void TfrmMain::buildMenu()
{
    mnuFile = menuBar()->addMenu("&File");
    mnuFile->setObjectName("mnuFile");
    menuItem(mnuFile, "mnuExit", "E&xit", &TfrmMain::mnuExitClick);

    mnuAction = menuBar()->addMenu("&Action");
    mnuAction->setObjectName("mnuAction");
    menuItem(mnuAction, "mnuCancelPickup", "C&ancel Pickup", &TfrmMain::mnuCancelPickupClick);
    menuItem(mnuAction, "mnuCommission", "&Commission", &TfrmMain::mnuCommissionClick);
    menuItem(mnuAction, "mnuPickup", "&Pickup", &TfrmMain::mnuPickupClick);
    menuItem(mnuAction, "mnuTrack", "&Track", &TfrmMain::mnuTrackClick);
    menuItem(mnuAction, "mnuUpload", "&Upload", &TfrmMain::mnuUploadClick);
    menuItem(mnuAction, "mnuAddShipper", "&Add Shipper", &TfrmMain::mnuAddShipperClick);
    menuItem(mnuAction, "mnuMailCheck", "Check for &Mail", &TfrmMain::mnuMailCheckClick);
    mnuToggleLog = menuItem(mnuAction, "mnuToggleLog", "Toggle &Log", &TfrmMain::mnuToggleLogClick);
    // The item is checkable, so Qt flips the check mark before triggered fires, and
    // mnuToggleLogClick reads that new state.
    mnuToggleLog->setCheckable(true);
    menuItem(mnuAction, "mnuSendConfig", "&Send Config Message", &TfrmMain::mnuSendConfigClick);

    mnuSetup = menuBar()->addMenu("&Setup");
    mnuSetup->setObjectName("mnuSetup");
    menuItem(mnuSetup, "mnuCommunications", "&Communications", &TfrmMain::mnuCommunicationsClick);

    mnuHelp = menuBar()->addMenu("&Help");
    mnuHelp->setObjectName("mnuHelp");
    menuItem(mnuHelp, "mnuAbout", "&About", &TfrmMain::mnuAboutClick);
}

// ---- creation, showing, destruction ----------------------------------------------------

void TfrmMain::FormCreate()
{
    FDone = false;
    // The session must exist before the settings, which are built on it. It is also published as
    // the process session, which the cancel dialog's fillRows reads.
    m_session = OpenData();
    setProcessSession(m_session.get());
    m_settings = std::make_unique<TSystemSettings>(joinPath(programDirectory(), "NORVANEX.INI"), true, *m_session);
    // From here on, TSystemSettings::instance() returns these settings; the dialogs read their
    // language from it.
    TSystemSettings::setInstance(m_settings.get());
    // The mailbox id read from the registry replaces the value loaded from the INI file.
    m_settings->MailboxID->setValue(ReadCarrierKey("MailboxID", kMailboxSubkey));
    CreateLinkComponents(this);
    InstallRequestHandlers();
    attachLinkHandlers();
    // No host window is known until Timer1Timer parses the switch.
    FHostWnd = 0;
    Timer1->start();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Translation and the versioned title are applied on the first showing only.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    translateForm(m_settings->Language->value(), this, m_settings->systemDir());
    // This replaces the constructor's title with one built from the executable's file version.
    setWindowTitle(toQString("Talwin 32 v" + GetFileVersion(executablePath())));
}

void TfrmMain::FormDestroy()
{
    // The instance is cleared before the settings are destroyed, and the process session before
    // the data is closed, so neither shared pointer refers to a destroyed object.
    TSystemSettings::setInstance(nullptr);
    m_settings.reset();
    setProcessSession(nullptr);
    CloseData(m_session);
    // If a host window number came with the switch, that window is raised as the program ends.
    if (FHostWnd != 0)
        raiseHostWindow(FHostWnd);
    CloseLinkSession();
}

// ---- dispatch ----------------------------------------------------------------------------

void TfrmMain::Timer1Timer()
{
    // The timer is stopped first so the dispatch below runs only once.
    Timer1->stop();
    const std::string &arg = m_firstArgument;
    // With no switch, the window stays open as an interactive status window.
    if (arg.empty() || arg[0] != '/')
        return;
    // The letter is case-insensitive: "/p1234" gives 'P'.
    const char letter = arg.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1]))) : '\0';
    // Any digits after the letter are the host window number: "/P1234" gives 1234, and at most 99
    // characters are read.
    FHostWnd = static_cast<std::int64_t>(zep::atoi(arg.size() > 2 ? arg.substr(2, 99) : std::string()));
    switch (letter) {
    case 'B':
        if (DoMailCheck(true))
            writeStatusFile("success.txt", "Got all books");
        break;
    case 'C':
        EnableControls(false);
        DoCommission();
        break;
    case 'I':
        EnableControls(false);
        showSetup();
        break;
    case 'P':
        EnableControls(false);
        // A carrier registry value decides whether to run a full pickup, which also uploads, or a
        // plain upload.
        if (ReadCarrierKey("VEZADUEnabled", "RIZ\\VEZADU") == "y")
            DoPickup();
        else
            DoUpload();
        break;
    case 'S':
        DoAddShipper();
        break;
    case 'T':
        showTracking();
        break;
    case 'U':
        EnableControls(false);
        DoUpload();
        break;
    case 'X':
        EnableControls(false);
        DoCancelPickup();
        break;
    default:
        break;
    }
    // Any switch, known letter or not, ends the program once its job returns.
    QCoreApplication::quit();
}

void TfrmMain::EnableControls(bool enabled)
{
    btnDone->setEnabled(enabled);
    // Disabling each menu's title action blocks the whole menu at once.
    for (QMenu *menu : {mnuFile, mnuSetup, mnuAction, mnuHelp})
        menu->menuAction()->setEnabled(enabled);
}

void TfrmMain::framed(void (TfrmMain::*job)())
{
    EnableControls(false);
    (this->*job)();
    EnableControls(true);
}

void TfrmMain::mnuExitClick()
{
    QCoreApplication::quit();
}

void TfrmMain::mnuCancelPickupClick()
{
    // DoCancelPickup returns bool, so it cannot be passed to framed, which takes a void member;
    // the same steps are written out here instead.
    EnableControls(false);
    DoCancelPickup();
    EnableControls(true);
}

void TfrmMain::mnuCommissionClick()
{
    framed(&TfrmMain::DoCommission);
}

void TfrmMain::mnuPickupClick()
{
    framed(&TfrmMain::DoPickup);
}

void TfrmMain::mnuTrackClick()
{
    showTracking();
}

void TfrmMain::mnuUploadClick()
{
    framed(&TfrmMain::DoUpload);
}

void TfrmMain::mnuAddShipperClick()
{
    // DoAddShipper disables the controls itself but does not enable them again, so this handler
    // does.
    DoAddShipper();
    EnableControls(true);
}

void TfrmMain::mnuMailCheckClick()
{
    // DoMailCheck also leaves the controls disabled, so they are enabled here.
    DoMailCheck(true);
    EnableControls(true);
}

void TfrmMain::mnuToggleLogClick()
{
    // The item is checked by the click itself: checked now means logging on.
    if (TZEPlinkHTTP *link = LinkComponent())
        link->SetLogging(mnuToggleLog->isChecked() ? 1 : 0);
}

void TfrmMain::mnuSendConfigClick()
{
    // DoSendConfig also leaves the controls disabled, so they are enabled here.
    DoSendConfig();
    EnableControls(true);
}

void TfrmMain::mnuCommunicationsClick()
{
    showSetup();
}

void TfrmMain::mnuAboutClick()
{
    // Without an attached About dialog, the item does nothing.
    if (m_about)
        m_about->exec();
}

void TfrmMain::btnDoneClick()
{
    // FDone also ends the waiting loop in DoPickup, which polls it.
    FDone = true;
    QCoreApplication::quit();
}

void TfrmMain::showSetup()
{
    // If there is no setup component, nothing happens.
    if (IICCSetup *setup = SetupComponent())
        setup->ShowSetup(nullptr);
}

// The tracking window, modally; it takes the link's events while it is shown, so they come
// back here afterwards.
void TfrmMain::showTracking()
{
    if (!m_track) {
        // If the caller set no tracking window, one is created on first use and owned here.
        m_ownTrack = std::make_unique<TfrmTrack>(this);
        m_track = m_ownTrack.get();
    }
    m_track->exec();
    attachLinkHandlers();
}

void TfrmMain::attachLinkHandlers()
{
    // Routes the link's connection status and transfer progress into the status box.
    AttachLinkHandlers([this](std::int16_t code, std::string &text, bool &abort) { ShowConnectionStatus(code, text, abort); },
                       [this](std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total) {
                           ShowLinkProgress(text, code, bytes, total);
                       });
}

// ---- the runner framework ----------------------------------------------------------------

std::string TfrmMain::bilingual(const char *english, const char *french) const
{
    // Without settings, the language passed to pickLanguage is "US".
    return pickLanguage(m_settings ? m_settings->Language->value() : std::string("US"), english, french);
}

void TfrmMain::beginJob(const std::string &title)
{
    setTitleColour(false);
    setTitle(title);
    // Pending events are processed so the new title is painted before the job blocks.
    processPending();
    clearStatus();
}

bool TfrmMain::connectOrReport()
{
    std::string message;
    // On failure, the reason comes back in message and becomes a status line.
    if (ConnectDataCentre(message))
        return true;
    addStatus(message);
    return false;
}

void TfrmMain::setTitle(const std::string &text)
{
    lblTitle->setText(toQString(text));
    // An empty title, as used to clear it, prints nothing to standard error.
    if (!text.empty())
        echo(text);
}

void TfrmMain::setTitleColour(bool red)
{
    QPalette palette = lblTitle->palette();
    // Red marks a job's final result, and beginJob resets the title to black.
    palette.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    lblTitle->setPalette(palette);
}

void TfrmMain::clearStatus()
{
    StatusMemo->clear();
}

void TfrmMain::addStatus(const std::string &line)
{
    StatusMemo->appendPlainText(toQString(line));
    echo(line);
}

void TfrmMain::processPending()
{
    QCoreApplication::processEvents();
}

void TfrmMain::writeStatusFile(const char *name, const std::string &line)
{
    // The file goes into the system directory. A failed flush is reported only on standard error,
    // not in the window.
    TMsg file(joinPath(m_settings->systemDir(), name), true, true);
    file.WriteLine(line);
    if (!file.Flush())
        echo(std::string("cannot write the status file ") + name);
}

QString TfrmMain::titleText() const
{
    return lblTitle->text();
}

QString TfrmMain::statusText() const
{
    return StatusMemo->toPlainText();
}

// ---- the runners -------------------------------------------------------------------------

void TfrmMain::DoUpload()
{
    beginJob("Uploading...");
    bool connected = false;
    try {
        connected = connectOrReport();
        // Without a connection the run still stamps every pending manifest with the failure
        // and lists it in control.zep: the host must never read an earlier run's control file.
        TUpload upload;
        upload.ProcessPending(this);
    } catch (const std::exception &e) {
        addStatus(e.what());
        return;
    }
    // The config message and the mail check need the connection made above, so mail is checked
    // without connecting again.
    if (!connected)
        return;
    // The config message goes out only while VersionChange is set.
    if (m_settings->VersionChange->value())
        DoSendConfig();
    DoMailCheck(false);
}

void TfrmMain::DoCommission()
{
    beginJob(bilingual("Commissioning", "Mise en service en cours"));
    std::string message;
    try {
        if (!ConnectDataCentre(message)) {
            addStatus(message);
            // A connection failure is also written to error.txt, so a caller that ran /C can read
            // why it failed.
            writeStatusFile("error.txt", message);
            return;
        }
        std::string local;
        // CommissionAll returns 0 on success; a negative code comes with its own text in local.
        const int code = CommissionAll(local);
        setTitleColour(true);
        if (code != 0) {
            setTitle(bilingual("Commissioning Failed", "Mise en service échouée"));
            int n = code;
            if (code < 0)
                message = local; // nothing was sent: our own text and code
            else
                n = LastLinkError(message);
            // Example: message "X" and number 12 give the line "X: 12", which goes to both the
            // status box and error.txt.
            const std::string line = message + ": " + std::to_string(n);
            addStatus(line);
            writeStatusFile("error.txt", line);
            return;
        }
        writeStatusFile("success.txt", "Success");
        setTitle(bilingual("Commissioning Successful", "Mise en service réussie"));
        // After a successful commissioning, the mailbox id is read again from the carrier key.
        m_settings->MailboxID->setValue(ReadCarrierKey("MailboxID", kMailboxSubkey));
    } catch (const std::exception &e) {
        setTitle(bilingual("Commissioning Failed", "Mise en service échouée"));
        addStatus(e.what());
        writeStatusFile("error.txt", e.what());
    }
}

void TfrmMain::DoSendConfig()
{
    clearStatus();
    setTitle("Sending config message");
    EnableControls(false);
    bool sent = false;
    try {
        // The controls are left disabled here; the menu handler enables them again.
        sent = SendConfigMessage();
    } catch (const std::exception &e) {
        addStatus(e.what());
    }
    if (sent) {
        // Only a successful send clears the flag, so after a failed send the next connected upload
        // tries again.
        m_settings->VersionChange->setValue(false);
        setTitle("Send config message successful...");
    } else {
        setTitle("Error sending config message...");
    }
}

bool TfrmMain::DoMailCheck(bool connectFirst)
{
    clearStatus();
    setTitle("Checking for mail...");
    repaint();
    EnableControls(false);
    // Without connectFirst, the connection is assumed and result stays true until FetchMail runs.
    // The connection message is discarded.
    bool result = true;
    try {
        std::string message;
        if (connectFirst)
            result = ConnectDataCentre(message);
        if (result)
            result = FetchMail();
    } catch (const std::exception &e) {
        addStatus(e.what());
        result = false;
    }
    // The title reads complete whether or not the check succeeded; only the return value tells the
    // caller.
    setTitle("Mail Check Complete");
    return result;
}

void TfrmMain::DoPickup()
{
    beginJob(bilingual("Pickup Request", "Demande de ramassage"));
    try {
        if (!connectOrReport())
            return;
        TPostMesg post;
        // The date comes from system_clock floored to days, which gives the UTC date rather than
        // the local one.
        post.BuildPickupData("", std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(
                                     std::chrono::system_clock::now())});
        post.WriteShortcutFile();
    } catch (const std::exception &e) {
        addStatus(e.what());
        return;
    }
    // This is reached only when the pickup data and the shortcut file were written without an
    // exception.
    openWithHandler(joinPath(m_settings->systemDir(), "zep_pickup.url"));
    // DoUpload starts its own job, which clears the status box and replaces the title.
    DoUpload();
    addStatus("2 minute Delay, use DONE button to exit immediately");
    // The caller has disabled the controls; only Done is enabled again, so the wait below can be
    // cut short.
    btnDone->setEnabled(true);
    const std::uint32_t start = tickCount();
    // Polls every 100 ms and processes events so a Done click can set FDone. The default limit of
    // 120000 ms is the two minutes named in the status line.
    while (!waitOver(start, tickCount(), m_pickupWait) && !FDone) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        processPending();
    }
}

void TfrmMain::DoAddShipper()
{
    clearStatus();
    setTitle(bilingual("Adding additional shippers", "Ajout d'expéditeurs additionnels"));
    EnableControls(false);
    bool sent = false;
    try {
        sent = SendAddShipperRequests();
    } catch (const std::exception &e) {
        addStatus(e.what());
    }
    if (sent) {
        setTitle(bilingual("Add shippers successful...", "Ajout d'expéditeurs additionnels réussi..."));
        writeStatusFile("success.txt", "Success");
        return;
    }
    // Any failure, including a caught exception, is reported with the link's last error text and
    // number.
    setTitle(bilingual("Error adding shippers...", "Erreur lors de l'ajout d'expéditeurs additionnels..."));
    std::string message;
    const int n = LastLinkError(message);
    const std::string line = message + ": " + std::to_string(n);
    addStatus(line);
    writeStatusFile("error.txt", line);
}

bool TfrmMain::DoCancelPickup()
{
    beginJob(bilingual("Cancel Pickup Request", "Annuler la demande de ramassage"));
    // If the caller attached no cancel dialog, one is created here and owned here.
    if (!m_cancel) {
        m_ownCancel = std::make_unique<TfrmCancel>(this);
        m_cancel = m_ownCancel.get();
    }
    // Only OK, which accepts, goes on; any other ending clears the title and returns false.
    if (m_cancel->exec() != QDialog::Accepted) {
        setTitle("");
        return false;
    }
    const std::string reference = m_cancel->selectedManifest();
    DataTable *pickup = mOpen(*m_session, joinPath(m_settings->systemDir(), "pickup"), "");
    int rc = d4top(pickup);
    // Finds the first record that is not cancelled and whose MANINUM equals the selected manifest
    // number. The ready date is not checked here.
    while (rc == r4success && (tfetch(pickup, "CANCELLED") || fetch(pickup, "MANINUM") != reference))
        rc = d4skip(pickup, 1);
    // If no record matches, the table is closed and true is returned without any title or status
    // line.
    if (rc != r4success) {
        d4close(pickup);
        return true;
    }
    std::string message;
    // The code stays -1 when the connection fails or an exception is caught, so the title then
    // reads "Cancel Failed: -1 " followed by the message.
    int code = -1;
    try {
        if (!ConnectDataCentre(message))
            addStatus(message);
        else
            code = RequestPickupChange("", true, pickup, date4today(), nowText("%H%M%S"), message);
    } catch (const std::exception &e) {
        message = e.what();
    }
    // The title turns red for both success and failure.
    setTitleColour(true);
    if (code != 0)
        setTitle(bilingual("Cancel Failed: ", "Demande d'annulation échouée: ") + std::to_string(code) + " " + message);
    else
        setTitle(bilingual("Pickup cancellation successful...", "Demande d'annulation réussie..."));
    // The table is closed on this path as well as on the no-match path above.
    d4close(pickup);
    return true;
}

void TfrmMain::ShowLinkProgress(std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total)
{
    std::string line = text;
    // Codes 4 and 6 add a byte count: text "Sent " with 512 and 2048 gives "Sent 512 of 2048
    // bytes".
    if (code == 4 || code == 6)
        line = text + std::to_string(bytes) + " of " + std::to_string(total) + " bytes";
    addStatus(line);
    repaint();
}

void TfrmMain::ShowConnectionStatus(std::int16_t code, std::string &text, bool &)
{
    // Repeats of the last code are dropped. Because FLastStatusCode starts at 0, a first status
    // with code 0 is dropped too. The abort flag is never set.
    if (code == FLastStatusCode)
        return;
    FLastStatusCode = code;
    addStatus(text);
    repaint();
}

} // namespace zep
