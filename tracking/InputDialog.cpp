/*
 * Collects one tracking number and, optionally, a count of consecutive numbers, checking both
 * before the dialog is accepted. The constructor lays out fixed-position widgets and centres the
 * dialog on the primary screen. The number box is forced to upper case as the user types, and the
 * check box shows or hides the count row. OK runs btnOkClick, which warns through refuse in the
 * settings' language and focuses the box at fault. Callers read trackNo, sequential and howMany
 * once exec returns.
 */
#include "tracking/InputDialog.h"

#include "data/SystemSettings.h"
#include "data/TextUtil.h"
#include "i18n/Language.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace zep {
namespace {

constexpr int kShortNumber = 11;
constexpr int kLongNumber = 18;
// Two characters at most, so an accepted count is between 1 and 99, or a signed digit such as
// "+9".
constexpr int kCountDigits = 2;

// Falls back to "US" when no settings instance exists, so refuse always has a language to pass to
// pickLanguage.
std::string language()
{
    TSystemSettings *settings = TSystemSettings::instance();
    return settings ? settings->Language->value() : std::string("US");
}

// A whole count above 0: an optional sign and digits, nothing else.
bool positiveCount(const std::string &text)
{
    // Example: " +12 " trims to "+12", skips the sign and checks "12", and 12 > 0 passes. "-3"
    // passes the character check but fails the final test. "+" alone and "0" are refused.
    const std::string t = Trim(text);
    const size_t digits = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (t.size() == digits || NumOnly(t.substr(digits)) != t.substr(digits))
        return false;
    return zep::atoi(t) > 0;
}

} // namespace

TfrmInput::TfrmInput(QWidget *owner) : QDialog(owner)
{
    setObjectName("frmInput");
    setWindowTitle("Add to tracking list");
    buildWidgets();
    // The size is fixed before centring because the move uses rect(), which then measures 330 by
    // 150.
    setFixedSize(330, 150);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmInput::buildWidgets()
{
    lblTrackNo = new QLabel("Tracking Number:", this);
    lblTrackNo->setObjectName("lblTrackNo");
    lblTrackNo->setGeometry(12, 16, 130, 22);
    txtTrackNo = new QLineEdit(this);
    txtTrackNo->setObjectName("txtTrackNo");
    txtTrackNo->setGeometry(146, 14, 172, 24);
    // Key presses in the number box go to eventFilter before the box handles them.
    txtTrackNo->installEventFilter(this);
    lblTrackNo->setBuddy(txtTrackNo);
    // Upper case as typed, the cursor kept where it was.
    connect(txtTrackNo, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited fires only on user edits, not on setText, so this handler does not trigger
        // itself. The cursor is saved first because setText moves it to the end.
        const QString upper = toQString(UpperCase(fromQString(text)));
        if (upper != text) {
            const int at = txtTrackNo->cursorPosition();
            txtTrackNo->setText(upper);
            txtTrackNo->setCursorPosition(at);
        }
    });

    chkSeq = new QCheckBox("Sequential?", this);
    chkSeq->setObjectName("chkSeq");
    chkSeq->setGeometry(12, 50, 130, 22);
    connect(chkSeq, &QCheckBox::toggled, this, [this] { chkSeqClick(); });

    lblHowMany = new QLabel("How many in total?", this);
    lblHowMany->setObjectName("lblHowMany");
    lblHowMany->setGeometry(146, 50, 130, 22);
    txtHowMany = new QLineEdit(this);
    txtHowMany->setObjectName("txtHowMany");
    txtHowMany->setGeometry(280, 48, 38, 24);
    txtHowMany->setMaxLength(kCountDigits);
    lblHowMany->setBuddy(txtHowMany);
    // Hidden at first to match the unticked box; chkSeqClick keeps them in step afterwards.
    lblHowMany->hide();
    txtHowMany->hide();

    btnOk = new QPushButton("&Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(136, 108, 87, 28);
    // As the default button, OK receives Enter pressed anywhere except the number box.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(231, 108, 87, 28);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmInput::trackNo() const
{
    return fromQString(txtTrackNo->text());
}

bool TfrmInput::sequential() const
{
    return chkSeq->isChecked();
}

std::string TfrmInput::howMany() const
{
    return fromQString(txtHowMany->text());
}

// Enter in the number box takes the number as it is; the default button's checks are not
// run.
bool TfrmInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtTrackNo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInput::btnOkClick()
{
    // This is the byte length of the converted text, so "ABC" is 3 and fails.
    const size_t length = trackNo().size();
    if (length != kShortNumber && length != kLongNumber) {
        refuse("Tracking number must be 11 or 18 characters only",
               "Le numéro de suivi doit comporter 11 ou 18 caractères", txtTrackNo);
        return;
    }
    // The count is checked only when the run is ticked. Text left in the hidden box is ignored.
    if (chkSeq->isChecked() && !positiveCount(howMany())) {
        refuse("You must enter a number in the \"How Many\" box",
               "Vous devez indiquer un chiffre dans la case « Combien »", txtHowMany);
        return;
    }
    accept();
}

void TfrmInput::chkSeqClick()
{
    lblHowMany->setVisible(chkSeq->isChecked());
    txtHowMany->setVisible(chkSeq->isChecked());
}

void TfrmInput::refuse(const char *english, const char *french, QLineEdit *focus)
{
    // The dialog's title is reused as the warning's title. Focus moves only after the modal box
    // closes.
    QMessageBox::warning(this, windowTitle(), toQString(pickLanguage(language(), english, french)));
    focus->setFocus();
}

} // namespace zep
