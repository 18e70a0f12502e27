#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>

class Session;

// The import sources the chooser offers.
enum class PartsSourceKind { LocalWexel, LocalBossedWd, LocalBossedOther, LocalSiHui, OnlineErp, Excel };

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

// The sources the chooser can open, by kind. The chooser knows none of their forms: whoever makes the chooser
// hands it the sources (publishingPartsSources in publishing/ gives every one the program has).
class PartsSourceFactory
{
  public:
    void registerSource(PartsSourceKind kind, PartsSourceOpener source);
    // The source of that kind; nullptr when none was registered.
    const PartsSourceOpener *source(PartsSourceKind kind) const;

  private:
    std::map<PartsSourceKind, PartsSourceOpener> m_sources;
};
