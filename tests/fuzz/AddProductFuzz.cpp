// libFuzzer entry for the content-pack installer (see README.md; built by the fuzz build,
// KOLVO_FUZZ). An input is either a whole "add_product" reply, or "zip:" and the bytes of an
// emoticon archive that the harness wraps in a theme pack. Besides crashes, leaks and undefined
// behaviour, every input is checked for what the installer may never do: leave or change anything
// outside the products folder, or leave a symbolic link inside it.
//
// The documents folder lies several levels below a watched folder, so that a name that climbs
// out of the products folder lands where the check sees it; the products folder holds a planted
// symbolic link to a watched folder outside, and a theme of that name must not be written
// through it.
#include "Classes/account/SoundLocker.h"
#include "Classes/shell/network/AppXMLResponse.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/Base64.h"
#include "Classes/store/AddProduct.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString g_root;     // the temporary folder of this process, removed at exit
QString g_watched;  // everything under it but the products folder must stay as it was
QString g_products; // <documents>/products
QMap<QString, QByteArray> g_baseline; // path below g_watched -> kind and content digest

[[noreturn]] void fuzzFailure(const QString &what)
{
    std::fprintf(stderr, "AddProductFuzz: %s\n", qPrintable(what));
    std::abort();
}

QByteArray fingerprint(const QFileInfo &info)
{
    if (info.isSymLink())
        return "link:" + info.symLinkTarget().toUtf8();
    if (info.isDir())
        return "dir";
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    return "file:" + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

bool insideProducts(const QString &path)
{
    return path == g_products || path.startsWith(g_products + u'/');
}

// Every entry below the watched folder outside the products folder, by its fingerprint.
QMap<QString, QByteArray> outsideProducts()
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(g_watched,
                    QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!insideProducts(path))
            entries.insert(path.mid(g_watched.size()), fingerprint(it.fileInfo()));
    }
    return entries;
}

void checkProductsHoldNoLink()
{
    QDirIterator it(g_products,
                    QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink() && path != g_products + u"/themes/Linked"_s)
            fuzzFailure(u"a symbolic link was made at "_s + path);
    }
}

// The products folder as every input finds it: a themes folder holding only the planted link.
void resetProducts()
{
    QDir(g_products).removeRecursively();
    if (!QDir().mkpath(g_products + u"/themes"_s) ||
        !QFile::link(g_watched + u"/outside"_s, g_products + u"/themes/Linked"_s))
        fuzzFailure(u"cannot prepare "_s + g_products);
}

QString themeReplyAround(const QByteArray &zip)
{
    const QByteArray plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>displayName"
        "</key><string>Fuzz</string></dict></plist>";
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><response><status>success</status>"
           "<product category=\"theme\"><themes><theme name=\"Fuzz\"><themeInfo>"_s +
           Base64::encode(plist) + u"</themeInfo><images><image name=\"background.png\">"_s +
           Base64::encode("png") + u"</image></images><emoticons name=\"smileys.zip\">"_s +
           Base64::encode(zip) + u"</emoticons></theme></themes></product></response>"_s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QByteArray root = QDir::tempPath().toUtf8() + "/kolvo-addproduct-fuzz-XXXXXX";
    if (!mkdtemp(root.data()))
        fuzzFailure(u"cannot make a temporary folder"_s);
    g_root = QString::fromUtf8(root);
    // A failing input aborts and leaves the folder to be looked at; a clean end removes it.
    std::atexit([] { QDir(g_root).removeRecursively(); });
    g_watched = QFileInfo(g_root + u"/watched"_s).absoluteFilePath();
    const QString documents = g_watched + u"/a/b/c/Documents"_s;
    QDir().mkpath(documents);
    QDir().mkpath(g_watched + u"/outside"_s);
    QFile sentinel(g_watched + u"/a/sentinel.txt"_s);
    if (!sentinel.open(QIODevice::WriteOnly) || sentinel.write("left alone\n") < 0)
        fuzzFailure(u"cannot write the sentinel"_s);
    sentinel.close();
    g_watched = QFileInfo(g_watched).canonicalFilePath();
    qputenv("KOLVO_DOCUMENTS_DIR", documents.toUtf8());
    qputenv("KOLVO_DATA_DIR", QString::fromUtf8(root).toUtf8() + "/data");
    g_products = QFileInfo(documents).canonicalFilePath() + u"/products"_s;

    static QGuiApplication *application = new QGuiApplication(*argc, *argv);
    (void)application;
    // Refusals are logged by the installer; at this rate the log is only noise.
    qSetMessagePattern(u"%{if-critical}%{message}%{endif}%{if-fatal}%{message}%{endif}"_s);
    resetProducts();
    if (AddProduct::productsRoot() != g_products)
        fuzzFailure(u"the products folder is not "_s + g_products);
    g_baseline = outsideProducts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray reply;
    if (bytes.startsWith("zip:"))
        reply = themeReplyAround(bytes.mid(4)).toUtf8();
    else
        reply = bytes;

    AppXMLResponse response;
    response.processResponse(nullptr, reply);
    const AddProduct::Result result = AddProduct::installProduct(response.rootObject());
    if (result.succeeded() && !result.problems.isEmpty())
        fuzzFailure(u"success with problems"_s);

    const QMap<QString, QByteArray> after = outsideProducts();
    if (after != g_baseline) {
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (g_baseline.value(it.key()) != it.value())
                fuzzFailure(u"written outside the products folder: "_s + it.key());
        }
        fuzzFailure(u"removed outside the products folder"_s);
    }
    checkProductsHoldNoLink();

    // The next input starts from the same state.
    QCoreApplication::processEvents();
    Settings::sharedInstance().setPurchasedSounds({});
    Settings::sharedInstance().setHideAdsToggle(false);
    SoundLocker::resetSharedInstanceForTesting();
    resetProducts();
    return 0;
}
