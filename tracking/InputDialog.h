// TfrmInput: the dialog of the tracking window's Add button. It takes a tracking number
// (upper case) and, when "Sequential?" is ticked, how many consecutive numbers to add in
// total. OK checks the number's length (11 or 18 characters) and the count; Enter in the
// number box closes the dialog with OK at once, without those checks.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zep {

class TfrmInput : public QDialog {
public:
    explicit TfrmInput(QWidget *owner);

    // The typed number (Windows-1252), whether a sequential run was asked for, and the
    // count box's text.
    std::string trackNo() const;
    bool sequential() const;
    std::string howMany() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void btnOkClick();
    void chkSeqClick();
    void refuse(const char *english, const char *french, QLineEdit *focus);

    QLabel *lblTrackNo = nullptr;
    QLineEdit *txtTrackNo = nullptr;
    QCheckBox *chkSeq = nullptr;
    QLabel *lblHowMany = nullptr;
    QLineEdit *txtHowMany = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

} // namespace zep
