#pragma once

#include "core/FieldMappingTypes.h"
#include "platform/base/PartsTableModel.h"

#include <QList>

// The columns of the parts grid for a field mapping: row number and state always, then one column for each
// mapped target, in the grid's own order. The state column carries the record-count footer.
QList<GridColumn> searchGridColumns(const FieldConfig &fieldConfig);

// The grid's columns before any mapping is applied (the forms without a mapping keep them): every part-row
// field with its label as title, the state texts centred, the record-count footer under the part name.
QList<GridColumn> designSearchGridColumns();
