// Translation of a window's texts from the language table before it is shown: the window's
// caption, then each named component the window owns, by the role its class plays (label,
// edit, button, check box, menu item, grid, list, memo, ...), property by property.
#pragma once

#include <string>
#include <string_view>

class QObject;
class QWidget;

namespace zep {

// Rewrites the texts of `form` and the components it owns from directory/LANGUAGE.DBF
// (tag FORM). The form name is the window's object name, a component name a child's
// object name. A missing table or row leaves the built-in text.
void translateForm(std::string_view language, QWidget *form, const std::string &directory);

// The row of the translation table that handles an object of this Qt class (walking up its
// base classes), as the name of the class it stands for ("TButton", "TMemo", ...); empty
// when no row handles it.
std::string translationRowOf(const QObject *object);

} // namespace zep
