#pragma once

#include "Style.h"

// A named sub-style that the chain itself does not draw: a view draws the part where it
// belongs (a button draws its "image" part around its icon).
class PartStyle : public Style
{
public:
    static std::shared_ptr<PartStyle> make(const QString &name, std::shared_ptr<Style> style);

    QString name() const { return m_name; }
    std::shared_ptr<Style> style() const { return m_style; }

private:
    QString m_name;
    std::shared_ptr<Style> m_style;
};
