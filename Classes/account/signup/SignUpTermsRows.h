#pragma once

#include "platform/ui/tables/TableWidgetItem.h"

#include <QString>

#include <functional>
#include <memory>

class StyledButton;
class StyledTextLabel;

// The two rows that end the sign-up and terms tables: the terms text, whose links open through
// the navigator, and the AGREE AND CONTINUE button.
namespace SignUpTermsRows {

// The localized `format` filled with the client domain and read as XHTML, in the system font of
// 16 points, black on white, inset 10 points within its row.
std::shared_ptr<TableWidgetItem> termsItem(const QString &format);
// The row's label, or nullptr for another row.
StyledTextLabel *termsLabel(const std::shared_ptr<TableItem> &item);

// The embossed AGREE AND CONTINUE button standing on its own, calling `action` on touch-up.
std::shared_ptr<TableWidgetItem> agreeItem(std::function<void()> action);
StyledButton *agreeButton(const std::shared_ptr<TableItem> &item);

} // namespace SignUpTermsRows
