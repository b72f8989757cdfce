#include "ApiRequestOwner.h"

#include "ApiRequest.h"

#include <algorithm>

ApiRequestOwner::ApiRequestOwner() = default;

ApiRequestOwner::~ApiRequestOwner()
{
    // Moved out first: a cancellation must not find the lists half taken apart.
    std::vector<std::unique_ptr<URLRequest>> held;
    held.swap(m_held);
    m_alive.expire();
    for (const std::unique_ptr<URLRequest> &request : held) {
        // Nobody is told: the object that would hear it is going.
        if (auto *apiRequest = dynamic_cast<ApiRequest *>(request.get())) {
            apiRequest->setApiRequestDelegate(nullptr);
            apiRequest->m_loadEnded = nullptr;
        } else {
            request->setDelegate(nullptr);
        }
        if (request->isLoading())
            request->cancel();
    }
    held.clear();
    m_finished.clear();
}

ApiRequest *ApiRequestOwner::send(std::unique_ptr<ApiRequest> request)
{
    ApiRequest *sent = request.get();
    hold(std::move(request));
    sent->execute();
    return sent;
}

URLRequest *ApiRequestOwner::hold(std::unique_ptr<URLRequest> request)
{
    if (!request)
        return nullptr;
    // Earlier requests have left their callbacks by now.
    collectFinished();
    URLRequest *held = request.get();
    if (auto *apiRequest = dynamic_cast<ApiRequest *>(held)) {
        apiRequest->m_loadEnded = [this, alive = m_alive.watch()](ApiRequest *ended) {
            if (!alive.expired())
                dropOut(ended);
        };
    }
    m_held.push_back(std::move(request));
    return held;
}

void ApiRequestOwner::release(URLRequest *request)
{
    dropOut(request);
}

void ApiRequestOwner::dropOut(URLRequest *request)
{
    const auto found = std::find_if(m_held.begin(), m_held.end(),
                                    [request](const auto &held) { return held.get() == request; });
    if (found == m_held.end())
        return;
    m_finished.push_back(std::move(*found));
    m_held.erase(found);
}

void ApiRequestOwner::collectFinished()
{
    // Moved out first: a destructor must not find the list half cleared.
    std::vector<std::unique_ptr<URLRequest>> finished;
    finished.swap(m_finished);
    finished.clear();
}

void ApiRequestOwner::cancelAll()
{
    // A cancellation drops the request out of m_held, so walk a copy of the pointers.
    std::vector<URLRequest *> inFlight;
    for (const auto &request : m_held)
        inFlight.push_back(request.get());
    for (URLRequest *request : inFlight) {
        if (holds(request) && request->isLoading())
            request->cancel();
    }
}

bool ApiRequestOwner::holds(const URLRequest *request) const
{
    return std::any_of(m_held.begin(), m_held.end(),
                       [request](const auto &held) { return held.get() == request; });
}
