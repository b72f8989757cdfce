// libFuzzer entry for the reply parser; not part of the CMake build (see README.md).
#include "platform/net/XMLResponse.h"

#include <QVariantList>

#include <cstddef>
#include <cstdint>

namespace {

// Reads every value of the tree, the way reply readers do.
qsizetype walk(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        qsizetype total = XMLResponse::textOfElement(map).size();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            total += it.key().size() + walk(it.value());
        return total;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        qsizetype total = 0;
        for (const QVariant &item : value.toList())
            total += walk(item);
        return total;
    }
    return value.toString().size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XMLResponse response;
    response.processResponse(
        nullptr, QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    volatile qsizetype total = walk(response.rootObject());
    (void)total;
    return 0;
}
