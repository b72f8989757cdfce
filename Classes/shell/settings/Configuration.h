#pragma once

#include <QString>

// The built-in addresses, keys and ids of the service in one place. Each value can be replaced
// through an environment variable of the same name in upper case with a "KOLVO_" prefix
// (KOLVO_PRODUCTION_SERVER, ...), so that none has to be edited in the source to point the client
// elsewhere. Secrets among them are never logged.
class Configuration
{
public:
    // Host of the service's server.
    static QString productionServer();
    // Host (and port) of the service's push endpoint, reached over WebSocket at "/push".
    static QString pushServer();
    // The path of a PEM file of certificate authorities that every connection trusts besides the
    // system's (the local service's authority); empty for none. Only KOLVO_CA_CERTIFICATES sets
    // it: nothing is built in.
    static QString caCertificatesFile();
    // Host that the reachability monitor watches.
    static QString reachabilityHost();
    // The product's web domain.
    static QString clientDomain();
    // A word of the retired product domain; a stored signature containing it is reset.
    static QString retiredDomainWord();
    // The social network's API key (32 lower-case hexadecimal digits).
    static QString facebookApiKey();
    // The proxy page of the social network's chat on the production server, in the form that
    // facebookProxyUrlForServer() gives for the default application path.
    static QString facebookProxyUrl();
    // The proxy page of the social network's chat for an API server and application path, as the
    // server's settings redirect it (over HTTPS, like every request).
    static QString facebookProxyUrlForServer(const QString &server, const QString &applicationPath);
    // The social network's endpoint: KOLVO_SOCIAL_NETWORK_URL, https only.
    static QString socialNetworkUrl();
    // The API's application path until the server names another.
    static QString defaultApplicationPath();
    // The public key of the service's API, sent with every request (10 characters).
    static QString apiKey();
    // The key that signs every request (11 characters). A secret: it enters the signature only,
    // and is never sent, logged or stored.
    static QString apiSigningKey();

    // The usage-analytics service's key for this application. Not a secret, but kept out of
    // logs all the same.
    static QString analyticsApplicationKey();
    // The endpoint that accepts uploads of usage events (an HTTPS POST).
    static QString analyticsUploadUrl();

    // The outside conversion tracker's address (HTTPS), which counts the main product's launches,
    // and the product's application-store identifier that it is given.
    static QString conversionTrackerUrl();
    static QString appStoreIdentifier();
    // The ad-conversion reporter's endpoint (an HTTPS POST).
    static QString conversionReporterUrl();
    // The offer-wall network's endpoint and this application's id there (a 36-character
    // lower-case GUID).
    static QString offerWallUrl();
    static QString offerWallApplicationId();
    // The banner ad networks. Their banners are fetched from "https://<adServer>/ads/<word>/banner"
    // (the word is the network's provider word: "smaato", "smaato-iad", "mobclix", "iad"), unless
    // KOLVO_AD_<WORD>_URL names another endpoint (upper case, "-" as "_": KOLVO_AD_SMAATO_IAD_URL).
    static QString adServer();
    static QString adBannerUrl(const QString &providerWord);
    // The ids this build has at the "smaato" network (a 9-digit publisher id and an 8-digit ad
    // space id) and at "mobclix" (a 36-character GUID).
    static QString somaPublisherId();
    static QString somaAdSpaceId();
    static QString mobclixApplicationId();
    // The application's page in the application store, opened by the welcome screen's UPDATE.
    static QString applicationStoreUrl();

    // The service's own phone number, on the contact card the program adds to the address book.
    static QString servicePhoneNumber();

    // The microblog service's endpoint that takes a post (an HTTPS POST with the field "status").
    static QString microblogPostUrl();

private:
    static QString value(const char *name, const QString &fallback);
};
