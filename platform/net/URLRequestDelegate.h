#pragma once

#include <QtGlobal>

class AuthenticationChallenge;
class URLRequest;
struct NetworkError;

// Callbacks of a URLRequest, all optional, all on the thread that sent the request. A load ends
// with exactly one of requestDidFinishLoad, didFailLoadWithError or requestDidCancelLoad. A
// delegate may cancel or destroy the request from any callback; nothing is called after that.
class URLRequestDelegate
{
public:
    virtual ~URLRequestDelegate() = default;

    virtual void requestDidStartLoad(URLRequest * /*request*/) {}
    // Upload progress; `bytesTotal` is -1 when the size is not known.
    virtual void requestDidUploadData(URLRequest * /*request*/, qint64 /*bytesSent*/,
                                      qint64 /*bytesTotal*/)
    {}
    // The reply arrived with a success status and its response object (if any) has read it.
    virtual void requestDidFinishLoad(URLRequest * /*request*/) {}
    virtual void didFailLoadWithError(URLRequest * /*request*/, const NetworkError & /*error*/) {}
    virtual void requestDidCancelLoad(URLRequest * /*request*/) {}
    // Answer with challenge.useCredential() before returning; leaving it unanswered fails the load.
    virtual void didReceiveAuthenticationChallenge(URLRequest * /*request*/,
                                                   AuthenticationChallenge & /*challenge*/)
    {}
};
