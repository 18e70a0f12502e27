#pragma once

#include "gui/PartsSourceFactory.h"

class AutoPublishRunner;
class ErpConnection;

// Every import source of the program: the three ERP databases (the maker's ERP, Bossed in two series, SiHui)
// with the ERP connection dialog preset for each, the online ERP with its account dialog, and an Excel sheet.
// publisher: the program's, handed to the search forms for their automatic publishing; erpConnection: the
// program's, whose shared connection the connection dialog opens and the database search forms use. Either
// may be absent; the sources hold them weakly.
PartsSourceFactory publishingPartsSources(AutoPublishRunner *publisher = nullptr,
                                          ErpConnection *erpConnection = nullptr);
