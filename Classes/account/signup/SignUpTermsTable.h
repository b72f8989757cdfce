#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QPointer>

#include <utility>

// What the "Sign Up" table and the terms re-acceptance share: a grouped table, never saved or
// restored, that maps the profile editors' addresses while it lives; a "Welcome" button that
// gives up the new account and closes it; and, at its end, the terms text and AGREE AND CONTINUE,
// whose row acts as the button. The rows are built anew each time it is about to appear.
//
// Main thread only.
class SignUpTermsTable : public TableViewController
{
    Q_OBJECT

public:
    ~SignUpTermsTable() override;

    // What AGREE AND CONTINUE does.
    virtual void continueSignUp() = 0;
    // "Welcome": no new account is asked for any more, and the screen closes.
    void handleBack();

    bool persistView(QVariantMap &state) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    BarButtonItem *welcomeButton() const { return m_welcomeButton; }
    StyledTextLabel *termsLabel() const { return m_termsLabel; }
    StyledButton *agreeButton() const { return m_agreeButton; }

protected:
    // `editorPatterns`: the (address, screen class) pairs mapped while the table lives.
    SignUpTermsTable(QList<std::pair<QString, QString>> editorPatterns, QObject *parent);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Sets the table's data source.
    virtual void buildRows() = 0;
    // The terms text, of the localized `format`, and the AGREE AND CONTINUE row, made anew.
    QList<TableItemPtr> makeTermsRows(const QString &format);
    bool isAgreeItem(const TableItemPtr &object) const { return object == m_agreeItem; }
    // Dismisses the screen on the main thread, animated, without waiting.
    void closeScreen();

private:
    const QList<std::pair<QString, QString>> m_editorPatterns;
    TableItemPtr m_agreeItem;
    QPointer<BarButtonItem> m_welcomeButton;
    QPointer<StyledTextLabel> m_termsLabel;
    QPointer<StyledButton> m_agreeButton;
};
