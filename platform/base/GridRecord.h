#pragma once

#include <QVariantMap>

// One row of the grid's data: field name -> value. A row may hold more fields than the grid shows, so a
// column added later shows the rows already held. Kept apart from the grid widget, so the rules that build
// upload items from rows need no widgets.
using GridRecord = QVariantMap;
