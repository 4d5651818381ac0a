#include "i18n/FormTranslator.h"

#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "i18n/Language.h"
#include "platform/FileNames.h"
#include "platform/QtText.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <cstring>
#include <vector>

namespace zep {
namespace {

// The translation table: for each class, the properties translated, in order. A component
// is handled by the first row whose class it is or derives from.
struct Row {
    const char *className;
    std::vector<const char *> properties;
};

const Row kRows[] = {
    {"TLabel", {"Caption", "Hint"}},         {"TLMDSimpleLabel", {"Caption", "Hint"}},
    {"TEdit", {"Hint", "Text"}},             {"TButton", {"Caption", "Hint"}},
    {"TBitBtn", {"Caption", "Hint"}},        {"TSpeedButton", {"Caption", "Hint"}},
    {"TCheckBox", {"Caption", "Hint"}},      {"TLMDCheckBox", {"Caption", "Hint"}},
    {"TRadioButton", {"Caption", "Hint"}},   {"TLMDRadioButton", {"Caption", "Hint"}},
    {"TMenuItem", {"Caption", "Hint"}},      {"TStringGrid", {"Hint"}},
    {"TGroupBox", {"Caption", "Hint"}},      {"TRadioGroup", {"Caption", "Hint"}},
    {"TBevel", {"Hint"}},                    {"TPanel", {"Caption", "Hint"}},
    {"TMaskEdit", {"Hint", "Text"}},         {"TComboBox", {"Hint", "Text", "Items"}},
    {"TListBox", {"Hint", "Items"}},         {"TTabControl", {"Hint", "Tabs"}},
    {"TTabSheet", {"Caption", "Hint"}},      {"TPageControl", {"Hint"}},
    {"TTreeView", {"Hint"}},                 {"TMemo", {"Hint", "Lines"}},
    {"TWrapCheckBox", {"Caption", "Hint"}},  {"THiLiteStringGrid", {"Hint"}},
};

// The Qt class that plays each role. Roles without a Qt class of their own (the LMD
// variants, bevel, mask edit, radio group, tab sheet, the derived grids) have no entry.
struct QtRole {
    const char *qtClass;
    const char *className;
};

const QtRole kQtRoles[] = {
    {"QLabel", "TLabel"},
    {"QLineEdit", "TEdit"},
    {"QPushButton", "TButton"},
    {"QCommandLinkButton", "TBitBtn"},
    {"QToolButton", "TSpeedButton"},
    {"QCheckBox", "TCheckBox"},
    {"QRadioButton", "TRadioButton"},
    {"QAction", "TMenuItem"},
    {"QMenu", "TMenuItem"},
    {"QTableWidget", "TStringGrid"},
    {"QTableView", "TStringGrid"},
    {"QGroupBox", "TGroupBox"},
    {"QFrame", "TPanel"},
    {"QComboBox", "TComboBox"},
    {"QListWidget", "TListBox"},
    {"QTabBar", "TTabControl"},
    {"QTabWidget", "TPageControl"},
    {"QTreeView", "TTreeView"},
    {"QPlainTextEdit", "TMemo"},
    {"QTextEdit", "TMemo"},
};

// The base class of the classes that derive from another listed class.
struct Derived {
    const char *className;
    const char *base;
};

const Derived kDerived[] = {
    {"TBitBtn", "TButton"},
    {"THiLiteStringGrid", "TStringGrid"},
    {"TWrapCheckBox", "TCheckBox"},
};

// The role of an object: the first of its Qt classes, most derived first, that plays one.
const char *roleOf(const QObject *object)
{
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass()) {
        for (const QtRole &r : kQtRoles) {
            if (std::strcmp(m->className(), r.qtClass) == 0)
                return r.className;
        }
    }
    return nullptr;
}

bool isOrDerives(const char *className, const char *rowClass)
{
    for (const char *c = className; c;) {
        if (std::strcmp(c, rowClass) == 0)
            return true;
        const char *base = nullptr;
        for (const Derived &d : kDerived) {
            if (std::strcmp(d.className, c) == 0)
                base = d.base;
        }
        c = base;
    }
    return false;
}

const Row *rowOf(const QObject *object)
{
    const char *role = roleOf(object);
    if (!role)
        return nullptr;
    for (const Row &row : kRows) {
        if (isOrDerives(role, row.className))
            return &row;
    }
    return nullptr;
}

class Translator {
public:
    Translator(DataTable *table, std::string_view language, std::string_view form)
        : m_table(table), m_language(language), m_form(form)
    {
    }

