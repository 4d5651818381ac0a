// TICCSetup: the communications setup component. ShowSetup shows a modal dialog that edits
// the link's settings (data-centre addresses, TLS authorities, proxy, time-outs, spool).
#pragma once

#include "link/LinkInterfaces.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QSpinBox;

namespace zep {

struct LinkSettings;

class TfrmSetup : public QDialog {
public:
    explicit TfrmSetup(QWidget *owner);
    // Translates the dialog from the language table in `systemDir`, and the hints shown in
    // empty fields, which the table does not hold.
    void translate(const std::string &language, const std::string &systemDir);
    // Shows the settings and, on OK, gives the edited ones.
    void setSettings(const LinkSettings &settings);
    LinkSettings settings() const;

private:
    QLineEdit *m_url;
    QLineEdit *m_mode[3];
    QLineEdit *m_caFile;
    QLineEdit *m_proxy;
    QLineEdit *m_proxyUser;
    QLineEdit *m_proxyPassword;
    QSpinBox *m_connectTimeout;
    QSpinBox *m_transferTimeout;
    QLineEdit *m_spoolDir;
};

class TICCSetup : public IICCSetup {
public:
    explicit TICCSetup(QWidget *owner) : m_owner(owner) {}
    // Edits the settings in the registry file; they take effect at the next start.
    void ShowSetup(QWidget *owner) override;

private:
    QWidget *m_owner;
};

} // namespace zep
