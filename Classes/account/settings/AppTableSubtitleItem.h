#pragma once

#include "platform/ui/tables/TableSubtitleItem.h"

// A subtitle row of the application's settings-style tables: the platform's subtitle item (text,
// subtitle, optional picture, URL) with nothing added. Its class alone makes SettingsDataSource
// draw it with AppTableSubtitleItemCell, whose layout centres the two lines as one block and
// gives the text the whole row when there is no subtitle.
//
// Used by the settings menu (the Signature row with the signature under it) and by the sign-up,
// profile and terms tables for their "caption over value" rows.
class AppTableSubtitleItem : public TableSubtitleItem
{
public:
    static std::shared_ptr<AppTableSubtitleItem> itemWithText(const QString &text,
                                                              const QString &subtitle,
                                                              const QString &URL = {},
                                                              const QString &imageURL = {})
    {
        auto item = std::make_shared<AppTableSubtitleItem>();
        item->setText(text);
        item->setSubtitle(subtitle);
        item->setURL(URL);
        item->setImageURL(imageURL);
        return item;
    }
};
