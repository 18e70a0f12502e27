/*
 * Keeps one parts source per kind. Registering a kind again replaces its entry, and source returns
 * null for a kind never registered.
 */
#include "gui/PartsSourceFactory.h"

void PartsSourceFactory::registerSource(PartsSourceKind kind, PartsSource source)
{
    m_sources.insert_or_assign(kind, std::move(source));
}

const PartsSource *PartsSourceFactory::source(PartsSourceKind kind) const
{
    const auto found = m_sources.find(kind);
    return found == m_sources.end() ? nullptr : &found->second;
}
