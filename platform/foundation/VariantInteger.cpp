/*
 * Switches on the variant's stored type instead of trying a conversion, so the text "5", a boolean
 * or a double gives nullopt.
 */
#include "VariantInteger.h"

#include <limits>

std::optional<qint64> integerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UInt: {
        const qulonglong unsignedValue = value.toULongLong();
        // Compared while still unsigned: 9223372036854775807 passes, and one more is refused
        // instead of turning negative.
        if (unsignedValue > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}
