/*
 * Supplies what the profile editors have in common: the back button, one save button and the
 * two-row marking rule. An editor calls makeSaveButton while loading and then layoutViews, since
 * the button is made without a position. Later layouts and rotations come back to the virtual
 * layoutViews, so an editor with more views to place overrides it and calls this one first.
 */
#include "ChangeProfileItemController.h"

#include "ProfileEditorFlow.h"

#include "Classes/compose/pickers/CustomPickerTableItem.h"
#include "platform/foundation/Device.h"
#include "platform/ui/navigation/NavigationItem.h"
#include "platform/ui/styles/StyledButton.h"

ChangeProfileItemController::ChangeProfileItemController(QObject *parent)
    : TableViewController(TableView::Style::Grouped, parent)
{
    setVariableHeightRows(true);
}

void ChangeProfileItemController::handleBack()
{
    ProfileEditorFlow::handleBack(this);
}

bool ChangeProfileItemController::persistView(QVariantMap &state)
{
    Q_UNUSED(state)
    return false;
}

void ChangeProfileItemController::willAnimateRotationToInterfaceOrientation(Orientation orientation,
                                                                            double duration)
{
    TableViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutViews();
}

void ChangeProfileItemController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    // Made through the virtual makeBackButton, so an editor can put its own button here without
    // overriding viewDidLoad.
    navigationItem()->setLeftBarButtonItem(makeBackButton());
}

BarButtonItem *ChangeProfileItemController::makeBackButton()
{
    return ProfileEditorFlow::makeBackButton(this);
}

bool ChangeProfileItemController::tickOneOfTwo(const std::shared_ptr<CustomPickerTableItem> &tapped,
                                               const std::shared_ptr<CustomPickerTableItem> &other)
{
    const bool tick = !tapped->isTicked();
    tapped->setState(tick ? 1 : 0);
    // Unmarking leaves the other row alone, so both may end up unmarked. With one row marked at
    // most to begin with, there are never two.
    if (tick)
        other->setState(0);
    tableView()->reloadData();
    return tick;
}

void ChangeProfileItemController::layoutTable()
{
    // The table is laid out first so that the button is placed against its new size.
    TableViewController::layoutTable();
    layoutViews();
}

void ChangeProfileItemController::layoutViews()
{
    if (m_saveButton)
        ProfileEditorFlow::placeButton(m_saveButton, tableView(), buttonPhoneY(), buttonTabletY());
}

StyledButton *ChangeProfileItemController::makeSaveButton(const QString &title,
                                                          std::function<void()> action)
{
    // A second call replaces the button instead of stacking another on it. The QPointer turns null
    // on deletion, also when the table deletes its child, and layoutViews tests for that.
    delete m_saveButton;
    m_saveButton = new StyledButton(tableView());
    m_saveButton->setStylesWithSelector(QStringLiteral("embossedButton:"));
    m_saveButton->setTitleForState(title, ControlState::Normal);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    QObject::connect(m_saveButton, &StyledButton::clicked, this, std::move(action));
    // Qt keeps a child hidden if it is added to a parent already on screen, hence the explicit
    // show.
    m_saveButton->show();
    m_saveButton->raise();
    return m_saveButton;
}
