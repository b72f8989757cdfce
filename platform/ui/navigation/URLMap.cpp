/*
 * Keeps an ordered list of URL patterns with their targets and a count of holds for each owner.
 * The registration methods build a target and hand it to add(), which checks the pattern before it
 * takes the lock, so a refused pattern leaves the table untouched. An entry goes away with its
 * last owner. match() returns a copy of the target it finds, so the result stays usable after the
 * table changes.
 */
#include "URLMap.h"

#include "NavigatorURL.h"

#include <QDebug>

namespace {

const QString catchAll = QStringLiteral("*");

bool isArgumentComponent(const QString &component)
{
    return component.size() >= 2 && component.startsWith(QLatin1Char('(')) &&
           component.endsWith(QLatin1Char(')'));
}

} // namespace

bool URLMap::fromSharedViewController(const void *owner, const QString &pattern,
                                      const QString &className, const QString &parentURL)
{
    Match target;
    target.className = className;
    target.mode = Mode::Shared;
    target.parentURL = parentURL;
    return add(owner, pattern, std::move(target));
}

bool URLMap::fromModalViewController(const void *owner, const QString &pattern,
                                     const QString &className)
{
    Match target;
    target.className = className;
    target.mode = Mode::Modal;
    return add(owner, pattern, std::move(target));
}

bool URLMap::fromObjectOperation(const void *owner, const QString &pattern, QObject *context,
                                 Operation operation)
{
    // An empty std::function would throw when the URL is opened, so it is refused at registration.
    if (!operation)
        return false;
    Match target;
    target.isOperation = true;
    target.context = context;
    // The QPointer turns null when the context dies; this flag tells that case from an operation
    // registered without a context.
    target.hasContext = context != nullptr;
    target.operation = std::move(operation);
    return add(owner, pattern, std::move(target));
}

bool URLMap::add(const void *owner, const QString &pattern, Match target)
{
    Mapping mapping;
    mapping.pattern = pattern;
    if (pattern != catchAll) {
        const NavigatorURL parsed = NavigatorURL::parse(pattern);
        // A mapping has no place for a query, and match() compares only scheme and components, so
        // patterns with one are refused.
        if (!parsed.isValid() || pattern.contains(QLatin1Char('?'))) {
            qWarning() << "URLMap: refused malformed pattern" << pattern;
            return false;
        }
        mapping.scheme = parsed.scheme();
        mapping.components = parsed.components();
        for (int i = 0; i < mapping.components.size(); ++i) {
            if (!isArgumentComponent(mapping.components.at(i)))
                continue;
            // Only the last component may carry the initialiser's argument.
            if (i != mapping.components.size() - 1 || target.isOperation) {
                qWarning() << "URLMap: refused pattern with a misplaced argument" << pattern;
                return false;
            }
            // The first and last characters are cut off: "(initWithThreadIdString:)" gives
            // "initWithThreadIdString:". A bare "()" gives an empty initializer but still takes an
            // argument.
            mapping.hasArgument = true;
            target.initializer =
                mapping.components.at(i).mid(1, mapping.components.at(i).size() - 2);
        }
    } else {
        target.isCatchAll = true;
    }
    if (target.className.isEmpty() && !target.isOperation) {
        qWarning() << "URLMap: refused pattern without a screen class" << pattern;
        return false;
    }
    target.pattern = pattern;

    std::lock_guard guard(m_lock);
    for (Mapping &existing : m_mappings) {
        if (existing.pattern != pattern)
            continue;
        // A later registration decides the target; the holds of earlier owners stay counted.
        existing.target = std::move(target);
        // The entry keeps its place in the list, so mapping a pattern again does not change the
        // order in which patterns are tried.
        existing.hasArgument = mapping.hasArgument;
        // A new owner starts at zero and becomes one; an owner that registers twice must also
        // remove twice.
        ++existing.owners[owner];
        return true;
    }
    mapping.target = std::move(target);
    mapping.owners[owner] = 1;
    m_mappings.push_back(std::move(mapping));
    return true;
}

bool URLMap::removeURL(const void *owner, const QString &pattern)
{
    std::lock_guard guard(m_lock);
    for (auto it = m_mappings.begin(); it != m_mappings.end(); ++it) {
        if (it->pattern != pattern)
            continue;
        auto hold = it->owners.find(owner);
        if (hold == it->owners.end())
            return false;
        // After two registrations the first removal leaves a count of 1, and the second drops the
        // owner.
        if (--hold->second == 0)
            it->owners.erase(hold);
        if (it->owners.empty())
            m_mappings.erase(it);
        return true;
    }
    return false;
}

void URLMap::removeAllURLs(const void *owner)
{
    std::lock_guard guard(m_lock);
    for (auto it = m_mappings.begin(); it != m_mappings.end();) {
        it->owners.erase(owner);
        // erase() already returns the next entry, so the iterator is advanced by hand only when
        // the entry stays.
        it = it->owners.empty() ? m_mappings.erase(it) : it + 1;
    }
}

void URLMap::removeAll()
{
    std::lock_guard guard(m_lock);
    m_mappings.clear();
}

bool URLMap::isMapped(const QString &pattern) const
{
    // An entry without owners is never kept, so a count above zero means the pattern is mapped.
    return ownerCount(pattern) > 0;
}

// Counts distinct owners, not holds: one owner that registered twice counts as 1.
int URLMap::ownerCount(const QString &pattern) const
{
    std::lock_guard guard(m_lock);
    for (const Mapping &mapping : m_mappings) {
        if (mapping.pattern == pattern)
            return int(mapping.owners.size());
    }
    return 0;
}

QStringList URLMap::patterns() const
{
    std::lock_guard guard(m_lock);
    QStringList patterns;
    for (const Mapping &mapping : m_mappings)
        patterns.append(mapping.pattern);
    return patterns;
}

std::optional<URLMap::Match> URLMap::match(const QString &url) const
{
    const NavigatorURL parsed = NavigatorURL::parse(url);
    // A URL that does not parse matches nothing, not even the catch-all.
    if (!parsed.isValid())
        return std::nullopt;
    const QStringList components = parsed.components();
    std::lock_guard guard(m_lock);
    auto matches = [&](const Mapping &mapping) {
        if (mapping.target.isCatchAll || mapping.scheme != parsed.scheme() ||
            mapping.components.size() != components.size())
            return false;
        // The last component is left out of the comparison when it is the argument. Both lists
        // have the same size here, so the index stays in range.
        const auto literal = mapping.hasArgument ? components.size() - 1 : components.size();
        for (qsizetype i = 0; i < literal; ++i) {
            if (mapping.components.at(i) != components.at(i))
                return false;
        }
        return true;
    };
    for (bool withArgument : {false, true}) {
        for (const Mapping &mapping : m_mappings) {
            if (mapping.hasArgument == withArgument && matches(mapping)) {
                Match result = mapping.target;
                if (withArgument)
                    result.argument = components.last();
                return result;
            }
        }
    }
    // A URL of the map's own scheme is not a page of the web: the catch-all leaves it alone.
    for (const Mapping &mapping : m_mappings) {
        // This holds for web schemes too: mapping one http pattern keeps all other http URLs from
        // the catch-all.
        if (!mapping.target.isCatchAll && mapping.scheme == parsed.scheme())
            return std::nullopt;
    }
    for (const Mapping &mapping : m_mappings) {
        if (mapping.target.isCatchAll) {
            Match result = mapping.target;
            result.argument = url;
            return result;
        }
    }
    return std::nullopt;
}
