/*
 * Builds error values for failed loads from the platform's numeric codes. urlError() pairs the
 * shared domain string with a code and its text, which it gets from descriptionForURLErrorCode().
 * That function picks a fixed English sentence and passes it through Localizer, so the text
 * depends on the code alone.
 */
#include "NetworkError.h"

#include "platform/foundation/Localizer.h"

const QString NetworkError::kURLErrorDomain = QStringLiteral("NSURLErrorDomain");

NetworkError NetworkError::urlError(int code)
{
    // The braces fill domain, code and description in the order the struct declares them, so
    // reordering its fields breaks this line. Code -1001, for example, gets "The request timed
    // out." before localization.
    return NetworkError{kURLErrorDomain, code, descriptionForURLErrorCode(code)};
}

QString NetworkError::descriptionForURLErrorCode(int code)
{
    // Our own texts rather than the transport's, which may quote the URL.
    const char *text = nullptr;
    switch (code) {
    case Unknown:
        text = "An unknown error occurred.";
        break;
    case Cancelled:
        text = "The request was cancelled.";
        break;
    case BadURL:
        text = "The URL is not valid.";
        break;
    case TimedOut:
        text = "The request timed out.";
        break;
    case UnsupportedURL:
        text = "The URL is not supported.";
        break;
    case CannotFindHost:
        text = "A server with the specified hostname could not be found.";
        break;
    case CannotConnectToHost:
        text = "Could not connect to the server.";
        break;
    case NetworkConnectionLost:
        text = "The network connection was lost.";
        break;
    case HTTPTooManyRedirects:
        text = "Too many HTTP redirects.";
        break;
    case NotConnectedToInternet:
        text = "The Internet connection appears to be offline.";
        break;
    case BadServerResponse:
        text = "The server returned a bad response.";
        break;
    case UserAuthenticationRequired:
        text = "The server requires authentication.";
        break;
    case CannotParseResponse:
        text = "The server's response could not be read.";
        break;
    case DataLengthExceedsMaximum:
        text = "The server's reply is larger than the request accepts.";
        break;
    case SecureConnectionFailed:
        text = "A secure connection to the server could not be made.";
        break;
    case ServerCertificateHasBadDate:
        text = "The certificate for this server has expired.";
        break;
    case ServerCertificateUntrusted:
        text = "The certificate for this server is invalid.";
        break;
    case ServerCertificateNotYetValid:
        text = "The certificate for this server is not yet valid.";
        break;
    // Leaving here keeps text from being null below. A code added to the enum without a case also
    // lands here and gets an empty description, with no compiler warning, since the switch is over
    // an int.
    default:
        return QString();
    }
    // The texts must stay within Latin-1, or this conversion garbles them.
    return Localizer::localizedString(QString::fromLatin1(text));
}