    // The text of a single-valued property; false when the table has no row for it.
    bool single(std::string_view component, const char *property, QString &text)
    {
        if (d4seek(m_table, formKey(m_language, m_form, component, property)) != r4success)
            return false;
        text = toQString(fetch(m_table, "TEXT"));
        return true;
    }

    // The lines of a list property, in index order; false when the table has none.
    bool list(std::string_view component, const char *property, QStringList &lines)
    {
        const std::string key = formKey(m_language, m_form, component, property);
        lines.clear();
        for (int rc = d4seek(m_table, key); rc == r4success; rc = d4seekNext(m_table, key))
            lines << toQString(fetch(m_table, "TEXT"));
        return !lines.isEmpty();
    }

    void translate(QObject *object, const Row &row)
    {
        const std::string name = fromQString(object->objectName());
        for (const char *property : row.properties) {
            const std::string_view p = property;
            if (p == "Caption" || p == "Hint" || p == "Text") {
                QString text;
                if (!single(name, property, text))
                    continue;
                if (p == "Caption")
                    setCaption(object, text);
                else if (p == "Hint")
                    setHint(object, text);
                else
                    setText(object, text);
            } else {
                QStringList lines;
                if (list(name, property, lines))
                    setLines(object, lines);
            }
        }
    }

private:
    static void setCaption(QObject *o, const QString &text)
    {
        if (auto *label = qobject_cast<QLabel *>(o))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(o))
            button->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(o))
            group->setTitle(text);
        else if (auto *menu = qobject_cast<QMenu *>(o))
            menu->setTitle(text);
        else if (auto *action = qobject_cast<QAction *>(o))
            action->setText(text);
    }

    static void setHint(QObject *o, const QString &text)
    {
        if (auto *action = qobject_cast<QAction *>(o))
            action->setToolTip(text);
        else if (auto *widget = qobject_cast<QWidget *>(o))
            widget->setToolTip(text);
    }

    static void setText(QObject *o, const QString &text)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(o))
            edit->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(o))
            combo->isEditable() ? combo->setEditText(text) : combo->setCurrentText(text);
    }

    static void setLines(QObject *o, const QStringList &lines)
    {
        if (auto *combo = qobject_cast<QComboBox *>(o)) {
            // The text (translated just before) survives the new items, as an edit's text
            // does; a drop-down list selects the item of that text when there is one.
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(lines);
            combo->setCurrentText(text);
        } else if (auto *list = qobject_cast<QListWidget *>(o)) {
            list->clear();
            list->addItems(lines);
        } else if (auto *tabs = qobject_cast<QTabBar *>(o)) {
            while (tabs->count() > 0)
                tabs->removeTab(0);
            for (const QString &line : lines)
                tabs->addTab(line);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(o)) {
            plain->setPlainText(lines.join('\n'));
        } else if (auto *rich = qobject_cast<QTextEdit *>(o)) {
            rich->setPlainText(lines.join('\n'));
        }
    }

    DataTable *m_table;
    std::string_view m_language;
    std::string m_form;
};

} // namespace

std::string translationRowOf(const QObject *object)
{
    const Row *row = object ? rowOf(object) : nullptr;
    return row ? row->className : std::string();
}

void translateForm(std::string_view language, QWidget *form, const std::string &directory)
{
    const std::string path = joinPath(directory, "LANGUAGE");
    if (!form || !pathExists(path + ".DBF"))
        return;
    auto session = OpenData();
    DataTable *table = mOpen(*session, path, "FORM");
    if (!table)
        return;
    const std::string formName = Trim(fromQString(form->objectName()));
    Translator translator(table, language, formName);

    QString caption;
    if (translator.single(formName, "Caption", caption))
        form->setWindowTitle(caption);
    // The components the window owns, in the order they were made (parents before children).
    // Translating one may delete objects it owns (a memo's new text replaces its document's
    // frames), so each is checked for still being alive when its turn comes.
    const QList<QObject *> children = form->findChildren<QObject *>();
    const std::vector<QPointer<QObject>> components(children.begin(), children.end());
    for (const QPointer<QObject> &child : components) {
        if (!child || child->objectName().isEmpty())
            continue;
        if (const Row *row = rowOf(child))
            translator.translate(child, *row);
    }
    d4close(table);
}

} // namespace zep
