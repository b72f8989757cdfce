/*
 * Builds the terms text and the agree button as widgets wrapped in table items, and finds the
 * widget inside such an item again. The two finders work by casting, first the item and then its
 * widget, and give nullptr for a null item or one that holds another kind of widget.
 */
#include "SignUpTermsRows.h"

#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Localizer.h"
#include "platform/ui/app/ControlState.h"
#include "platform/ui/styles/StyledButton.h"
#include "platform/ui/text/StyledText.h"
#include "platform/ui/text/StyledTextLabel.h"

#include <QAbstractButton>
#include <QFont>

using namespace Qt::StringLiterals;

namespace SignUpTermsRows {

namespace {

constexpr int kTermsFontSize = 16;
constexpr int kAgreeButtonHeight = 44;

} // namespace

std::shared_ptr<TableWidgetItem> termsItem(const QString &format)
{
    auto *label = new StyledTextLabel();
    QFont font = label->font();
    font.setPixelSize(kTermsFontSize);
    label->setFont(font);
    label->setTextColor(Qt::black);
    label->setBackgroundColor(Qt::white);
    // The domain is filled in before parsing, so it can stand inside a link's address; it is read
    // as markup like the rest.
    const QString markup = Localizer::format(format, {Settings::sharedInstance().clientDomain()});
    std::unique_ptr<StyledText> text = StyledText::textFromXHTML(markup);
    // Done before the move, after which `text` is empty.
    text->setFont(font);
    label->setText(std::move(text));
    return TableWidgetItem::itemWithWidget(label, true);
}

StyledTextLabel *termsLabel(const std::shared_ptr<TableItem> &item)
{
    auto *row = dynamic_cast<TableWidgetItem *>(item.get());
    return row ? qobject_cast<StyledTextLabel *>(row->widget()) : nullptr;
}

std::shared_ptr<TableWidgetItem> agreeItem(std::function<void()> action)
{
    auto *button = new StyledButton();
    button->setStylesWithSelector(u"embossedButton:"_s);
    button->setTitleForState(Localizer::localizedString(u"AGREE AND CONTINUE"_s),
                             ControlState::Normal);
    button->setMinimumHeight(kAgreeButtonHeight);
    // The button is also the connection's context, so the connection and the action it holds end
    // with the button.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [action = std::move(action)] { action(); });
    auto item = TableWidgetItem::itemWithWidget(button, false);
    // The height is the button's 44 plus a margin above and below: a margin of 10 would give 64.
    item->setFixedHeight(kAgreeButtonHeight + 2 * TableWidgetItem::defaultMargin);
    return item;
}

StyledButton *agreeButton(const std::shared_ptr<TableItem> &item)
{
    auto *row = dynamic_cast<TableWidgetItem *>(item.get());
    return row ? qobject_cast<StyledButton *>(row->widget()) : nullptr;
}

} // namespace SignUpTermsRows
