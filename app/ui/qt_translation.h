#pragma once

namespace lumo {

// Qt's own texts (the context menu of an edit field, the buttons of standard
// dialogs) in Spanish like the rest of the program, whatever the desktop's
// language. False when the translation is not installed: those texts then
// stay in English, and nothing else changes.
bool InstallQtTranslation();

}  // namespace lumo
