#include "gui/PartsSourceFactory.h"

void PartsSourceFactory::registerSource(PartsSourceKind kind, PartsSourceOpener source)
{
    m_sources.insert_or_assign(kind, std::move(source));
}

const PartsSourceOpener *PartsSourceFactory::source(PartsSourceKind kind) const
{
    const auto found = m_sources.find(kind);
    return found == m_sources.end() ? nullptr : &found->second;
}
