#pragma once

#include "platform/foundation/LifetimeToken.h"

#include <memory>
#include <vector>

class ApiRequest;
class URLRequest;

// Holds the requests that one object (a screen, a model, an operation) sends, so that a reply
// can never reach an object that has gone: when the owner is destroyed it clears the delegate of
// every request it still holds and cancels the ones in flight, silently.
//
// The object keeps the owner as a member and sends through it. An API request drops out by
// itself once its load has ended (after its delegate has heard of it); any request drops out
// when release() is called. A request that dropped out is destroyed later, never inside its
// own callbacks: at the owner's next send, at collectFinished(), or with the owner.
//
// Threading: an owner belongs to the thread that sends its requests, which is also the thread
// their callbacks run on; it is destroyed there, or anywhere once it holds no request.
class ApiRequestOwner
{
public:
    ApiRequestOwner();
    ApiRequestOwner(const ApiRequestOwner &) = delete;
    ApiRequestOwner &operator=(const ApiRequestOwner &) = delete;
    ~ApiRequestOwner();

    // Holds the request and executes it; answers it (it may have ended already, when the
    // request could not be sent).
    ApiRequest *send(std::unique_ptr<ApiRequest> request);
    // Holds a request that the caller sends itself (a plain URL request, or an API request
    // already executed).
    URLRequest *hold(std::unique_ptr<URLRequest> request);
    // Lets go of a held request; safe inside the request's own callbacks.
    void release(URLRequest *request);
    // Destroys the requests that dropped out; never from inside one of their callbacks.
    void collectFinished();
    // Cancels every request in flight; their delegates hear requestDidCancelLoad.
    void cancelAll();

    // The requests held and not yet dropped out.
    int count() const { return int(m_held.size()); }
    bool holds(const URLRequest *request) const;

private:
    void dropOut(URLRequest *request);

    std::vector<std::unique_ptr<URLRequest>> m_held;
    std::vector<std::unique_ptr<URLRequest>> m_finished;
    // The requests' end-of-load calls check it: a request may outlive nothing of the owner.
    LifetimeToken m_alive;
};
