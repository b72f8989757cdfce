#pragma once

#include "DialingCodeForCountryPickerDelegate.h"

#include "Classes/compose/pickers/ContactPickerSupport.h"
#include "platform/ui/tables/TableViewController.h"

#include <QVariantMap>

#include <memory>

class DialingCodeHelperDataSource;

// "Dialing Codes": a searchable list of countries with their international dialing codes, in
// letter sections with a letter index, shown modally so that the owner can put "+<code>" into a
// recipient field. A Cancel button on the right; the search bar is the table's header and its
// results share the list's data source.
//
// A row tapped in the list or in the search results, and Cancel, are only reported to the
// delegate, which closes the picker. Main thread only.
class DialingCodeForCountryPicker : public TableViewController,
                                    public DialingCodeForCountryPickerDelegate
{
    Q_OBJECT

public:
    // `dialingCodes`: ISO country code -> dialing code (Settings::dialingCodes).
    static DialingCodeForCountryPicker *
    dialingCodeForCountryPickerWithDictionary(const QVariantMap &dialingCodes);
    explicit DialingCodeForCountryPicker(const QVariantMap &dialingCodes,
                                         QObject *parent = nullptr);

    QVariantMap dialingCodes() const { return m_dialingCodes; }
    std::shared_ptr<DialingCodeHelperDataSource> helperDataSource() const;

    DialingCodeForCountryPickerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(DialingCodeForCountryPickerDelegate *delegate) { m_delegate.set(delegate); }

    void cancel();

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    // The search results' picks and cancel, reported as the picker's own.
    void dialingCodeForCountryPickerDidSelectObject(ViewController *picker,
                                                    const TableItemPtr &object) override;
    void dialingCodeForCountryPickerDidCancel(ViewController *picker) override;

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    QVariantMap m_dialingCodes;
    WeakDelegate<DialingCodeForCountryPickerDelegate> m_delegate;
};
