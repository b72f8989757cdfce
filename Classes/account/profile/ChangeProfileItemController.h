#pragma once

// SearchBar.h and SearchDisplayController.h: the table screen base uses them inline.
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"

#include <QPointer>
#include <functional>
#include <memory>

class BarButtonItem;
class CustomPickerTableItem;

// The base of the profile editors (name, e-mail, gender, birth date, international texting): a
// grouped table screen with the editors' back button (see ProfileEditorFlow), a save button placed
// by layoutViews at load, layout and rotation, and no saved state. Main thread only.
class ChangeProfileItemController : public TableViewController
{
    Q_OBJECT

public:
    explicit ChangeProfileItemController(QObject *parent = nullptr);

    // With an account, back one screen; without, back to the sign-up table and the wizard ends.
    void handleBack();

    StyledButton *saveButton() const { return m_saveButton; }

    bool persistView(QVariantMap &state) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                   double duration) override;

protected:
    void viewDidLoad() override;
    void layoutTable() override;
    // Places the save button by the editor's row of the layout table.
    virtual void layoutViews();
    // The top of the save button on the phone and on the tablet.
    virtual int buttonPhoneY() const { return 140; }
    virtual int buttonTabletY() const { return 150; }
    // Makes the "embossedButton:" save button on the table, acting on touch-up.
    StyledButton *makeSaveButton(const QString &title, std::function<void()> action);
    // The left bar button made at load; by default ProfileEditorFlow's back button.
    virtual BarButtonItem *makeBackButton();
    // A tap on one of two check-mark rows: an unmarked row is marked and the other unmarked, a
    // marked one is unmarked; the table shows it. Answers whether `tapped` is marked now.
    bool tickOneOfTwo(const std::shared_ptr<CustomPickerTableItem> &tapped,
                      const std::shared_ptr<CustomPickerTableItem> &other);

private:
    QPointer<StyledButton> m_saveButton;
};
