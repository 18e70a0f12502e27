#pragma once

// Qt's own texts (standard buttons, the file dialogs, the edits' context menus) in Simplified Chinese,
// whatever the machine's locale: the program speaks Chinese everywhere, as a dealer's Windows does.
// Call once the application object exists; calling again changes nothing. False when Qt's catalogue
// could not be found (the texts then stay in English; nothing else is affected).
bool installChineseTranslations();
