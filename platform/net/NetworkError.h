#pragma once

#include <QString>

// A failed load, told the way the platform's URL loading tells it: a domain, a code and a
// description. Transport failures use kURLErrorDomain with the platform's codes, so that code
// written against those codes (a timeout is -1001, no connection -1009) reads them unchanged.
struct NetworkError
{
    static const QString kURLErrorDomain;

    enum Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        HTTPTooManyRedirects = -1007,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        UserAuthenticationRequired = -1013,
        CannotParseResponse = -1017,
        DataLengthExceedsMaximum = -1103,
        SecureConnectionFailed = -1200,
        ServerCertificateHasBadDate = -1201,
        ServerCertificateUntrusted = -1202,
        ServerCertificateNotYetValid = -1204,
    };

    QString domain;
    int code = 0;
    // May be empty; never holds a URL or a request's parameters.
    QString localizedDescription;

    // An error of kURLErrorDomain with the code's standard description.
    static NetworkError urlError(int code);
    // The standard description of a code of kURLErrorDomain (localized; empty for unknown codes).
    static QString descriptionForURLErrorCode(int code);

    bool operator==(const NetworkError &other) const = default;
};
