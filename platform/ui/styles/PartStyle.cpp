/*
 * Only pairs a name with a shared style; drawing is left elsewhere.
 */
#include "PartStyle.h"

std::shared_ptr<PartStyle> PartStyle::make(const QString &name, std::shared_ptr<Style> style)
{
    auto part = std::make_shared<PartStyle>();
    part->m_name = name;
    part->m_style = std::move(style);
    return part;
}
