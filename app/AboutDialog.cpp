/*
 * Builds a dialog of seven caption and value label pairs in a two-column grid, with OK and Cancel
 * buttons. Each time it is shown, it translates the form by the language setting and fills the
 * first two values with the executable's name and file version. The two accessors read those
 * labels back, so they return empty text until the dialog has been shown once.
 */
#include "app/AboutDialog.h"

#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "i18n/FormTranslator.h"
#include "platform/Installation.h"
#include "platform/QtText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep {
namespace {

// The rows: caption label and value label; only the first two are filled.
struct Row {
    const char *captionName;
    const char *caption;
    const char *valueName;
};

// Order matters: the constructor takes the value label of row 0 as the name and the value label of
// row 1 as the version.
const Row kRows[] = {
    {"lblAppName", "Application Name:", "lblAppNameValue"},
    {"lblVersion", "Software Version:", "lblVersionValue"},
    {"lblLinkVersion", "ZEPLink Version:", "lblLinkVersionValue"},
    {"lblModem", "Modem Type:", "lblModemValue"},
    {"lblMailbox", "Mailbox Id:", "lblMailboxValue"},
    {"lblLogLevel", "Log Level:", "lblLogLevelValue"},
    {"lblDetailLevel", "Detail Level:", "lblDetailLevelValue"},
};

} // namespace

TfrmAbout::TfrmAbout(QWidget *owner) : QDialog(owner)
{
    setObjectName("frmAbout");
    setWindowTitle("About ZEPXmit");
    auto *grid = new QGridLayout;
    // Column 1 is kept at least 180 pixels wide so the value labels, empty at construction, have
    // room once filled.
    grid->setColumnMinimumWidth(1, 180);
    int r = 0;
    for (const Row &row : kRows) {
        auto *caption = new QLabel(row.caption, this);
        caption->setObjectName(row.captionName);
        auto *value = new QLabel(this);
        value->setObjectName(row.valueName);
        grid->addWidget(caption, r, 0);
        grid->addWidget(value, r, 1);
        if (r == 0)
            m_name = value;
        else if (r == 1)
            m_version = value;
        ++r;
    }
    auto *ok = new QPushButton("&Ok", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto *cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("btnCancel");
    // OK ends exec() with 1, which equals QDialog::Accepted; Cancel ends it with 2, which is
    // neither Accepted (1) nor Rejected (0).
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    // Translation needs a settings instance, but the labels are filled either way and the base
    // handler always runs last.
    if (TSystemSettings *settings = TSystemSettings::instance())
        translateForm(settings->Language->value(), this, settings->systemDir());
    m_name->setText(toQString(executableName()));
    m_version->setText(toQString(GetFileVersion(executablePath())));
    QDialog::showEvent(event);
}

QString TfrmAbout::applicationName() const
{
    return m_name->text();
}

QString TfrmAbout::softwareVersion() const
{
    return m_version->text();
}

} // namespace zep
