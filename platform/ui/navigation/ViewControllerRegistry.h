#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <mutex>
#include <utility>

class ViewController;

// The only way the navigator makes screens by name: a table of factories keyed by class name and
// initialiser ("initWithThreadIdString:", or empty for the plain initialiser). A factory gets the
// argument from the URL (possibly empty or of the wrong form: it then gives the screen its
// documented default) and the query. Unknown names are refused.
class ViewControllerRegistry
{
public:
    using Factory =
        std::function<ViewController *(const QString &argument, const QVariantMap &query)>;

    static ViewControllerRegistry &sharedInstance();
    static void resetForTesting();

    void registerClass(const QString &className, const QString &initializer, Factory factory);
    bool contains(const QString &className, const QString &initializer) const;
    // A new screen, or nullptr (logged) for an unregistered class or initialiser.
    ViewController *create(const QString &className, const QString &initializer,
                           const QString &argument, const QVariantMap &query) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<QString, QString>, Factory> m_factories;
};
