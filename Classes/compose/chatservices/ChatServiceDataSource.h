#pragma once

#include "Classes/engine/ChatService.h"
#include "platform/ui/tables/ListDataSource.h"

#include <QMetaType>

#include <memory>

class GetSupportedServicesModel;

// The Add Service list's rows: one text row per supported service that is not yet added (or was
// removed), in the server's order, each carrying a ChatService of the server's dictionary as its
// userInfo (chatServiceOfItem). The rows' services map no action URLs, so they never take the
// URLs of a registered service of the same id. A service name is shown as plain text, without
// control characters and cut to a readable length; an element without a plain numeric id or
// without a name is left out. Main thread.
class ChatServiceDataSource : public ListDataSource
{
public:
    explicit ChatServiceDataSource(std::shared_ptr<GetSupportedServicesModel> model);

    static std::shared_ptr<ChatService> chatServiceOfItem(const TableItemPtr &item);
    // A service name as a row shows it.
    static QString displayName(const QString &name);

    // Rebuilds the rows from the model's last reply and the registry.
    void rebuild();

    void tableViewDidLoadModel(TableView *tableView) override;
    TableCellClass cellClassForObject(TableView *tableView, const TableItemPtr &object) override;
    QString titleForLoading(bool reloading) override;
    QString titleForEmpty() override;
    QString subtitleForEmpty() override;
    QString titleForError(const QString &error) override;
    QString subtitleForError(const QString &error) override;

private:
    std::shared_ptr<GetSupportedServicesModel> m_supported;
};

Q_DECLARE_METATYPE(std::shared_ptr<ChatService>)
