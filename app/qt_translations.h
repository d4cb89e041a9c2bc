#pragma once
// The toolkit's own texts (the Yes and No of a question box, the buttons of its dialogs) in
// the language of the program's catalog, from the toolkit's translations on the system.

#include <string>

namespace qmon::app {

// Installs the toolkit's translation for `locale` ("de_DE", "de"), replacing one installed
// before; an empty locale, or one the system has no translation for, leaves the toolkit's
// texts as written. Returns whether a translation is in force. Needs the application object.
bool InstallQtTranslations(const std::string& locale);

} // namespace qmon::app
