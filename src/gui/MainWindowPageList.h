#pragma once

#include "core/PlatformRequests.h"
#include "core/ProgramSettings.h"
#include "core/VersionRoutines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QWidget;
struct MainWindowPage;
using PTFrmPageList = MainWindowPage *;

// The window when it is on screen, else none: the parent of a message from background work, which must show
// even while the main window is hidden in the tray.
QWidget *shownOrNone(QWidget *window);
