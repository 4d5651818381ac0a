/*
 * Runs the tracking window: a list of requested numbers read from TRACKREQ.DBF, a column of
 * buttons, two read-only memos that pair a label with a value line by line, and a two-page stack
 * holding a scan grid or a drawn splash picture. m_entries runs parallel to TrackList, and each
 * list row's shipment id and file date sit at the same index, so loading, adding and deleting
 * always change both together. Each time the window is shown, FormShow translates it, attaches the
 * link callbacks, clears every view and reloads the list. The tracking run is synchronous inside
 * btnDialClick. showDetails reads TRACKHDR and TRACKDET for a single number.
 */
#include "tracking/TrackWindow.h"

#include "data/FileUtil.h"
#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "i18n/FormTranslator.h"
#include "i18n/Language.h"
#include "link/Exchange.h"
#include "platform/FileNames.h"
#include "platform/Installation.h"
#include "platform/QtText.h"
#include "print/PrintDispatch.h"
#include "print/engine/PodPage.h"
#include "tracking/InputDialog.h"
#include "tracking/TrackingRun.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>

#include <chrono>
#include <cstdio>
#include <exception>

namespace zep {
namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 420;
constexpr int kColumns = 6;
constexpr int kSerialWidth = 7;
// The largest seven-digit serial. SequentialNumbers wraps past it.
constexpr long kLastSerial = 9999999;
constexpr int kStatusWidth = 37;
// These page indexes follow the order of addWidget in buildNoteBook.
constexpr int kDefaultPage = 0;
constexpr int kSplashPage = 1;

// The grid's column widths as parts of a sixth of its width.
constexpr double kColumnParts[kColumns] = {1.5, 2, 0.5, 0.5, 0.75, 0.6};
// Column c takes its heading from message 5404 + c, so the six heads use messages 5404 to 5409.
constexpr int kFirstColumnHead = 5404;
// The summary's labels: messages, 0 for an empty line.
constexpr int kSummaryTitles[] = {5421, 0, 5422, 0, 5423, 5424, 5425, 5426};

// Examples: 'C' gives 4, 'K' gives 2 and 'T' gives 1. Lower case gives 0, but CheckDigit converts
// to upper case first.
int charValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'H')
        return c - 'A' + 2;
    if (c >= 'I' && c <= 'R')
        return c - 'I';
    if (c >= 'S' && c <= 'Z')
        return c - 'S';
    return 0;
}

// An invalid date gives 0, the same value a typed-in number's entry holds.
long daysOf(std::chrono::year_month_day date)
{
    return date.ok() ? static_cast<long>(std::chrono::sys_days(date).time_since_epoch().count()) : 0;
}

// 0 converts back to 1970-01-01, the sys_days epoch.
std::chrono::year_month_day dateOf(long days)
{
    return std::chrono::year_month_day{std::chrono::sys_days(std::chrono::days(days))};
}

// The splash page's picture: the mark and the window's purpose on black.
QPixmap splashPicture(const QSize &size)
{
    // For the 664 by 170 label: h = 71.4, so the mark is 185.64 wide at x 239.18 and y 27.2. The
    // caption font is 15 px, with a floor of 10.
    QPixmap picture(size);
    picture.fill(Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = size.height() * 0.42;
    const QRectF mark((size.width() - h * 2.6) / 2, size.height() * 0.16, h * 2.6, h);
    DrawMark(p, mark, true);
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(10, size.height() / 11));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(font);
    p.setPen(QColor(0xd9, 0xa4, 0x41));
    const QRectF caption(0, mark.bottom() + size.height() * 0.06, size.width(), size.height() * 0.18);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, "TRACKING");
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x1e), 1.5));
    const double y = caption.top() - size.height() * 0.025;
    p.drawLine(QPointF(size.width() * 0.38, y), QPointF(size.width() * 0.62, y));
    return picture;
}

// Lines do not wrap, so line n of Titles stays level with line n of Info.
QPlainTextEdit *memo(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setGeometry(geometry);
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

} // namespace

