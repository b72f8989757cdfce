#pragma once

#include "platform/ui/tables/SectionedDataSource.h"
#include "platform/ui/tables/TableSubtitleItem.h"

// The sectioned data source and the subtitle row the account tables are drawn with. They are the
// settings menu's kinds of table; each table names them only through these two names.
using SignUpDataSource = SectionedDataSource;
using SignUpSubtitleItem = TableSubtitleItem;
