#pragma once

#include "AppPickerViewCell.h"

#include "platform/foundation/BackgroundWorker.h"
#include "platform/foundation/LifetimeToken.h"
#include "platform/ui/tables/ModelDelegate.h"
#include "platform/ui/text/TokenField.h"
#include "platform/ui/text/TokenFieldDelegate.h"

#include <QPointer>
#include <QString>

#include <optional>

class AppPickerTextField;
class Recipient;
struct AddressBookPerson;

// What the "To:" line asks and tells its owner (the compose screen) beside the token-field calls.
class AppPickerTextFieldDelegate : public TokenFieldDelegate
{
public:
    // A token's action: show its contact, or add its number to the address book (the owner
    // then calls updateInfoForPressedCell with the person saved).
    virtual void showContact(const TableItemPtr &object) { Q_UNUSED(object) }
    virtual void addContact(const TableItemPtr &object) { Q_UNUSED(object) }
    // The owner may refuse a token (recipient cap, duplicate).
    virtual bool shouldAddCellWithObject(const TableItemPtr &object)
    {
        Q_UNUSED(object)
        return true;
    }
    // After a refusal: true when the owner has told the person why and the typed text stays for
    // them to change; false drops the typed text (a duplicate is already there).
    virtual bool pickerTextFieldDidRefuseObject(AppPickerTextField *field,
                                                const TableItemPtr &object)
    {
        Q_UNUSED(field)
        Q_UNUSED(object)
        return false;
    }
    virtual void pickerTextFieldExtTouchesMoved() {}
    // Before the search results show or hide.
    virtual void pickerTextFieldExtWillShowSearchResultsWindow(AppPickerTextField *field, bool show)
    {
        Q_UNUSED(field)
        Q_UNUSED(show)
    }
};

// A scroll view that can ignore offset changes for a while: the field brackets taking the focus
// with these, so the compose screen keeps its own scrolling.
class ScrollIgnoring
{
public:
    virtual ~ScrollIgnoring() = default;
    virtual void startIgnoringScroll() = 0;
    virtual void stopIgnoringScroll() = 0;
};

// The "To:" line: a token field whose typed phone number becomes a token (a manual entry on the
// texting service) when a separator (",", ";", a line break, or the Return key) follows it or the
// owner forces it; tokens are labelled with the recipient's name; picked results keep the chat
// service they were found on. The results of its data source (PhoneNumbersDataSource) arrive
// later than the keystroke; the field shows them when they come. Main thread.
//
// A token shows at once with the values its recipient holds (its name, else the formatted
// number of a texting-service number, else the item's text; a manual entry is marked as one).
// The stored recipient (its name, and the address-book person it is linked to) is read on the
// field's worker, never on the main thread, and the token takes that label and mark when the
// read comes back.
class AppPickerTextField : public TokenField, public AppPickerViewCellDelegate, public ModelDelegate
{
    Q_OBJECT

public:
    static QString separatorCharacters() { return QStringLiteral(",;\r\n"); }

    explicit AppPickerTextField(QWidget *parent = nullptr);
    ~AppPickerTextField() override;

    AppPickerTextFieldDelegate *pickerDelegate() const;
    // Replaces TokenField::setDataSource: the field also follows the source's model.
    void setDataSource(std::shared_ptr<TableDataSource> dataSource);

    // Turns the typed text into a token when it is a phone number; without `force` only when
    // the last character typed is a separator. Nothing happens while the results of the typed
    // text (without its separators) are listed; an earlier text's rows do not count.
    void convertTextIntoCells(bool force);
    // The text without separators at either end, then without white space.
    QString trimmedText() const;

    void addCellWithObject(const TableItemPtr &object) override;
    // The label of the token being made; otherwise the token field's own rule.
    QString labelForObject(const TableItemPtr &object) override;
    void showSearchResults(bool show) override;
    void setSelectedCell(TokenView *cell) override;
    // Takes the focus while an enclosing ScrollIgnoring view ignores scrolling.
    bool becomeFirstResponder();

    // The token whose action is in progress, or null.
    AppPickerViewCell *pressedCell() const { return m_pressedCell; }
    // After "Add to Contacts": relabels the pressed token with the person's name when one of the
    // person's numbers is the token's; the pressed token is forgotten either way.
    void updateInfoForPressedCell(const std::optional<AddressBookPerson> &person);

    // AppPickerViewCellDelegate
    void pickerCellDoAction(AppPickerViewCell *cell, int action) override;
    // ModelDelegate: a search finished. Its rows show only while the field (or its list) has
    // the window's focus; a field the person has left drops them.
    void modelDidFinishLoad(Model *model) override;
    // Whether the field, or the list of its results, has the window's keyboard focus.
    bool isBeingEdited();
    // A token's stored recipient is being read: its label and mark may still change.
    bool isReadingRecipients() const { return m_readsUnderWay > 0; }

protected:
    TokenView *createCellView() override;
    // Return converts; selecting the whole text (with its marker) is not offered.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void textDidChange();
    // Label and mark of a new token, from the values its recipient holds.
    QString tokenLabel(const TableItemPtr &object);
    bool isManualEntry(const TableItemPtr &object);
    bool isListingResults();
    // Reads the token's stored recipient on the worker and relabels the token with it.
    void readStoredRecipient(AppPickerViewCell *cell, const std::shared_ptr<Recipient> &recipient);

    QPointer<AppPickerViewCell> m_pressedCell;
    // The object whose token is being made.
    TableItemPtr m_pendingObject;
    bool m_pendingManualEntry = false;
    QString m_pendingLabel;
    int m_readsUnderWay = 0;
    LifetimeToken m_alive;
    // Last: goes first, after the read under way.
    BackgroundWorker m_reader{QStringLiteral("recipient-field")};
};
