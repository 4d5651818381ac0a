// zepxmit: the transmit utility. Started with "/" and a job letter (and the host window's
// number) it does that one job and ends; without one it stays open as a status window.
#include "app/AboutDialog.h"
#include "app/CancelDialog.h"
#include "app/MainWindow.h"
#include "platform/Installation.h"
#include "tracking/TrackWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Qt's messages go to standard error, except the off-screen platform's notes about window
// features it does not have.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.contains("does not support propagateSizeHints"))
        return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(filterMessages);
    // Without a display (run by a host service or cron) the windows are drawn off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    zep::SingleInstance instance(zep::executableName());
    if (instance.result() == zep::SingleInstance::Result::AlreadyRunning)
        return 0;
    if (instance.result() == zep::SingleInstance::Result::Failed) {
        QMessageBox::critical(nullptr, "Error!", "Error loading the program.");
        return 1;
    }

    zep::TfrmMain main(argc > 1 ? std::string(argv[1]) : std::string());
    zep::TfrmAbout about(&main);
    main.setAbout(&about);
    zep::TfrmTrack track(&main);
    main.setTracking(&track);
    zep::TfrmCancel cancel(&main);
    main.setCancelDialog(&cancel);
    main.show();
    return app.exec();
}
