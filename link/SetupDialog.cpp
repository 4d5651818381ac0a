/*
 * Builds the communications setup dialog, fills it from the stored link settings and writes the
 * edited ones back. ShowSetup fixes the order: construct the dialog, translate it when system
 * settings exist, fill it from LinkSettings::load, run it modally, then read settings() and save
 * them. The object name given to each widget is how the language table reaches it. The log file
 * has no field, so ShowSetup carries the loaded value over by hand.
 */
#include "link/SetupDialog.h"

#include "data/SystemSettings.h"
#include "i18n/FormTranslator.h"
#include "i18n/Language.h"
#include "link/LinkSettings.h"
#include "platform/QtText.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zep {
namespace {

// The hints of empty fields.
constexpr const char *kSameAddress = "as the data centre address";
constexpr const char *kSystemAuthorities = "the system's authorities only";
constexpr const char *kNoProxy = "host:port, empty for none";

// The line edit is owned by parent, which deletes it; a null placeholder leaves the field without
// a hint.
QLineEdit *edit(QWidget *parent, const char *name, const char *placeholder = nullptr)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(320);
    if (placeholder)
        e->setPlaceholderText(placeholder);
    return e;
}

// A field's caption; the field is its buddy, so that the "&" marks the field's access key
// (without a buddy a label shows the "&" as it is).
QLabel *caption(QWidget *parent, const char *name, const char *text, QWidget *buddy)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// A time-out in whole seconds, limited to 1 through 3600; setValue clamps anything outside, so a
// stored 7200 would show, and be saved again, as 3600.
QSpinBox *seconds(QWidget *parent, const char *name)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(1, 3600);
    s->setSuffix(" s");
    s->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a number, not a line of text
    return s;
}

} // namespace

TfrmSetup::TfrmSetup(QWidget *owner) : QDialog(owner)
{
    setObjectName("frmSetup");
    setWindowTitle("Communications Setup");
    auto *form = new QFormLayout;
    // The placeholder is only a sample address shown while the field is empty.
    m_url = edit(this, "txtURL", "https://datacentre.example.ca:8443");
    form->addRow(caption(this, "lblURL", "Data centre &address:", m_url), m_url);
    const char *modeNames[3] = {"txtURL1", "txtURL2", "txtURL3"};
    const char *modeLabels[3] = {"Mode &1 (direct):", "Mode &2 (ISP):", "Mode &3 (web pickup):"};
    const char *modeCaptions[3] = {"lblURL1", "lblURL2", "lblURL3"};
    // Three parallel tables give mode i + 1 its field, caption and object name, matching
    // LinkSettings::urlMode[i].
    for (int i = 0; i < 3; ++i) {
        m_mode[i] = edit(this, modeNames[i], kSameAddress);
        form->addRow(caption(this, modeCaptions[i], modeLabels[i], m_mode[i]), m_mode[i]);
    }
    m_caFile = edit(this, "txtCAFile", kSystemAuthorities);
    auto *browse = new QPushButton("&Browse...", this);
    browse->setObjectName("btnBrowse");
    // The file dialog starts from the field's current text; when it is cancelled it returns an
    // empty string, which leaves the field as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Certificate authorities", m_caFile->text(),
                                                          "Certificates (*.pem *.crt);;All files (*)");
        if (!file.isEmpty())
            m_caFile->setText(file);
    });
    auto *caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile);
    caRow->addWidget(browse);
    form->addRow(caption(this, "lblCAFile", "Extra &certificate authorities:", m_caFile), caRow);
    m_proxy = edit(this, "txtProxy", kNoProxy);
    form->addRow(caption(this, "lblProxy", "&Proxy:", m_proxy), m_proxy);
    m_proxyUser = edit(this, "txtProxyUser");
    form->addRow(caption(this, "lblProxyUser", "Proxy &user:", m_proxyUser), m_proxyUser);
    m_proxyPassword = edit(this, "txtProxyPassword");
    // Password echo mode hides the typed characters on screen only; settings() still returns the
    // text as typed.
    m_proxyPassword->setEchoMode(QLineEdit::Password);
    form->addRow(caption(this, "lblProxyPassword", "Proxy pass&word:", m_proxyPassword), m_proxyPassword);
    m_connectTimeout = seconds(this, "spnConnectTimeout");
    form->addRow(caption(this, "lblConnectTimeout", "C&onnect time-out:", m_connectTimeout), m_connectTimeout);
    m_transferTimeout = seconds(this, "spnTransferTimeout");
    form->addRow(caption(this, "lblTransferTimeout", "&Transfer time-out:", m_transferTimeout), m_transferTimeout);
    m_spoolDir = edit(this, "txtSpoolDir", "~/.cache/zeplink");
    form->addRow(caption(this, "lblSpoolDir", "&Spool folder:", m_spoolDir), m_spoolDir);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("btnBox");
    // Named for the language table; no access keys: Enter and Escape act on them.
    buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOk");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    // accept makes exec return Accepted, the only result on which ShowSetup saves anything.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Giving the dialog as parent installs this layout on it, so the form and buttons are owned by
    // the dialog.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TfrmSetup::translate(const std::string &language, const std::string &systemDir)
{
    // The placeholders are set after translateForm, so the texts picked below are the ones shown.
    translateForm(language, this, systemDir);
    // Each field is paired with its English and French hint; the three mode fields share one pair.
    const struct {
        QLineEdit *edit;
        const char *english;
        const char *french;
    } hints[] = {
        {m_mode[0], kSameAddress, "comme l'adresse du centre de données"},
        {m_mode[1], kSameAddress, "comme l'adresse du centre de données"},
        {m_mode[2], kSameAddress, "comme l'adresse du centre de données"},
        {m_caFile, kSystemAuthorities, "celles du système seulement"},
        {m_proxy, kNoProxy, "hôte:port, vide pour aucun"},
    };
    // Setting every placeholder on each call means translating again with another language
    // replaces the earlier hints.
    for (const auto &h : hints)
        h.edit->setPlaceholderText(toQString(pickLanguage(language, h.english, h.french)));
}

