#include "ReacceptTandCController.h"

#include "SignUpProfile.h"
#include "SignUpSettingsController.h"
#include "SignUpTableTypes.h"
#include "SignUpTermsRows.h"

#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/sync/SettingsUpdater.h"

#include "platform/foundation/Localizer.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/navigation/BarButtonItem.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/navigation/Navigator.h"
#include "platform/ui/tables/TableTextItem.h"

using namespace Qt::StringLiterals;

QList<std::pair<QString, QString>> ReacceptTandCController::editorPatterns()
{
    // The same five editors as the profile table.
    return SignUpSettingsController::editorPatterns();
}

ReacceptTandCController::ReacceptTandCController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    {
        std::lock_guard guard(map.lock());
        for (const auto &[pattern, className] : editorPatterns())
            map.fromSharedViewController(this, pattern, className);
    }
    setTitle(Localizer::localizedString(u"Terms and Conditions"_s));
    setVariableHeightRows(true);
}

ReacceptTandCController::~ReacceptTandCController()
{
    URLMap &map = Navigator::sharedInstance().urlMap();
    std::lock_guard guard(map.lock());
    for (const auto &[pattern, className] : editorPatterns())
        map.removeURL(this, pattern);
}

bool ReacceptTandCController::persistView(QVariantMap &)
{
    return false;
}

void ReacceptTandCController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    m_welcomeButton = new BarButtonItem(Localizer::localizedString(u"Welcome"_s),
                                        BarButtonItem::Style::Bordered, this);
    connect(m_welcomeButton, &BarButtonItem::triggered, this, &ReacceptTandCController::handleBack);
    navigationItem()->setLeftBarButtonItem(m_welcomeButton);
}

void ReacceptTandCController::viewWillAppear(bool animated)
{
    buildRows();
    TableViewController::viewWillAppear(animated);
}

void ReacceptTandCController::buildRows()
{
    using namespace SignUpProfile;
    m_profileItems = {
        TableTextItem::itemWithText(Localizer::localizedString(u"Name"_s),
                                    QString::fromLatin1(kNameURL)),
        TableTextItem::itemWithText(Localizer::localizedString(u"Email Address"_s),
                                    QString::fromLatin1(kEmailURL)),
        TableTextItem::itemWithText(Localizer::localizedString(u"Gender"_s),
                                    QString::fromLatin1(kGenderURL)),
        TableTextItem::itemWithText(Localizer::localizedString(u"Location"_s),
                                    QString::fromLatin1(kZipcodeURL)),
        // The birth date's row has no text until it is shown.
        TableTextItem::itemWithText(QString(), QString::fromLatin1(kDateOfBirthURL)),
    };

    const auto terms = SignUpTermsRows::termsItem(Localizer::localizedString(u"reaccept_terms"_s));
    m_termsLabel = SignUpTermsRows::termsLabel(terms);
    QPointer<ReacceptTandCController> self(this);
    m_agreeItem = SignUpTermsRows::agreeItem([self] {
        if (self)
            self->continueSignUp();
    });
    m_agreeButton = SignUpTermsRows::agreeButton(m_agreeItem);
    setDataSource(SignUpDataSource::dataSourceWithItems(
        {{terms, m_agreeItem}}, {Localizer::localizedString(u"Our Terms of Use Have Changed!"_s)}));
}

void ReacceptTandCController::didSelectObject(const TableItemPtr &object,
                                              const IndexPath &atIndexPath)
{
    TableViewController::didSelectObject(object, atIndexPath);
    if (object == m_agreeItem)
        continueSignUp();
}

void ReacceptTandCController::continueSignUp()
{
    Settings &settings = Settings::sharedInstance();
    settings.setTAndCAccepted(true);
    // Cleared only by an upload whose reply the service sent: a failed upload keeps it, and the
    // next upload carries the acceptance again.
    settings.setPendingTAndCReaccepted(true);
    SettingsUpdater::settingsUpdaterWithDb(nullptr)->addToQueue();
    closeScreen();
}

void ReacceptTandCController::handleBack()
{
    Settings::sharedInstance().setNewAccountRequested(false);
    closeScreen();
}

void ReacceptTandCController::closeScreen()
{
    QPointer<ReacceptTandCController> self(this);
    MainThread::post([self] {
        if (self)
            self->dismissModalViewControllerAnimated(true);
    });
}
