/*
 * Builds the table of import sources the program offers. Each ERP kind gets an opener; the sheet
 * gets its own. An opener stores up to two factories, one for a connection dialog and one for the
 * search form, and each takes the owner and session from a PartsSourceContext only when called.
 * The four ERP database kinds share one template and differ only in kind, preset version text and
 * form class.
 */
#include "publishing/PartsSources.h"

#include "publishing/AutoPublishRunner.h"
#include "publishing/ErpConnectDialog.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpSearchForm.h"
#include "publishing/ExcelSearchForm.h"
#include "publishing/OnlineErpAccountDialog.h"
#include "publishing/OnlineErpSearchForm.h"

#include <QPointer>

namespace
{

// An ERP database: the connection dialog preset with the source's kind and version text, then its search form.
template <class TForm>
PartsSourceOpener erpSource(ErpKind kind, const QString &softVersion, const QPointer<AutoPublishRunner> &publisher,
                            const QPointer<ErpConnection> &erpConnection)
{
    PartsSourceOpener source;
    // Captures are by value because the lambdas run later, when an opener is used, long after this
    // function has returned.
    source.connectDialog = [kind, softVersion,
                            erpConnection](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        auto dialog = std::make_unique<ErpConnectDialog>(context.owner, erpConnection);
        dialog->presetSource(kind, softVersion);
        return dialog;
    };
    source.searchForm = [publisher, erpConnection](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<TForm>(context.session, context.owner, publisher, erpConnection);
    };
    return source;
}

} // namespace

PartsSourceFactory publishingPartsSources(AutoPublishRunner *publisher, ErpConnection *erpConnection)
{
    // A QPointer turns null once the object it watches is destroyed; every lambda below copies
    // these, not the raw pointers.
    const QPointer<AutoPublishRunner> weakPublisher(publisher);
    const QPointer<ErpConnection> weakErpConnection(erpConnection);
    PartsSourceFactory sources;
    sources.registerSource(ErpKind::Wexel, erpSource<WexelSearchForm>(ErpKind::Wexel, QStringLiteral("澄远软件"),
                                                                      weakPublisher, weakErpConnection));
    sources.registerSource(
        ErpKind::BossedWd,
        erpSource<BossedWdSearchForm>(ErpKind::BossedWd, QStringLiteral("王道系列"), weakPublisher, weakErpConnection));
    sources.registerSource(ErpKind::BossedOther,
                           erpSource<BossedOtherSearchForm>(ErpKind::BossedOther, QStringLiteral("王道系列"),
                                                            weakPublisher, weakErpConnection));
    sources.registerSource(ErpKind::SiHui, erpSource<SiHuiSearchForm>(ErpKind::SiHui, QStringLiteral("驷惠软件"),
                                                                      weakPublisher, weakErpConnection));

    // The online ERP opens its account dialog instead of the ERP connection dialog and receives no
    // ERP connection.
    PartsSourceOpener online;
    online.connectDialog = [](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<OnlineErpAccountDialog>(context.session, context.owner);
    };
    online.searchForm = [weakPublisher](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<OnlineErpSearchForm>(context.session, context.owner, weakPublisher);
    };
    // Of the openers built here, only this one sets the flag.
    online.connectDialogOutlivesSearch = true;
    sources.registerSource(ErpKind::OnlineErp, std::move(online));

    // The sheet source gets a search form only; its connectDialog stays empty.
    PartsSourceOpener excel;
    excel.searchForm = [](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<ExcelSearchForm>(context.session, context.owner);
    };
    sources.registerSheetSource(std::move(excel));
    return sources;
}
