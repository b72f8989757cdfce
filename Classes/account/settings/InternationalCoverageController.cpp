/*
 * Builds the web view and then sends it to the configured coverage page.
 */
#include "InternationalCoverageController.h"

#include "SettingsPages.h"
#include "platform/foundation/Localizer.h"

using namespace Qt::StringLiterals;

InternationalCoverageController::InternationalCoverageController(QObject *parent)
    : WebController(parent)
{
    setTitle(Localizer::localizedString(u"International Coverage"_s));
}

void InternationalCoverageController::viewWillAppear(bool animated)
{
    WebController::viewWillAppear(animated);
    // Called for its effect: the view is made before openURL needs it.
    view();
    openURL(SettingsPages::coveragePage());
}
