/*
 * Checks translateForm and translationRowOf against a small LANGUAGE.DBF that the fixture writes
 * to a temporary directory before each test. TrackForm builds a widget tree whose object names
 * match the FORMNAME and COMPNAME columns, with built-in texts that differ from the table's so any
 * change shows. Tests translate a fresh form and compare texts, tool tips and list items, while
 * snapshot() gathers every such text so a test can assert that nothing changed. Rows are chosen by
 * language, form name and Qt class, and some rows in the table must be ignored.
 */
#include "i18n/FormTranslator.h"

#include "tests/support/Tables.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zep {
namespace {

// Expected texts with accents are built from UTF-8 literals here.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Gathers item texts in list order, so whole lists compare as one QStringList.
QStringList itemsOf(const QListWidget &list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

QStringList itemsOf(const QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// A window as the program builds one: named components of classes the table handles, one
// of a class it does not handle, one without a name, and lists with built-in lines.
struct TrackForm {
    TrackForm()
    {
        // Matches FORMNAME "TrackForm"; renaming the window makes another form's rows apply.
        window.setObjectName("TrackForm");
        window.setWindowTitle("Track");
        label = add<QLabel>("lblStatus");
        label->setText("Status");
        label->setToolTip("status tip");
        ok = add<QPushButton>("btnOK");
        ok->setText("OK");
        link = add<QCommandLinkButton>("btnLink");
        link->setText("Link");
        link->setToolTip("link tip");
        eject = add<QCheckBox>("chkEject");
        eject->setText("Eject");
        eject->setToolTip("eject tip");
        track = add<QLineEdit>("edtTrack");
        track->setText("1Z");
        scans = add<QListWidget>("lstScans");
        // Five built-in items, more than there are Items rows, so a replaced list can be told from
        // an overwritten prefix.
        scans->addItems({"s1", "s2", "s3", "s4", "s5"});
        // No row names lstKept, so its items must survive.
        kept = add<QListWidget>("lstKept");
        kept->addItems({"k1", "k2"});
        notes = add<QPlainTextEdit>("memNotes");
        notes->setPlainText("old notes");
        service = add<QComboBox>("cboService");
        // Editable, so the combo has an edit text apart from its items and the Text and Items rows
        // can be checked separately.
        service->setEditable(true);
        service->addItems({"Express", "Regular"});
        service->setEditText("Regular");
        auto *bar = add<QMenuBar>("mainMenu");
        fileMenu = bar->addMenu("File");
        // addMenu and addAction leave objectName empty; the rows find the menu and action by the
        // names set here.
        fileMenu->setObjectName("mnuFile");
        exitAction = fileMenu->addAction("Exit");
        exitAction->setObjectName("mniExit");
        exitAction->setToolTip("exit tip");
        // The slider has Hint and Caption rows in the table, but its class maps to no row, so
        // neither may apply.
        speed = add<QSlider>("sldSpeed");
        speed->setToolTip("speed tip");
        // Has no objectName, so even the row with an empty COMPNAME must not reach it.
        anonymous = new QLabel("anonymous", &window);
    }

    // Children are parented to the window, which deletes them and lets findChildren see them.
    template <typename W>
    W *add(const char *name)
    {
        auto *w = new W(&window);
        w->setObjectName(name);
        return w;
    }

    // Every text the translation may touch, to tell whether anything changed.
    QStringList snapshot() const
    {
        // Starts with the window title, then lists each descendant's listed properties as
        // name.property=value, then list and combo items. QObject::property gives an invalid
        // QVariant for a property the class lacks, so absent ones are skipped, and forms built the
        // same way give comparable lists.
        QStringList out{window.windowTitle()};
        for (const QObject *o : window.findChildren<const QObject *>()) {
            for (const char *p : {"text", "toolTip", "title", "plainText", "currentText"}) {
                if (o->property(p).isValid())
                    out << o->objectName() + "." + p + "=" + o->property(p).toString();
            }
            if (const auto *list = qobject_cast<const QListWidget *>(o))
                out << itemsOf(*list);
            if (const auto *combo = qobject_cast<const QComboBox *>(o))
                out << itemsOf(*combo);
        }
        return out;
    }

    // Declared before the pointers below, which do not own anything: the window deletes every
    // child when TrackForm ends.
    QWidget window;
    QLabel *label;
    QPushButton *ok;
    QCommandLinkButton *link;
    QCheckBox *eject;
    QLineEdit *track;
    QListWidget *scans;
    QListWidget *kept;
    QPlainTextEdit *notes;
    QComboBox *service;
    QMenu *fileMenu;
    QAction *exitAction;
    QSlider *speed;
    QLabel *anonymous;
};

class FormTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LANGUAGE, MSGNUM, FORMNAME, COMPNAME, PROPNAME, TEXT; Windows-1252 texts.
        auto fr = [](const char *component, const char *property, const char *text) {
            // Every row from this helper is French, message number 0, for TrackForm.
            return std::vector<std::string>{"FR", "0", "TrackForm", component, property, text};
        };
        // The Items rows of lstScans are interleaved with other rows. The last three rows must not
        // apply here: another language, another form, and a Text row on a label.
        test::createTable(m_dir.file("LANGUAGE.DBF"),
                          "LANGUAGE C(2); MSGNUM N(5); FORMNAME C(20); COMPNAME C(43); PROPNAME C(8); TEXT C(254)",
                          {
                              fr("TrackForm", "Caption", "Suivi"),
                              fr("lstScans", "Items", "un"),
                              fr("lblStatus", "Caption", "\xC9tat"),
                              fr("lblStatus", "Hint", "\xC9tat de l'envoi"),
                              fr("lstScans", "Items", "deux"),
                              fr("btnOK", "Caption", "Valider"),
                              fr("btnOK", "Hint", "Accepter"),
                              fr("btnLink", "Caption", "Lien"),
                              fr("chkEject", "Caption", "\xC9jecter"),
                              fr("edtTrack", "Hint", "Num\xE9ro"),
                              fr("edtTrack", "Text", "0000"),
                              fr("lstScans", "Items", "trois"),
                              fr("memNotes", "Lines", "ligne 1"),
                              fr("memNotes", "Lines", "ligne 2"),
                              fr("cboService", "Text", "R\xE9gulier"),
                              fr("cboService", "Items", "Express"),
                              fr("cboService", "Items", "R\xE9gulier"),
                              fr("cboService", "Items", "Prioritaire"),
                              fr("mnuFile", "Caption", "Fichier"),
                              fr("mniExit", "Caption", "Quitter"),
                              fr("mniExit", "Hint", "Fermer la fen\xEAtre"),
                              fr("sldSpeed", "Hint", "vitesse"),
                              fr("sldSpeed", "Caption", "vitesse"),
                              fr("", "Caption", "sans nom"),
                              {"US", "0", "TrackForm", "lblStatus", "Caption", "State"},
                              {"FR", "0", "OtherForm", "btnOK", "Caption", "autre"},
                              {"FR", "0", "TrackForm", "lblStatus", "Text", "pas une propri\xE9t\xE9"},
                          });
    }

    test::TempDir m_dir;
};

TEST_F(FormTranslation, RewritesCaptionsHintsTextsAndLists)
{
    TrackForm form;
    translateForm("FR", &form.window, m_dir.path());

    EXPECT_EQ(form.window.windowTitle(), "Suivi");
    // The label keeps its Caption even though a Text row for it comes later in the table, so Text
    // does not apply to a label.
    EXPECT_EQ(form.label->text(), u("État"));
    EXPECT_EQ(form.label->toolTip(), u("État de l'envoi"));
    EXPECT_EQ(form.ok->text(), "Valider");
    EXPECT_EQ(form.ok->toolTip(), "Accepter");
    EXPECT_EQ(form.link->text(), "Lien"); // handled as a button
    EXPECT_EQ(form.link->toolTip(), "link tip");
    EXPECT_EQ(form.eject->text(), u("Éjecter"));
    EXPECT_EQ(form.eject->toolTip(), "eject tip"); // no row: the built-in text stays
    EXPECT_EQ(form.track->text(), "0000");
    EXPECT_EQ(form.track->toolTip(), u("Numéro"));
    // Three Items rows, taken in table order despite the rows between them, replace all five
    // built-in items.
    EXPECT_EQ(itemsOf(*form.scans), (QStringList{"un", "deux", "trois"}));
    EXPECT_EQ(itemsOf(*form.kept), (QStringList{"k1", "k2"}));
    // Lines rows are joined with newlines into the whole text.
    EXPECT_EQ(form.notes->toPlainText(), "ligne 1\nligne 2");
    // Items rows replace the combo's list, and its Text row sets the edit text.
    EXPECT_EQ(itemsOf(*form.service), (QStringList{"Express", u("Régulier"), "Prioritaire"}));
    EXPECT_EQ(form.service->currentText(), u("Régulier"));
    EXPECT_EQ(form.fileMenu->title(), "Fichier");
    EXPECT_EQ(form.exitAction->text(), "Quitter");
    EXPECT_EQ(form.exitAction->toolTip(), u("Fermer la fenêtre"));
    EXPECT_EQ(form.speed->toolTip(), "speed tip"); // a class no row handles
    // The row with an empty COMPNAME reaches no component, not even one without a name.
    EXPECT_EQ(form.anonymous->text(), "anonymous");
}

TEST_F(FormTranslation, LeavesTheFormAsBuiltWithoutTableOrRows)
{
    const TrackForm reference;
    const QStringList before = reference.snapshot();
    // Checks that the snapshot holds the label text, so equal snapshots really mean nothing
    // changed.
    ASSERT_TRUE(before.contains("lblStatus.text=Status"));

    test::TempDir empty;
    struct Case {
        const char *what;
        const char *language;
        std::string directory;
    };
    // In each case no row may apply: there is no LANGUAGE.DBF, or a language has no rows, or a
    // code differs only in case.
    const Case cases[] = {
        {"no table", "FR", empty.path()},
        {"no rows for the language", "DE", m_dir.path()},
        {"language codes are exact", "fr", m_dir.path()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TrackForm form;
        translateForm(c.language, &form.window, c.directory);
        EXPECT_EQ(form.snapshot(), before);
    }
    // A null window is accepted; the test only requires that the call returns.
    translateForm("FR", nullptr, m_dir.path());
}

TEST_F(FormTranslation, TheFormNameSelectsTheRows)
{
    TrackForm form;
    // Only the OtherForm row applies: btnOK changes, while TrackForm's rows, such as the title and
    // the label caption, no longer do.
    form.window.setObjectName("OtherForm");
    translateForm("FR", &form.window, m_dir.path());
    EXPECT_EQ(form.ok->text(), "autre");
    EXPECT_EQ(form.window.windowTitle(), "Track");
    EXPECT_EQ(form.label->text(), "Status");
}

TEST(TranslationRow, ByTheRoleOfTheQtClass)
{
    struct Case {
        std::unique_ptr<QObject> object;
        const char *row;
    };
    // Each Qt class maps to a row class name, and subclasses map to their base's row. Classes with
    // no role, QSlider included, give an empty name.
    Case cases[] = {
        {std::make_unique<QLabel>(), "TLabel"},
        {std::make_unique<QLineEdit>(), "TEdit"},
        {std::make_unique<QPushButton>(), "TButton"},
        {std::make_unique<QCommandLinkButton>(), "TButton"}, // TBitBtn derives from TButton
        {std::make_unique<QToolButton>(), "TSpeedButton"},
        {std::make_unique<QCheckBox>(), "TCheckBox"},
        {std::make_unique<QRadioButton>(), "TRadioButton"},
        {std::make_unique<QAction>(nullptr), "TMenuItem"},
        {std::make_unique<QMenu>(), "TMenuItem"},
        {std::make_unique<QTableWidget>(), "TStringGrid"},
        {std::make_unique<QGroupBox>(), "TGroupBox"},
        {std::make_unique<QFrame>(), "TPanel"},
        {std::make_unique<QComboBox>(), "TComboBox"},
        {std::make_unique<QListWidget>(), "TListBox"},
        {std::make_unique<QTabBar>(), "TTabControl"},
        {std::make_unique<QTabWidget>(), "TPageControl"},
        {std::make_unique<QTreeWidget>(), "TTreeView"},
        {std::make_unique<QPlainTextEdit>(), "TMemo"},
        {std::make_unique<QTextBrowser>(), "TMemo"}, // through QTextEdit
        {std::make_unique<QSlider>(), ""},
        {std::make_unique<QWidget>(), ""},
        {std::make_unique<QObject>(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object->metaObject()->className());
        EXPECT_EQ(translationRowOf(c.object.get()), c.row);
    }
    // A null object gives an empty name too.
    EXPECT_EQ(translationRowOf(nullptr), "");
}

} // namespace
} // namespace zep
