#pragma once

#include "NetworkError.h"

#include <QByteArray>

#include <optional>

class URLRequest;

// Reads a reply's body for its request. It runs on the sending thread once a reply with a success
// status has arrived, before the delegate hears of the finish; an error it answers makes the load
// fail with that error instead. The request's status code and headers are set by then.
class URLResponse
{
public:
    virtual ~URLResponse() = default;

    virtual std::optional<NetworkError> processResponse(URLRequest *request,
                                                        const QByteArray &data) = 0;
};
