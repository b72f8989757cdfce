#pragma once

#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QLabel>

#include <QPointer>
#include <QString>

#include <memory>

class TableControlItem;

// The local number support screen ("tt://settings/local_dialing_code"): one switch that makes
// numbers typed without a country prefix get the dialing code of the user's country. It reads
// the country and the server's dialing codes once, when it is made; the switch works only when
// that country's code is known, and its changes are stored at once.
//
// Opening the screen with a country whose code the dialing codes lack switches appending off
// and forgets the local code. While the dialing codes have not arrived at all, opening it
// changes nothing stored: the switch is shown off and disabled until they come.
class LocalDialingCodeSettingsController : public TableViewController
{
    Q_OBJECT

public:
    LocalDialingCodeSettingsController();
    ~LocalDialingCodeSettingsController() override;

    bool codeFound() const { return m_codeFound; }
    QString dialingCode() const { return m_dialingCode; }
    QString sectionTitle() const { return m_sectionTitle; }
    std::shared_ptr<TableControlItem> appendItem() const { return m_appendItem; }
    QLabel *explanationLabel() const { return m_explanation; }

    void didChangeAppendChoice(bool on);

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    bool m_codeFound = false;
    QString m_dialingCode;
    QString m_sectionTitle;
    std::shared_ptr<TableControlItem> m_appendItem;
    QPointer<QLabel> m_explanation;
};
