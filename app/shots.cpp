// zep_shots: renders every window of the program to PNG files, in English and in French, so
// that their layouts can be looked at without a display.
//
//   zep_shots OUTPUT_DIR [LANGUAGE_TABLE]
//
// Each language gets a temporary installation (NORVANEX.INI with its Language, the language
// table, a registry file with the link's settings); the windows are made over it as the
// program makes them, shown off screen and grabbed.
#include "app/AboutDialog.h"
#include "app/MainWindow.h"
#include "i18n/FormTranslator.h"
#include "link/LinkSettings.h"
#include "link/SetupDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using zep::TfrmMain;

// The off-screen platform's notes about window features it does not have are left out.
void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith("This plugin does not support"))
        return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush();
}

// Makes the installation of one language in `home`; false (with a message) when it cannot.
bool install(const QDir &home, const char *language, const QString &languageTable)
{
    const QByteArray ini = QByteArray("[System Settings]\r\nLanguage=") + language + "\r\n";
    const QByteArray registry = "[ZEPlinkHTTP]\r\nURL=https://datacentre.example.ca:8443\r\n"
                                "ConnectTimeout=20\r\nTransferTimeout=60\r\nSpoolDir="
                                + home.filePath("spool").toUtf8() + "\r\n";
    if (!writeText(home.filePath("NORVANEX.INI"), ini) || !writeText(home.filePath("registry.ini"), registry)
        || !QFile::copy(languageTable, home.filePath("LANGUAGE.DBF"))) {
        std::fprintf(stderr, "zep_shots: cannot make the installation in %s\n", qPrintable(home.path()));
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

    // As the setup component shows it: translated, with the registry file's settings.
    zep::TfrmSetup setup(&main);
    zep::translateForm(language, &setup, temp.path().toStdString());
    setup.setSettings(zep::LinkSettings::load());
    setup.show();
    ok = save(&setup, out, "setup" + suffix) && ok;
    setup.hide();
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
