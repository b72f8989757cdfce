// libFuzzer entry for the reply parser; not part of the CMake build (see README.md). Besides
// looking for crashes and leaks, it checks that every input gives the tree that libxml2's document
// tree gives by the same rules.
#include "platform/net/XMLResponse.h"
#include "tests/net/DomReplyTree.h"

#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    XMLResponse response;
    response.processResponse(nullptr, bytes);
    volatile qsizetype total = walk(response.rootObject());
    (void)total;
    if (response.rootObject() != dom_reply_tree::parse(bytes))
        std::abort();
    return 0;
}
