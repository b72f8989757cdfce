/*
 * Keeps the accessory, the check picture and the selected look of a row in step with its item.
 * Both setObject and setState end in showCheckState, while the state itself lives in the item, so
 * a cell given another row takes on that row's tick.
 */
#include "CustomPickerTableCell.h"

#include "CustomPickerTableItem.h"

#include "Classes/shell/styles/HiResImage.h"

#include <QLabel>

namespace {

QLabel *checkImageView(const QString &imageName)
{
    auto *view = new QLabel;
    view->setFixedSize(CustomPickerTableCell::checkImageSize,
                       CustomPickerTableCell::checkImageSize);
    view->setScaledContents(true);
    view->setPixmap(QPixmap::fromImage(HiResImage::imageNamed(imageName)));
    // showCheckState reads this name back to see whether the check picture is already in place.
    view->setObjectName(imageName);
    return view;
}

} // namespace

CustomPickerTableCell::CustomPickerTableCell(QWidget *parent) : TableImageItemCell(parent)
{}

QColor CustomPickerTableCell::textColor() const
{
    return Qt::black;
}

QColor CustomPickerTableCell::highlightedTextColor() const
{
    return Qt::black;
}

QColor CustomPickerTableCell::selectedBackgroundColor() const
{
    return QColor(222, 234, 250);
}

void CustomPickerTableCell::setObject(const TableItemPtr &object)
{
    auto item = std::dynamic_pointer_cast<CustomPickerTableItem>(object);
    // Refills for a different object or while no picker item is held. The same item again goes
    // straight to showCheckState, which picks up a state written to the item directly. An object
    // of another type casts to null and shows as not ticked.
    if (object != TableImageItemCell::object() || !m_item) {
        TableImageItemCell::setObject(object);
        m_item = item;
    }
    showCheckState(m_item && m_item->isTicked());
}

void CustomPickerTableCell::setState(int state)
{
    if (!m_item)
        return;
    m_item->setState(state);
    showCheckState(state != 0);
    update();
}

int CustomPickerTableCell::state() const
{
    return m_item ? m_item->state() : 0;
}

void CustomPickerTableCell::showCheckState(bool ticked)
{
    if (ticked) {
        setAccessoryType(AccessoryType::Checkmark);
        // The cell owns its accessory view and destroys the one it replaces, so the picture is
        // made again for each tick.
        if (!accessoryView() || accessoryView()->objectName() != QLatin1String("Checkmark-32.png"))
            setAccessoryView(checkImageView(QStringLiteral("Checkmark-32.png")));
    } else {
        setAccessoryType(AccessoryType::None);
        setAccessoryView(nullptr);
    }
    setSelected(ticked);
    setLabelColor(textLabel(), textColor());
}
