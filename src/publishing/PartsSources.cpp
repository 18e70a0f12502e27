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
PartsSourceOpener erpSource(const QString &softType, const QString &softVersion,
                            const QPointer<AutoPublishRunner> &publisher, const QPointer<ErpConnection> &erpConnection)
{
    PartsSourceOpener source;
    source.connectDialog = [softType, softVersion,
                            erpConnection](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        auto dialog = std::make_unique<ErpConnectDialog>(context.owner, erpConnection);
        dialog->presetSource(softType, softVersion);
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
    const QPointer<AutoPublishRunner> weakPublisher(publisher);
    const QPointer<ErpConnection> weakErpConnection(erpConnection);
    PartsSourceFactory sources;
    sources.registerSource(
        PartsSourceKind::LocalWexel,
        erpSource<WexelSearchForm>(QStringLiteral("0"), QStringLiteral("澄远软件"), weakPublisher, weakErpConnection));
    sources.registerSource(PartsSourceKind::LocalBossedWd,
                           erpSource<BossedWdSearchForm>(QStringLiteral("1"), QStringLiteral("王道系列"), weakPublisher,
                                                         weakErpConnection));
    sources.registerSource(PartsSourceKind::LocalBossedOther,
                           erpSource<BossedOtherSearchForm>(QStringLiteral("1"), QStringLiteral("王道系列"),
                                                            weakPublisher, weakErpConnection));
    sources.registerSource(
        PartsSourceKind::LocalSiHui,
        erpSource<SiHuiSearchForm>(QStringLiteral("2"), QStringLiteral("驷惠软件"), weakPublisher, weakErpConnection));

    PartsSourceOpener online;
    online.connectDialog = [](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<OnlineErpAccountDialog>(context.session, context.owner);
    };
    online.searchForm = [weakPublisher](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<OnlineErpSearchForm>(context.session, context.owner, weakPublisher);
    };
    online.connectDialogOutlivesSearch = true;
    sources.registerSource(PartsSourceKind::OnlineErp, std::move(online));

    PartsSourceOpener excel;
    excel.searchForm = [](const PartsSourceContext &context) -> std::unique_ptr<QDialog> {
        return std::make_unique<ExcelSearchForm>(context.session, context.owner);
    };
    sources.registerSource(PartsSourceKind::Excel, std::move(excel));
    return sources;
}
