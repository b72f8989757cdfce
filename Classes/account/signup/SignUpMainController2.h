#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QPointer>

// The "Sign Up" table that Join Now opens (modal, "tt://signUpMain"): the profile rows with a
// check image on each filled one, the terms of use with their link, and AGREE AND CONTINUE.
// Opening a row starts the wizard of the profile editors, whose addresses the table maps while it
// lives. AGREE checks the required values, fills the defaults, marks the terms accepted and
// closes the table, after which the welcome screen registers the new account.
//
// The rows are built anew each time the table is about to appear, so an editor's change shows
// on return. Main thread only.
class SignUpMainController2 : public TableViewController
{
    Q_OBJECT

public:
    explicit SignUpMainController2(QObject *parent = nullptr);
    ~SignUpMainController2() override;

    // The required values are present (an alert says which one is not); the defaults for the
    // birth date and the zip code are stored on the way.
    bool validateInput();
    void continueSignUp();
    void handleBack();

    bool persistView(QVariantMap &state) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    BarButtonItem *welcomeButton() const { return m_welcomeButton; }
    StyledTextLabel *termsLabel() const { return m_termsLabel; }
    StyledButton *agreeButton() const { return m_agreeButton; }

    // The editor patterns the table maps while it lives, with their screen classes.
    static QList<std::pair<QString, QString>> editorPatterns();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildRows();
    void closeTable();

    TableItemPtr m_agreeItem;
    QPointer<BarButtonItem> m_welcomeButton;
    QPointer<StyledTextLabel> m_termsLabel;
    QPointer<StyledButton> m_agreeButton;
};
