// TfrmCancel: the cancel-pickup window. Lists the pending pickups of the pickup table (not
// cancelled, ready today or later); the caller shows it modally and, on OK, cancels the
// pickup whose manifest number the selected row shows.
#pragma once

#include <QDialog>

#include <string>

class QPushButton;
class QTableWidget;

namespace zep {

class TfrmCancel : public QDialog {
public:
    explicit TfrmCancel(QWidget *owner);

    // Fills the titles (by the language setting) and the rows; run at every showing.
    void FormShow();
    // The manifest number (column 2) of the selected row; empty for the empty row.
    std::string selectedManifest() const;
    QTableWidget *grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setTexts(bool french);
    void fillRows();

    QTableWidget *m_grid;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace zep
