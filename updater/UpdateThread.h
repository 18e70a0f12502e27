#pragma once

#include "platform/vcl/Thread.h"
#include "platform/winapi/Messages.h"

#include <QString>

class QTreeWidgetItem;

// One list entry's download (or folder). The thread does no network work itself: it hands the download to
// the GUI thread and waits, so downloads run one at a time and only the GUI thread touches the list and the
// count.
class TUpdateThread : public TThread
{
  public:
    TUpdateThread();
    ~TUpdateThread() override;

    QString FURL;        // download base, ending in "/"
    QString FFileName;   // the entry's name as the server sent it
    QString FDownToPath; // the program folder, without a final separator
    QString FFileType;
    QString FFileMD5;    // kept, not checked
    QTreeWidgetItem *FListItem = nullptr; // kept, not used
    HWND FWindow;        // receives WM_UPDATEFILEDONE
    bool DownFinished = false;

    // Downloads one entry into FDownToPath (or creates its folder); false when nothing was written.
    bool DownloadFile(const QString &name);

  protected:
    void Execute() override;

  private:
    void DoDownload();
};

// Ends every process whose executable is named exeName (any letter case) or whose reported path equals it;
// the outcome of the last attempt, false when none was made.
bool KillTask(const QString &exeName);
