// TfrmAbout: the About dialog, with the program's file name and version.
#pragma once

#include <QDialog>

class QLabel;

namespace zep {

class TfrmAbout : public QDialog {
public:
    explicit TfrmAbout(QWidget *owner);
    QString applicationName() const;
    QString softwareVersion() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_name = nullptr;
    QLabel *m_version = nullptr;
};

} // namespace zep
