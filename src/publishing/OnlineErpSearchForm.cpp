#include "publishing/OnlineErpSearchForm.h"

#include "publishing/OnlineErpPartsSource.h"
#include "publishing/SearchForm.h"
#include "publishing/SearchFormControls.h"
#include "publishing/SearchPanel.h"

#include <QComboBox>
#include <QShowEvent>

OnlineErpSearchForm::OnlineErpSearchForm(Session &session, QWidget *owner, AutoPublishRunner *publisher)
    : BaseDialog(owner)
{
    // The panel's layout names a form only when it has no name yet.
    setObjectName(QStringLiteral("OnlineErpSearchForm"));
    searchLayout = std::make_unique<SearchFormLayout>(this);
    searchLayout->removeFieldMapping();
    source = std::make_unique<OnlineErpPartsSource>(searchLayout->sourceWidgets(), session, publisher);
    panel = new SearchPanel(this, searchLayout->panelWidgets(), *source, session, *this, publisher);
    // Filling the list from code never runs this: the combo helpers block the signal.
    connect(searchLayout->sourceWidgets().priceFrom, &QComboBox::currentIndexChanged, this,
            [this] { source->loadWarehousesOfCompany(); });

    // A work database that cannot be prepared is reported; the form opens all the same, and its lists are asked
    // for once the work database is done with.
    source->prepareWorkDatabase();
}

OnlineErpSearchForm::~OnlineErpSearchForm()
{
    // The panel goes before the source it asks.
    delete panel;
}

void OnlineErpSearchForm::showEvent(QShowEvent *event)
{
    BaseDialog::showEvent(event);
    if (!event->spontaneous())
        source->loadSourceLists();
}

void OnlineErpSearchForm::uploadCheckedParts()
{
    panel->uploadSelected();
}

void OnlineErpSearchForm::reportUploadedParts(std::optional<QJsonArray> failedParts, int syncType)
{
    source->reportUploaded(failedParts, syncType);
}
