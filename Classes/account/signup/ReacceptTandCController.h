#pragma once

// TableViewController.h uses the search display and its bar inline.
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QPointer>

// The screen the welcome screen opens (modal, "tt://reacceptTandC") when the service says its
// terms of use changed: the new terms' text with its links and AGREE AND CONTINUE. Agreeing
// accepts the terms, keeps the acceptance pending until the service confirms it, queues a
// settings upload that carries it and closes the screen; "Welcome" closes it without agreeing.
//
// It maps the profile editors' addresses while it lives. Main thread only.
class ReacceptTandCController : public TableViewController
{
    Q_OBJECT

public:
    explicit ReacceptTandCController(QObject *parent = nullptr);
    ~ReacceptTandCController() override;

    void continueSignUp();
    void handleBack();

    bool persistView(QVariantMap &state) override;
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;

    BarButtonItem *welcomeButton() const { return m_welcomeButton; }
    StyledTextLabel *termsLabel() const { return m_termsLabel; }
    StyledButton *agreeButton() const { return m_agreeButton; }

    static QList<std::pair<QString, QString>> editorPatterns();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildRows();
    void closeScreen();

    TableItemPtr m_agreeItem;
    // The profile rows this screen keeps ready for its editors (not shown in the table).
    QList<TableItemPtr> m_profileItems;
    QPointer<BarButtonItem> m_welcomeButton;
    QPointer<StyledTextLabel> m_termsLabel;
    QPointer<StyledButton> m_agreeButton;
};
