// TfrmTrack: the tracking window. It lists the tracking numbers of TRACKREQ, adds numbers
// (one, or a run of consecutive numbers with their check digits) through TfrmInput,
// deletes numbers, starts the tracking run, shows the stored answer of one number (summary
// in two memos, scans in a grid) and prints proofs of delivery through the print
// dispatcher. While it is shown it receives the link's status and progress events.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace zep {

class TPrintDispatch;

// The check digit of a tracking number: the text without its first two characters, upper
// case, each character valued (digits as themselves, A-H 2-9, I-R 0-9, S-Z 0-7, anything
// else 0), odd positions counted once and even ones twice; (10 - sum mod 10) mod 10.
char CheckDigit(std::string_view text);

// The numbers a sequential run of `count` adds: `first` as typed, then each following
// serial (the 7 characters before the check digit, read as a number; 9999999 is followed
// by 0000001) with its computed check digit. Empty for a count below 1.
std::vector<std::string> SequentialNumbers(const std::string &first, int count);

class TfrmTrack : public QDialog {
public:
    // One entry of the list beside TrackList: the shipment id as text ("-1" for a number
    // typed in) and the shipment's file date in whole days since 1970 (0 for typed numbers).
    struct Entry {
        std::string shipmentId;
        long days = 0;
    };

    explicit TfrmTrack(QWidget *owner);
    ~TfrmTrack() override;

    // The link's events while the window is shown: status lines when the code changes,
    // progress lines (with byte counts for codes 4 and 6).
    void ShowConnectionStatus(std::int16_t code, std::string &text, bool &abort);
    void ShowLinkProgress(std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total);

    const std::vector<Entry> &entries() const { return m_entries; }
    TPrintDispatch &printDispatch() { return *m_print; }
    // The pause after a tracking run, so that its result can be read (2 seconds).
    void setPause(int seconds) { m_pause = seconds; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWidgets();
    void buildButtons();
    void buildNoteBook();
    void FormShow();

    void btnAddClick();
    void btnDeleteClick();
    void btnPrintPODClick();
    void btnDialClick();
    void TrackListClick();

    void addNumber(const std::string &trackNo);
    void loadRequests();
    void showDetails(const std::string &trackNo);
    void setColumnWidths();
    void setColumnHeads();
    void clearGrid();
    void addGridRow(const std::vector<std::string> &cells);
    void clearMemos();
    void addInfo(const std::string &line);
    std::string message(int number) const;
    std::string language() const;
    std::string systemDir() const;

    QFrame *pnlButtons = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnPrintPOD = nullptr;
    QPushButton *btnDial = nullptr;
    QPushButton *btnDone = nullptr;
    QListWidget *TrackList = nullptr;
    QPlainTextEdit *Titles = nullptr;
    QPlainTextEdit *Info = nullptr;
    QStackedWidget *NoteBook = nullptr;
    QTableWidget *TrackGrid = nullptr;
    QLabel *imgSplash = nullptr;

    std::vector<Entry> m_entries;
    std::unique_ptr<TPrintDispatch> m_print;
    std::int16_t FLastStatusCode = 0;
    int m_gridRows = 0;
    int m_pause = 2;
};

} // namespace zep
