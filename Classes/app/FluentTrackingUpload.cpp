/*
 * Sends one GET and records its outcome. The constructor only prepares the request; start()
 * attaches the delegate and sends. A reply, an error, a cancel and a refused send all end in
 * finish(), which sets both flags.
 */
#include "FluentTrackingUpload.h"

#include <QDebug>

FluentTrackingUpload::FluentTrackingUpload(const QUrl &url)
{
    m_request.setUrlPath(url.toString(QUrl::FullyEncoded));
    m_request.setHttpMethod(QStringLiteral("GET"));
    m_request.setTimeoutInterval(kTimeout);
    // The tracker answers a short acknowledgement; nothing of it is read.
    m_request.setMaximumResponseBytes(64 * 1024);
}

FluentTrackingUpload::~FluentTrackingUpload()
{
    // Detached before m_request is destroyed, so that its abort cannot call back into an object
    // already being torn down.
    m_request.setDelegate(nullptr);
}

void FluentTrackingUpload::start()
{
    m_request.setDelegate(this);
    // If the delegate was already told of the failure during send(), m_finished is set and
    // finish() does not run a second time.
    if (!m_request.send() && !m_finished)
        finish(false);
}

void FluentTrackingUpload::requestDidFinishLoad(URLRequest *request)
{
    // Exactly 200: another success code, such as 204, counts as failed.
    finish(request->responseStatusCode() == 200);
}

void FluentTrackingUpload::didFailLoadWithError(URLRequest *, const NetworkError &)
{
    finish(false);
}

void FluentTrackingUpload::requestDidCancelLoad(URLRequest *)
{
    finish(false);
}

void FluentTrackingUpload::finish(bool succeeded)
{
    m_finished = true;
    m_succeeded = succeeded;
    if (succeeded)
        qInfo() << "Successfully uploaded tracking information to the conversion tracker";
    else
        qInfo() << "Failed to upload tracking information to the conversion tracker";
}
