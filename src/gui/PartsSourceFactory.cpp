/*
 * Keeps the registered openers by kind plus one optional sheet opener, and hands out pointers into
 * that storage.
 */
#include "gui/PartsSourceFactory.h"

void PartsSourceFactory::registerSource(ErpKind kind, PartsSourceOpener source)
{
    // Registering a kind again replaces its opener.
    m_sources.insert_or_assign(kind, std::move(source));
}

void PartsSourceFactory::registerSheetSource(PartsSourceOpener source)
{
    m_sheet = std::move(source);
}

const PartsSourceOpener *PartsSourceFactory::source(ErpKind kind) const
{
    const auto found = m_sources.find(kind);
    return found == m_sources.end() ? nullptr : &found->second;
}

const PartsSourceOpener *PartsSourceFactory::sheetSource() const
{
    return m_sheet ? &*m_sheet : nullptr;
}
