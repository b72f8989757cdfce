#pragma once

// Table screens: a TableView of reusable TableViewCell widgets, fed by a TableDataSource (list
// or sectioned) that is also the screen's Model unless it is given one, and the
// TableViewController that ties them together with its loading, empty and error views. Rows are
// plain TableItem objects; each kind has its cell class. SearchDisplayController puts a search
// bar over a table and shows the results of a second data source. ImageLoader and URLImageView
// load the cells' pictures by URL.

#include "ActivityIndicatorView.h"
#include "ImageLoader.h"
#include "IndexPath.h"
#include "ListDataSource.h"
#include "Model.h"
#include "ModelDelegate.h"
#include "SectionedDataSource.h"
#include "TableActivityItem.h"
#include "TableActivityItemCell.h"
#include "TableButtonItem.h"
#include "TableCaptionItem.h"
#include "TableCaptionItemCell.h"
#include "TableCellClass.h"
#include "TableControlCell.h"
#include "TableControlItem.h"
#include "TableDataSource.h"
#include "TableImageItem.h"
#include "TableImageItemCell.h"
#include "TableItem.h"
#include "TableLinkItem.h"
#include "TableLinkedItem.h"
#include "TableLongTextItem.h"
#include "TableLongTextItemCell.h"
#include "TableMessageItem.h"
#include "TableMessageItemCell.h"
#include "TableRightImageItem.h"
#include "TableSectionIndexView.h"
#include "TableStateView.h"
#include "TableStyledButtonItem.h"
#include "TableSubtitleItem.h"
#include "TableSubtitleItemCell.h"
#include "TableTextFieldItem.h"
#include "TableTextItem.h"
#include "TableTextItemCell.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TableViewController.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "URLImageView.h"