void TfrmSetup::setSettings(const LinkSettings &s)
{
    m_url->setText(toQString(s.url));
    for (int i = 0; i < 3; ++i)
        m_mode[i]->setText(toQString(s.urlMode[i]));
    m_caFile->setText(toQString(s.caFile));
    m_proxy->setText(toQString(s.proxy));
    m_proxyUser->setText(toQString(s.proxyUser));
    m_proxyPassword->setText(toQString(s.proxyPassword));
    // The spin boxes clamp to 1 through 3600, and load never yields a time-out below 1.
    m_connectTimeout->setValue(s.connectTimeout);
    m_transferTimeout->setValue(s.transferTimeout);
    m_spoolDir->setText(toQString(s.spoolDir));
}

LinkSettings TfrmSetup::settings() const
{
    // A fresh LinkSettings leaves logFile empty, because the dialog has no field for it; the
    // caller restores it.
    LinkSettings s;
    // Addresses, paths and the proxy are trimmed, while user name and password are kept exactly as
    // typed, so spaces around them survive.
    s.url = fromQString(m_url->text().trimmed());
    for (int i = 0; i < 3; ++i)
        s.urlMode[i] = fromQString(m_mode[i]->text().trimmed());
    s.caFile = fromQString(m_caFile->text().trimmed());
    s.proxy = fromQString(m_proxy->text().trimmed());
    s.proxyUser = fromQString(m_proxyUser->text());
    s.proxyPassword = fromQString(m_proxyPassword->text());
    s.connectTimeout = m_connectTimeout->value();
    s.transferTimeout = m_transferTimeout->value();
    s.spoolDir = fromQString(m_spoolDir->text().trimmed());
    return s;
}

void TICCSetup::ShowSetup(QWidget *owner)
{
    // An owner given to the call wins over the component's own; the dialog lives on the stack and
    // is destroyed when ShowSetup returns.
    TfrmSetup dialog(owner ? owner : m_owner);
    // Without a system settings instance the dialog keeps the English texts set in the
    // constructor.
    if (TSystemSettings *settings = TSystemSettings::instance())
        dialog.translate(settings->Language->value(), settings->systemDir());
    const LinkSettings current = LinkSettings::load();
    dialog.setSettings(current);
    // Cancel returns here, so the registry file is not touched.
    if (dialog.exec() != QDialog::Accepted)
        return;
    LinkSettings edited = dialog.settings();
    // Copying the loaded log file keeps its stored value, where the empty one from settings()
    // would otherwise overwrite it on save.
    edited.logFile = current.logFile;
    // The warning is parented to the dialog, which still exists here, and uses its title; without
    // system settings the language falls back to "US".
    if (!edited.save()) {
        const TSystemSettings *settings = TSystemSettings::instance();
        const std::string language = settings ? settings->Language->value() : std::string("US");
        QMessageBox::warning(&dialog, dialog.windowTitle(),
                             toQString(pickLanguage(language,
                                                    "The settings could not be saved. Check that the registry "
                                                    "file can be written.",
                                                    "Les paramètres n'ont pu être enregistrés. Vérifiez que le "
                                                    "fichier de registre peut être écrit.")));
    }
}

} // namespace zep
