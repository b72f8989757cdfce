/*
 * Runs the life of a terms screen around two steps that subclasses supply: buildRows, called
 * before each appearance, and continueSignUp, called on agreement. For AGREE to work, buildRows
 * must put the rows from makeTermsRows in its data source, since that call also records the row
 * that selections are compared with.
 */
#include "SignUpTermsTable.h"

#include "SignUpProfile.h"
#include "SignUpTermsRows.h"

#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/navigation/NavigationItem.h"

using namespace Qt::StringLiterals;

SignUpTermsTable::SignUpTermsTable(QList<std::pair<QString, QString>> editorPatterns,
                                   QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent),
      m_editorPatterns(std::move(editorPatterns))
{
    // buildRows cannot be called from here: it is pure virtual, and the subclass is not
    // constructed yet.
    SignUpProfile::mapEditors(this, m_editorPatterns);
    setVariableHeightRows(true);
}

SignUpTermsTable::~SignUpTermsTable()
{
    SignUpProfile::unmapEditors(this, m_editorPatterns);
}

bool SignUpTermsTable::persistView(QVariantMap &)
{
    return false;
}

void SignUpTermsTable::viewDidLoad()
{
    TableViewController::viewDidLoad();
    m_welcomeButton = new BarButtonItem(Localizer::localizedString(u"Welcome"_s),
                                        BarButtonItem::Style::Bordered, this);
    connect(m_welcomeButton, &BarButtonItem::triggered, this, &SignUpTermsTable::handleBack);
    navigationItem()->setLeftBarButtonItem(m_welcomeButton);
}

void SignUpTermsTable::viewWillAppear(bool animated)
{
    buildRows();
    TableViewController::viewWillAppear(animated);
}

QList<TableItemPtr> SignUpTermsTable::makeTermsRows(const QString &format)
{
    const auto terms = SignUpTermsRows::termsItem(format);
    m_termsLabel = SignUpTermsRows::termsLabel(terms);
    // Should the row outlive the table, this guard turns a late click into nothing.
    QPointer<SignUpTermsTable> self(this);
    m_agreeItem = SignUpTermsRows::agreeItem([self] {
        if (self)
            self->continueSignUp();
    });
    m_agreeButton = SignUpTermsRows::agreeButton(m_agreeItem);
    return {terms, m_agreeItem};
}

void SignUpTermsTable::didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    // A tap on the button itself arrives through the action given to agreeItem; this handles a
    // selection of the row around it.
    if (isAgreeItem(object))
        continueSignUp();
}

void SignUpTermsTable::handleBack()
{
    Settings::sharedInstance().setNewAccountRequested(false);
    closeScreen();
}

void SignUpTermsTable::closeScreen()
{
    // The dismissal is posted, so the handler that asked for it need not wait; the guard covers a
    // table destroyed in between.
    QPointer<SignUpTermsTable> self(this);
    MainThread::post([self] {
        if (self)
            self->dismissModalViewControllerAnimated(true);
    });
}
