#pragma once

#include <QFlags>

// The state of a control that picks its style: the platform's control-state values, so that
// a state read from a stored setting or another layer keeps its meaning.
enum class ControlState : unsigned {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};
