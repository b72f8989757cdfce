/*
 * Gathers button titles and URLs in two lists that share one index, copies the titles into a new
 * action sheet when shown, and maps the index that closes the sheet back to a URL. Buttons must be
 * added before showInView(), since later ones do not reach a sheet already on show. The delegate
 * decides whether the URL opens; without a delegate, a non-empty URL opens.
 */
#include "AppActionSheetController.h"

#include "platform/ui/app/ActionSheet.h"
#include "platform/ui/navigation/Navigator.h"

AppActionSheetController::AppActionSheetController(const QString &title,
                                                   AppActionSheetControllerDelegate *delegate,
                                                   QObject *parent)
    : ViewController(parent), m_title(title)
{
    m_delegate.set(delegate);
}

AppActionSheetControllerDelegate *AppActionSheetController::delegate() const
{
    return m_delegate.get();
}

int AppActionSheetController::addButtonWithTitle(const QString &title, const QString &URL)
{
    m_buttonTitles.append(title);
    m_buttonURLs.append(URL);
    return int(m_buttonTitles.size()) - 1;
}

int AppActionSheetController::addCancelButtonWithTitle(const QString &title, const QString &URL)
{
    // A second call moves the cancel index to the newer button; the earlier one stays as an
    // ordinary button.
    m_cancelButtonIndex = addButtonWithTitle(title, URL);
    return m_cancelButtonIndex;
}

void AppActionSheetController::showInView(QWidget *view, bool animated)
{
    viewWillAppear(animated);
    auto *sheet = new ActionSheet(m_title, this, QString(), QString());
    for (const QString &title : std::as_const(m_buttonTitles))
        sheet->addButtonWithTitle(title);
    sheet->setCancelButtonIndex(m_cancelButtonIndex);
    m_sheet = sheet;
    sheet->showInView(view);
    viewDidAppear(animated);
}

void AppActionSheetController::actionSheetDidDismissWithButtonIndex(ActionSheet *actionSheet,
                                                                    int buttonIndex)
{
    Q_UNUSED(actionSheet)
    const QString URL = m_buttonURLs.value(buttonIndex);
    AppActionSheetControllerDelegate *target = delegate();
    const bool opens =
        target ? target->actionSheetControllerDidDismissWithButtonIndex(this, buttonIndex, URL)
               : !URL.isEmpty();
    // Tested again because a delegate may answer true for a button without a URL.
    if (opens && !URL.isEmpty())
        Navigator::sharedInstance().openURL(URL);
}
