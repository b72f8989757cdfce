#pragma once

#include "SignUpTermsTable.h"

// The "Sign Up" table that Join Now opens (modal, "tt://signUpMain"): the profile rows with a
// check image on each filled one, the terms of use with their link, and AGREE AND CONTINUE.
// Opening a row starts the wizard of the profile editors, whose addresses the table maps while it
// lives. AGREE checks the required values, fills the defaults, marks the terms accepted and
// closes the table, after which the welcome screen registers the new account.
//
// The rows are built anew each time the table is about to appear, so an editor's change shows
// on return. Main thread only.
class SignUpMainController2 : public SignUpTermsTable
{
    Q_OBJECT

public:
    explicit SignUpMainController2(QObject *parent = nullptr);

    // The required values are present (an alert says which one is not); the defaults for the
    // birth date and the zip code are stored on the way.
    bool validateInput();
    void continueSignUp() override;

    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    // The editor patterns the table maps while it lives, with their screen classes.
    static QList<std::pair<QString, QString>> editorPatterns();

protected:
    void buildRows() override;
};
