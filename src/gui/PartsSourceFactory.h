#pragma once

#include "core/ErpProfiles.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Session;

// What a source's dialogs and forms get from the chooser that opens them: the dealer's session and their owner.
// What else they need (the program's publisher, its ERP connection) the source was given when it was made.
struct PartsSourceContext {
    Session &session;
    QWidget *owner = nullptr;
};

// How a source opens: the dialog that connects to it, then its search form; each is made for one modal run.
struct PartsSourceOpener {
    using Maker = std::function<std::unique_ptr<QDialog>(const PartsSourceContext &context)>;
    Maker connectDialog; // empty: the source needs no connection (a sheet)
    Maker searchForm;
    // The connection dialog is freed only once the search form it led to has closed (the online ERP's account
    // dialog); otherwise it goes as soon as its run is over.
    bool connectDialogOutlivesSearch = false;
};

// The sources the chooser can open: the ERP sources by kind, and an Excel sheet. The chooser knows none of
// their forms: whoever makes the chooser hands it the sources (publishingPartsSources in publishing/ gives
// every one the program has).
class PartsSourceFactory
{
  public:
    void registerSource(ErpKind kind, PartsSourceOpener source);
    void registerSheetSource(PartsSourceOpener source);
    // The source of that kind, or the sheet's; nullptr when none was registered.
    const PartsSourceOpener *source(ErpKind kind) const;
    const PartsSourceOpener *sheetSource() const;

  private:
    std::map<ErpKind, PartsSourceOpener> m_sources;
    std::optional<PartsSourceOpener> m_sheet;
};