// Example: "AB12" leaves "12". '1' counts once and '2' twice, so the sum is 5 and the digit is
// '5'. Text of two characters or fewer gives a sum of 0 and '0'.
char CheckDigit(std::string_view text)
{
    const std::string rest = UpperCase(text.size() > 2 ? text.substr(2) : std::string_view());
    int sum = 0;
    for (size_t i = 0; i < rest.size(); ++i)
        sum += charValue(rest[i]) * (i % 2 == 0 ? 1 : 2); // positions 1, 3, ... counted from 1
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Example: "AB12345678X" has the body "AB12345678" and the serial at index 3, "2345678". The next
// serial is 2345679, so the next number is "AB12345679" followed by its check digit. The typed
// first number is kept even if its own check digit is wrong, and the number computed after the
// last push is discarded.
std::vector<std::string> SequentialNumbers(const std::string &first, int count)
{
    std::vector<std::string> numbers;
    std::string current = first;
    for (int i = 0; i < count; ++i) {
        numbers.push_back(current);
        // The empty test keeps size() - 1 from wrapping around on an empty string.
        const std::string body = current.substr(0, current.empty() ? 0 : current.size() - 1);
        // A body of seven characters or fewer is read as a serial in full.
        const size_t serialAt = body.size() > kSerialWidth ? body.size() - kSerialWidth : 0;
        long next = static_cast<long>(zep::atoi(body.substr(serialAt))) + 1;
        if (next > kLastSerial)
            next = 1;
        char serial[24];
        // %.7ld pads the serial with zeros, so 1 becomes "0000001" and the width stays seven.
        std::snprintf(serial, sizeof serial, "%.7ld", next);
        const std::string candidate = body.substr(0, serialAt) + serial;
        current = candidate + CheckDigit(candidate);
    }
    return numbers;
}

TfrmTrack::TfrmTrack(QWidget *owner) : QDialog(owner), m_print(std::make_unique<TPrintDispatch>())
{
    setObjectName("frmTrack");
    setWindowTitle("ZEP Tracking Utility");
    buildWidgets();
    setFixedSize(kWidth, kHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The destructor is defined here because unique_ptr needs the complete TPrintDispatch type, and
// the header only declares it.
TfrmTrack::~TfrmTrack() = default;

// Made in tab order: the buttons, the list, the two memos, the notebook.
void TfrmTrack::buildWidgets()
{
    buildButtons();
    TrackList = new QListWidget(this);
    TrackList->setObjectName("TrackList");
    TrackList->setGeometry(8, 8, 182, 226);
    // Extended selection lets delete and print act on every selected row.
    TrackList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(TrackList, &QListWidget::itemClicked, this, [this] { TrackListClick(); });
    // Moving through the list with the keys shows each number, as a click does.
    connect(TrackList, &QListWidget::currentRowChanged, this, [this] {
        // Row changes made while the list lacks focus do not load details.
        if (TrackList->hasFocus())
            TrackListClick();
    });
    Titles = memo(this, "Titles", QRect(198, 8, 148, 226));
    Info = memo(this, "Info", QRect(346, 8, 202, 226));
    buildNoteBook();
}

void TfrmTrack::buildButtons()
{
    // All the buttons are children of this panel, so disabling the panel in btnDialClick disables
    // them all.
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName("pnlButtons");
    pnlButtons->setGeometry(560, 8, 112, 226);
    pnlButtons->setFrameShape(QFrame::StyledPanel);
    // Each row pairs a pointer to a button member with its handler. Done has no handler and
    // accepts the dialog.
    const struct {
        QPushButton *TfrmTrack::*button;
        const char *name;
        const char *caption;
        void (TfrmTrack::*click)();
    } buttons[] = {
        {&TfrmTrack::btnAdd, "btnAdd", "&Add", &TfrmTrack::btnAddClick},
        {&TfrmTrack::btnDelete, "btnDelete", "&Delete", &TfrmTrack::btnDeleteClick},
        {&TfrmTrack::btnPrintPOD, "btnPrintPOD", "&Print POD", &TfrmTrack::btnPrintPODClick},
        {&TfrmTrack::btnDial, "btnDial", "&Track", &TfrmTrack::btnDialClick},
        {&TfrmTrack::btnDone, "btnDone", "&Done", nullptr},
    };
    int y = 10;
    for (const auto &b : buttons) {
        QPushButton *button = new QPushButton(QString::fromUtf8(b.caption), pnlButtons);
        button->setObjectName(b.name);
        button->setGeometry(8, y, 96, 30);
        // Buttons in a QDialog are auto-default by default, so Enter would click whichever one has
        // focus; turning this off prevents that.
        button->setAutoDefault(false);
        if (b.click)
            connect(button, &QPushButton::clicked, this, [this, click = b.click] { (this->*click)(); });
        else
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        this->*b.button = button;
        // The buttons land at y 10, 50, 90, 130 and 170. The larger step after Done has no effect
        // because Done is last.
        y += b.click ? 40 : 50;
    }
}

void TfrmTrack::buildNoteBook()
{
    NoteBook = new QStackedWidget(this);
    NoteBook->setObjectName("NoteBook");
    NoteBook->setGeometry(8, 242, 664, 170);

    auto *page = new QWidget(NoteBook);
    page->setObjectName("Default");
    // The grid starts with one row, the same state that clearGrid restores.
    TrackGrid = new QTableWidget(1, kColumns, page);
    TrackGrid->setObjectName("TrackGrid");
    TrackGrid->setGeometry(0, 0, NoteBook->width(), NoteBook->height());
    TrackGrid->verticalHeader()->hide();
    TrackGrid->horizontalHeader()->setMinimumSectionSize(1); // the widths come from the grid's width alone
    QFont small = TrackGrid->font();
    small.setPixelSize(10);
    TrackGrid->setFont(small);
    TrackGrid->horizontalHeader()->setFont(small);
    TrackGrid->setWordWrap(false);
    TrackGrid->verticalHeader()->setDefaultSectionSize(20);
    TrackGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TrackGrid->setSelectionMode(QAbstractItemView::NoSelection);
    TrackGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TrackGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    NoteBook->addWidget(page);

    auto *splash = new QWidget(NoteBook);
    splash->setObjectName("Splash");
    QPalette black = splash->palette();
    black.setColor(QPalette::Window, Qt::black);
    splash->setPalette(black);
    splash->setAutoFillBackground(true);
    imgSplash = new QLabel(splash);
    imgSplash->setObjectName("imgSplash");
    imgSplash->setGeometry(0, 0, NoteBook->width(), NoteBook->height());
    // The picture is painted once, at the label's 664 by 170 size.
    imgSplash->setPixmap(splashPicture(imgSplash->size()));
    NoteBook->addWidget(splash);
}

void TfrmTrack::showEvent(QShowEvent *event)
{
    // FormShow runs before the base handler on every show, so reopening the window reloads
    // everything.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmTrack::FormShow()
{
    translateForm(language(), this, systemDir());
    // The link may outlive the window: its events then go nowhere.
    const QPointer<TfrmTrack> self(this);
    AttachLinkHandlers(
        [self](std::int16_t code, std::string &text, bool &abort) {
            if (self)
                self->ShowConnectionStatus(code, text, abort);
        },
        [self](std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total) {
            if (self)
                self->ShowLinkProgress(text, code, bytes, total);
        });
    // The splash page stays up until a number with scans is shown.
    NoteBook->setCurrentIndex(kSplashPage);
    setColumnWidths();
    setColumnHeads();
    TrackList->clear();
    // The entries are cleared together with the list so that their indexes stay paired.
    m_entries.clear();
    clearMemos();
    clearGrid();
    loadRequests();
}

void TfrmTrack::loadRequests()
{
    const std::string path = joinPath(systemDir(), "TRACKREQ.DBF");
    // A missing table leaves the list empty. This path never creates the tables; addNumber does.
    if (!pathExists(path))
        return;
    auto session = code4initP();
    TableGuard req(mOpen(*session, path, ""));
    for (int rc = d4top(req.get()); rc == r4success; rc = d4skip(req.get(), 1)) {
        if (d4deleted(req.get()))
            continue;
        TrackList->addItem(toQString(fetch(req.get(), "TRACK_NO")));
        // The entry is pushed in the same iteration as its list row, so deleted records are
        // skipped in both.
        m_entries.push_back({std::to_string(lfetch(req.get(), "SHIPMENTID")), daysOf(dtfetch(req.get(), "FILEDATE"))});
    }
}

void TfrmTrack::setColumnWidths()
{
    // With the grid 664 wide, the unit is 110, so the widths are 165, 220, 55, 55, 82 and 66.
    // Their total of 643 fits without horizontal scrolling.
    const int unit = TrackGrid->width() / kColumns;
    for (int c = 0; c < kColumns; ++c)
        TrackGrid->setColumnWidth(c, static_cast<int>(unit * kColumnParts[c]));
}

void TfrmTrack::setColumnHeads()
{
    QStringList heads;
    for (int c = 0; c < kColumns; ++c)
        heads << toQString(message(kFirstColumnHead + c));
    TrackGrid->setHorizontalHeaderLabels(heads);
}

// Every row below the head row cleared: one empty row stays.
void TfrmTrack::clearGrid()
{
    // clearContents keeps the header labels. Resetting m_gridRows makes the next addGridRow write
    // row 0 again.
    TrackGrid->clearContents();
    TrackGrid->setRowCount(1);
    m_gridRows = 0;
}

void TfrmTrack::addGridRow(const std::vector<std::string> &cells)
{
    // After clearGrid the first row reuses the kept empty row. The second grows the row count from
    // 1 to 2, and so on.
    if (m_gridRows >= TrackGrid->rowCount())
        TrackGrid->setRowCount(m_gridRows + 1);
    // Cells beyond six are dropped. With fewer than six, the remaining cells stay empty.
    for (int c = 0; c < kColumns && c < static_cast<int>(cells.size()); ++c)
        TrackGrid->setItem(m_gridRows, c, new QTableWidgetItem(toQString(cells[static_cast<size_t>(c)])));
    ++m_gridRows;
}

void TfrmTrack::clearMemos()
{
    Titles->clear();
    Info->clear();
}

void TfrmTrack::addInfo(const std::string &line)
{
    Info->appendPlainText(toQString(line));
}

std::string TfrmTrack::message(int number) const
{
    return messageText(language(), number, systemDir());
}

std::string TfrmTrack::language() const
{
    TSystemSettings *settings = TSystemSettings::instance();
    return settings ? settings->Language->value() : std::string("US");
}

std::string TfrmTrack::systemDir() const
{
    TSystemSettings *settings = TSystemSettings::instance();
    // Falls back to the program's directory when no settings instance exists.
    return settings ? settings->systemDir() : programDirectory();
}

// ---- the buttons -------------------------------------------------------------------------

void TfrmTrack::btnAddClick()
{
    TfrmInput input(this);
    // The input dialog is translated with the same language and directory as this window.
    translateForm(language(), &input, systemDir());
    if (input.exec() != QDialog::Accepted)
        return;
    if (!input.sequential()) {
        addNumber(input.trackNo());
        return;
    }
    // Each number goes through addNumber, so each gets its own list row, entry and TRACKREQ
    // record.
    for (const std::string &number : SequentialNumbers(input.trackNo(), static_cast<int>(zep::atoi(input.howMany()))))
        addNumber(number);
}

void TfrmTrack::addNumber(const std::string &trackNo)
{
    TrackList->addItem(toQString(trackNo));
    // The row and its entry are pushed together, before any table work, so the indexes stay
    // paired.
    m_entries.push_back({"-1", 0});
    std::string error;
    // This creates any of the three tracking tables that are missing. On failure, its text is
    // shown in Info.
    if (!EnsureTrackingTables(systemDir(), error)) {
        addInfo(error);
        return;
    }
    auto session = code4initP();
    TableGuard req(mOpen(*session, joinPath(systemDir(), "TRACKREQ.DBF"), ""));
    if (d4appendBlank(req.get()) != r4success)
        return;
    ireplace(req.get(), "SHIPMENTID", -1);
    replace(req.get(), "TRACK_NO", trackNo);
}

void TfrmTrack::btnDeleteClick()
{
    if (TrackList->currentRow() < 0)
        return;
    auto session = code4initP();
    TableGuard req(mOpen(*session, joinPath(systemDir(), "TRACKREQ.DBF"), ""));
    // The index is not advanced after a removal because takeItem shifts the later rows up. For
    // example, with rows 1 and 2 selected, the old row 2 is checked next as row 1.
    for (int i = 0; i < TrackList->count();) {
        if (!TrackList->item(i)->isSelected()) {
            ++i;
            continue;
        }
        // The first record of the number not already deleted: two entries of one number
        // remove two records.
        const std::string number = Trim(fromQString(TrackList->item(i)->text()));
        for (int rc = d4top(req.get()); rc == r4success; rc = d4skip(req.get(), 1)) {
            if (!d4deleted(req.get()) && fetch(req.get(), "TRACK_NO") == number) {
                d4delete(req.get());
                break;
            }
        }
        // takeItem only detaches the item, so it is deleted here.
        delete TrackList->takeItem(i);
        // The entry at the same index is erased to keep it paired with the list.
        m_entries.erase(m_entries.begin() + i);
    }
    // Packing removes the records marked above before the views are cleared.
    d4pack(req.get());
    clearGrid();
    clearMemos();
}

void TfrmTrack::btnPrintPODClick()
{
    // The button stays disabled while the loop prints.
    btnPrintPOD->setEnabled(false);
    TSystemSettings *settings = TSystemSettings::instance();
    const std::string dataDir = settings ? settings->dataDir() : systemDir();
    if (TrackList->currentRow() >= 0) {
        for (int i = 0; i < TrackList->count(); ++i) {
            if (!TrackList->item(i)->isSelected())
                continue;
            const Entry &entry = m_entries[static_cast<size_t>(i)];
            const auto date = dateOf(entry.days);
            // The file date picks the transaction directory and the "S" + yymmdd file. A typed
            // number has 0 days, so it maps to 1970-01-01 and "S700101".
            const std::string path = joinPath(SafeDir(GetTransDir(dataDir, date)), "S" + yymmdd(date));
            m_print->PrintPOD(systemDir(), Trim(fromQString(TrackList->item(i)->text())), path,
                              static_cast<int>(zep::atoi(entry.shipmentId)));
        }
    }
    btnPrintPOD->setEnabled(true);
}

void TfrmTrack::btnDialClick()
{
    NoteBook->setCurrentIndex(kSplashPage);
    clearMemos();
    addInfo("Working...");
    // The list and buttons are disabled while TrackNumbers runs synchronously.
    pnlButtons->setEnabled(false);
    TrackList->setEnabled(false);
    std::string failure;
    bool tracked = false;
    try {
        // An exception becomes the failure text, so the code below always runs and always enables
        // the window again.
        tracked = TrackNumbers(failure);
    } catch (const std::exception &e) {
        failure = e.what();
    }
    addInfo(tracked ? message(8208) : failure);
    // The pump lets Qt process events during the pause of m_pause seconds. It is removed
    // afterwards.
    setDelayPump([] { QCoreApplication::processEvents(); });
    delay(m_pause);
    setDelayPump(nullptr);
    TrackList->setEnabled(true);
    pnlButtons->setEnabled(true);
    if (TrackList->count() > 0) {
        // After a run, the first number is selected and its details are shown.
        TrackList->setCurrentRow(0);
        showDetails(RTrim(fromQString(TrackList->item(0)->text())));
    }
}

void TfrmTrack::TrackListClick()
{
    // Nothing happens when no item is current.
    if (QListWidgetItem *item = TrackList->currentItem())
        showDetails(RTrim(fromQString(item->text())));
}

// ---- the details of a number ---------------------------------------------------------------

void TfrmTrack::showDetails(const std::string &trackNo)
{
    clearMemos();
    const bool french = language() == "FR";
    auto session = code4initP();
    const std::string headerPath = joinPath(systemDir(), "TRACKHDR.DBF");
    // A missing file leaves hdr null.
    DataTable *hdr = pathExists(headerPath) ? mOpen(*session, headerPath, "TRACK_NO") : nullptr;
    if (d4seek(hdr, trackNo) != r4success) {
        Titles->setPlainText("Message:");
        Info->setPlainText(toQString(message(8207)));
    } else {
        // Precedence: a nonzero ERRCODE shows the first 37 characters of ERRMESS. Otherwise
        // DELFLAG chooses message 5316 when set and 5317 when not.
        const std::string status = lfetch(hdr, "ERRCODE") != 0 ? CopyLeft(fetch(hdr, "ERRMESS"), kStatusWidth)
                                   : tfetch(hdr, "DELFLAG")    ? message(5316)
                                                               : message(5317);
        QStringList titles;
        for (int number : kSummaryTitles)
            titles << (number ? toQString(message(number)) : QString());
        Titles->setPlainText(titles.join('\n'));
        // These eight lines match the eight titles one for one: number, blank, service level,
        // blank, status, date, time and recipient.
        const std::string lines[] = {trackNo, "", fetch(hdr, "SRV_LVL"), "", status,
                                     DisplayDate(dtfetch(hdr, "DELDATE"), french), fetch(hdr, "DELTIME"),
                                     fetch(hdr, "RECIPIENT")};
        QStringList info;
        for (const std::string &line : lines)
            info << toQString(line);
        Info->setPlainText(info.join('\n'));
    }
    // The grid is cleared whether or not the header was found.
    clearGrid();
    d4close(hdr);

    const std::string detailPath = joinPath(systemDir(), "TRACKDET.DBF");
    DataTable *det = pathExists(detailPath) ? mOpen(*session, detailPath, "TRACK_NO") : nullptr;
    // The seek finds the first scan with this key, and seekNext walks the scans that share it.
    for (int rc = d4seek(det, trackNo); rc == r4success; rc = d4seekNext(det, trackNo)) {
        if (d4deleted(det)) // scans replaced by a run that ended before packing
            continue;
        addGridRow({fetch(det, "MESSAGE"), fetch(det, "CITY"), fetch(det, "PROV"), fetch(det, "COUNTRY"),
                    DisplayDate(dtfetch(det, "SCAN_DATE"), french), fetch(det, "SCAN_TIME")});
    }
    // The grid page is shown only when at least one scan was added.
    NoteBook->setCurrentIndex(m_gridRows > 0 ? kDefaultPage : kSplashPage);
    CloseData(session);
}

// ---- the link's events ---------------------------------------------------------------------

void TfrmTrack::ShowConnectionStatus(std::int16_t code, std::string &text, bool &)
{
    // A repeated code is ignored. Because FLastStatusCode starts at 0, a first status with code 0
    // is ignored too.
    if (code == FLastStatusCode)
        return;
    FLastStatusCode = code;
    addInfo(text);
    // repaint paints immediately, which lets status lines appear while the synchronous run holds
    // up the event loop.
    repaint();
}

void TfrmTrack::ShowLinkProgress(std::string &text, std::int16_t code, std::int32_t bytes, std::int32_t total)
{
    std::string line = text;
    // Example: for code 4 with text "Receiving ", 512 bytes and 2048 total, the line reads
    // "Receiving 512 of 2048 bytes".
    if (code == 4 || code == 6)
        line = text + std::to_string(bytes) + " of " + std::to_string(total) + " bytes";
    addInfo(line);
    repaint();
}

} // namespace zep
