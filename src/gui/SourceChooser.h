#pragma once

#include "gui/PartsSourceFactory.h"

#include <QDialog>

#include <memory>

class Session;

namespace Ui
{
class SourceChooser;
}

// "选择导入方式": the dealer picks an import source. A database source first runs the connection dialog;
// once it is accepted the source's search form is shown modally and maximised, and the chooser closes
// after it. A cancelled dialog leaves the chooser open for another choice. Each dialog and form lives for
// its modal run only (the online ERP's account dialog until the search form has closed), and gets the
// dealer's session. The sources come from whoever makes the chooser; a choice with no source does nothing.
class SourceChooser : public QDialog
{
    Q_OBJECT

  public:
    // sources: what each choice opens, with what its dialogs and forms need of the program.
    SourceChooser(PartsSourceFactory sources, Session &session, QWidget *owner = nullptr);
    ~SourceChooser() override;

  public slots:
    void openWexel();
    void openBossedWd();
    void openBossedOther();
    void openSiHui();
    void openOnlineErp();
    void openExcelSheet();

  private:
    // Connects (unless the source needs no connection), then shows the search form that the connection serves.
    void openSource(const PartsSourceOpener *source);

    Ui::SourceChooser *ui;
    PartsSourceFactory m_sources;
    Session &m_session;
};
