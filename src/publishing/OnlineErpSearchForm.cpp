#include "publishing/OnlineErpSearchForm.h"

#include "ui_SearchForm.h"

#include "core/WorkDatabase.h"
#include "core/WorkPartsStore.h"
#include "platform/widgets/RunHandler.h"
#include "publishing/OnlineErpPartsSource.h"
#include "publishing/SearchPanel.h"

#include <QComboBox>
#include <QShowEvent>

OnlineErpSearchForm::OnlineErpSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher)
    : BaseDialog(owner), workParts(std::make_unique<WorkPartsStore>()), ui(new Ui::SearchForm)
{
    // The panel's layout names a form only when it has no name yet.
    setObjectName(QStringLiteral("OnlineErpSearchForm"));
    ui->setupUi(this);
    removeFieldMapping(*ui);
    source = std::make_unique<OnlineErpPartsSource>(this, ui, session, *workParts, publisher);
    panel = new SearchPanel(this, ui, *source, session, *this, publisher);
    // Filling the list from code never runs this: the combo helpers block the signal.
    connect(ui->priceFromCombo, &QComboBox::currentIndexChanged, this,
            [this] { runHandler([this] { source->loadWarehousesOfCompany(); }); });

    prepareWorkDatabase();
}

OnlineErpSearchForm::~OnlineErpSearchForm()
{
    // The panel goes before the source it asks.
    delete panel;
    delete ui;
}

void OnlineErpSearchForm::prepareWorkDatabase()
{
    // A work database that cannot be prepared is reported; the form opens all the same and the next search
    // connects again.
    runHandler([this] {
        if (carryOn(workParts->connect(false), this))
            (void)carryOn(workParts->ensureTable(workDBCreateTextOnline()), this);
    });
}

void OnlineErpSearchForm::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    if (!event->spontaneous())
        runHandler([this] { source->loadSourceLists(); });
}

void OnlineErpSearchForm::uploadCheckedParts()
{
    panel->uploadSelected();
}

void OnlineErpSearchForm::reportUploadedParts(std::optional<QJsonArray> failedParts, int syncType)
{
    source->reportUploaded(failedParts, syncType);
}
