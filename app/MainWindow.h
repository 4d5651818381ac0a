// TfrmMain: the application's main window. It owns the run's settings, data session and
// link components, dispatches the command-line switch once on its first timer tick, and
// runs every job as an action runner that reports through the title line, the status box
// and the status files "success.txt" and "error.txt".
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zep {

class DataSession;
class TSystemSettings;
class TfrmAbout;
class TfrmCancel;
class TfrmTrack;

// Whether a wait that started at tick `start` (milliseconds, 32 bits) is over at `now`: the
// difference is taken in unsigned 32-bit arithmetic, so a wrap of the counter does not
// shorten the wait.
bool waitOver(std::uint32_t start, std::uint32_t now, std::uint32_t limit);

class TfrmMain : public QMainWindow {
public:
    // `firstArgument` is the command line's first argument (empty when there is none).
    explicit TfrmMain(std::string firstArgument = {});
    ~TfrmMain() override;

    void setAbout(TfrmAbout *about) { m_about = about; }
    void setCancelDialog(TfrmCancel *cancel) { m_cancel = cancel; }
    void setTracking(TfrmTrack *track) { m_track = track; }
    // How long the pickup runner waits after its upload (120 000 ms).
    void setPickupWait(std::uint32_t milliseconds) { m_pickupWait = milliseconds; }

    // The runners.
    void DoUpload();
    void DoCommission();
    void DoSendConfig();
    bool DoMailCheck(bool connectFirst);
    void DoPickup();
    void DoAddShipper();
    bool DoCancelPickup();
    void ShowLinkProgress(std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total);
    void ShowConnectionStatus(std::int16_t code, std::string &text, bool &abort);

    void EnableControls(bool enabled);
    // The first tick of Timer1: dispatches the command-line switch once.
    void Timer1Timer();

    std::int64_t hostWindow() const { return FHostWnd; }
    bool done() const { return FDone; }
    QString titleText() const;
    QString statusText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void buildWidgets();
    void buildMenu();
    QAction *menuItem(QMenu *menu, const char *name, const char *caption, void (TfrmMain::*slot)());
    // Runs a menu item's job with the controls disabled and enables them afterwards.
    void framed(void (TfrmMain::*job)());

    void mnuExitClick();
    void mnuCancelPickupClick();
    void mnuCommissionClick();
    void mnuPickupClick();
    void mnuTrackClick();
    void mnuUploadClick();
    void mnuAddShipperClick();
    void mnuMailCheckClick();
    void mnuToggleLogClick();
    void mnuSendConfigClick();
    void mnuCommunicationsClick();
    void mnuAboutClick();
    void btnDoneClick();

    // The runner framework: a job's start (title black, title text, pending messages
    // processed, status box cleared), and the connection with its failure as a status line.
    void beginJob(const std::string &title);
    bool connectOrReport();
    void setTitle(const std::string &text);
    void setTitleColour(bool red);
    void clearStatus();
    void addStatus(const std::string &line);
    void processPending();
    void writeStatusFile(const char *name, const std::string &line);
    std::string bilingual(const char *english, const char *french) const;
    void attachLinkHandlers();
    void showTracking();
    void showSetup();

    std::string m_firstArgument;
    bool FDone = false;
    std::int64_t FHostWnd = 0;
    std::int16_t FLastStatusCode = 0;
    bool m_shown = false;

    QLabel *lblTitle = nullptr;
    QPlainTextEdit *StatusMemo = nullptr;
    QPushButton *btnDone = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuSetup = nullptr;
    QMenu *mnuAction = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuToggleLog = nullptr;

    std::unique_ptr<DataSession> m_session;
    std::unique_ptr<TSystemSettings> m_settings;
    TfrmAbout *m_about = nullptr;
    TfrmCancel *m_cancel = nullptr;
    std::unique_ptr<TfrmCancel> m_ownCancel;
    TfrmTrack *m_track = nullptr;
    std::unique_ptr<TfrmTrack> m_ownTrack;
    std::uint32_t m_pickupWait = 120000;
};

} // namespace zep
