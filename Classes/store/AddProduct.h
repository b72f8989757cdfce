#pragma once

#include "Classes/shell/network/ApiRequestDelegate.h"
#include "Classes/shell/network/NetworkOperation.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class ApiRequest;

// Installs the content of one pack from the reply to "add_product": an ad-free pack switches ads
// off, a sound pack adds its sounds to the sound list, a theme pack becomes a theme folder under
// <Documents>/products/themes with its emoticon archive unpacked beside it. All content comes
// inside the reply as Base64 text.
//
// Everything named by the server becomes a path, so:
//  - theme, image, archive and sound names must be one plain name by allow-list (isPlainName);
//    "emoticons" and "theme.plist" cannot name an image or an archive; a bad theme name refuses
//    the whole theme;
//  - every folder is resolved below the products root on canonical paths, and no symbolic link
//    inside the products tree is followed, written through or removed through;
//  - a pack installs whole or not at all: its files are written into hidden staging folders
//    inside the products root and moved into place by rename only when every file was written
//    (and every archive unpacked in full); a pack that fails anywhere leaves no file of it behind,
//    adds no sound to the list and keeps the installed themes as they were.
// Each refusal is logged and listed in the Result; the caller (the product page) closes whatever
// it says. Installing the current theme again reloads it (Themer::refreshTheme).
//
// The class functions run on the caller's thread (the main thread in practice) and do their file
// work synchronously. The operation form runs on the network queue's thread.
class AddProduct : public NetworkOperation, public ApiRequestDelegate
{
public:
    static const QString kAddProductMethod;
    static const QString kThemePlist;
    static const QString kEmoticonsFolder;

    struct Result
    {
        // The reply held a "product" element.
        bool productFound = false;
        QString category;
        // What went in: "adfree", the sound files, the theme names.
        QStringList installed;
        // One line per refused or failed item (also logged).
        QStringList problems;

        bool succeeded() const { return productFound && problems.isEmpty(); }
    };

    // Installs the product of a finished "add_product" request's reply.
    static Result processResults(ApiRequest *request);
    // The same from a reply's root element.
    static Result installProduct(const QVariantMap &rootObject);

    // Writes `data` (Base64-decoded when `decode`, else its UTF-8 bytes) atomically as `file` in
    // `folder` (relative to the products root, made when missing); with an unzip folder, unpacks
    // the written archive into <folder>/<unzipFolder> and answers whether that unpacked in full.
    static bool saveFile(const QString &file, const QString &folder, const QString &data,
                         bool decode, const QString &unzipFolder = QString());
    // Removes `folder` (relative to the products root, not the root itself) with everything in
    // it; true when it did not exist or was removed. A symbolic link is refused.
    static bool removeFolder(const QString &folder);
    // Unpacks every entry of the archive into `toPath` with the zip reader's guards; true when
    // every file entry was written.
    static bool unzipFile(const QString &zipPath, const QString &toPath);

    // <Documents>/products, made on first use and again when it has gone; a null text when it
    // cannot be made or is a symbolic link.
    static QString productsRoot();
    // One plain name: a letter or digit, then letters, digits, ".", "_", " " or "-", 64 at most.
    static bool isPlainName(const QString &name);

    // The operation form: sends "add_product" (with "product_id" when set) and installs a
    // successful reply.
    static std::shared_ptr<AddProduct> addProduct(const QString &productId = QString());
    using NetworkOperation::addToQueue;
    bool addToQueue(bool force) override;
    void main() override;
    void initializeDataFromServer();
    QString productId() const { return m_productId; }
    // What the last reply installed (the operation form).
    Result lastResult() const;

    void requestDidFinishLoad(URLRequest *request) override;
    void didFailLoadWithError(URLRequest *request, const NetworkError &error) override;
    void requestDidCancelLoad(URLRequest *request) override;

private:
    AddProduct() = default;
    void endWait();

    QString m_productId;
    Result m_lastResult;
};
