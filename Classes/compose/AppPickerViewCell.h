#pragma once

#include "Classes/shell/screens/AppActionSheetController.h"
#include "Classes/shell/screens/AppActionSheetControllerDelegate.h"
#include "platform/ui/app/DelegateLifetime.h"
#include "platform/ui/app/LongPress.h"
#include "platform/ui/text/TokenView.h"

class AppPickerViewCell;

// Told which action the user chose on a token.
class AppPickerViewCellDelegate : public DelegateLifetime
{
public:
    virtual void pickerCellDoAction(AppPickerViewCell *cell, int action)
    {
        Q_UNUSED(cell)
        Q_UNUSED(action)
    }
};

// A token of the "To:" line. Held down for a second, a token typed by hand (no address-book
// person behind it) offers "Add to Contacts" in a sheet over the top screen; the choice goes to
// the delegate as an action code. While the sheet is up the token swallows presses. Main thread.
class AppPickerViewCell : public TokenView, public AppActionSheetControllerDelegate
{
    Q_OBJECT

public:
    enum Action { AddToContacts = 1, ShowContact = 2 };
    static constexpr int kLongPressMs = LongPress::kHoldMs;

    explicit AppPickerViewCell(QWidget *parent = nullptr);
    ~AppPickerViewCell() override;

    bool manualEntry() const { return m_manualEntry; }
    void setManualEntry(bool manualEntry) { m_manualEntry = manualEntry; }
    // The person was found: the token shows the name and is no longer a manual entry.
    void setLabelForManualEntry(const QString &text);
    // The label and mark that the stored recipient gives, read after the token was made; a
    // person found meanwhile keeps the token's name and mark.
    void setStoredLabel(const QString &text, bool manualEntry);

    // Not retained: a destroyed delegate is no longer told.
    AppPickerViewCellDelegate *delegate() const;
    void setDelegate(AppPickerViewCellDelegate *delegate);

    bool isLongPressPending() const { return m_longPress->isPending(); }
    // The press was held: the sheet, for a manual entry inside the top screen only.
    void didLongPress();
    bool eatsTouches() const { return m_longPress->eatsTouches(); }
    // The sheet on show, or null.
    AppActionSheetController *menu() const;

    // AppActionSheetControllerDelegate: only the offered "Add to Contacts" acts; the cancel
    // button and any index the sheet did not offer do nothing. Never opens a URL.
    bool actionSheetControllerDidDismissWithButtonIndex(AppActionSheetController *controller,
                                                        int buttonIndex,
                                                        const QString &URL) override;

private:
    bool m_manualEntry = false;
    bool m_personFound = false;
    LongPress *m_longPress = nullptr;
    int m_addToContactsButtonId = -1;
    // The sheet offers no "Contact Info" button; no index maps to it.
    int m_contactInfoButtonId = -1;
    WeakDelegate<AppPickerViewCellDelegate> m_delegate;
};
