#pragma once

#include <QVariant>

#include <optional>

// The value of any integer kind held in a variant as a signed 64-bit integer, the one integer kind
// that archives and property lists carry; nullopt for other kinds and for unsigned values beyond
// the signed range.
std::optional<qint64> integerValue(const QVariant &value);
