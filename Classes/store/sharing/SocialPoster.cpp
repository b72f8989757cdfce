/*
 * Holds the process-wide poster behind a mutex; callers get their own shared_ptr, so replacing the
 * poster cannot destroy one that is still in use.
 */
#include "SocialPoster.h"

#include <mutex>

namespace {
std::mutex g_socialPosterMutex;
std::shared_ptr<SocialPoster> g_socialPoster;
} // namespace

std::shared_ptr<SocialPoster> SocialPoster::shared()
{
    std::lock_guard lock(g_socialPosterMutex);
    return g_socialPoster;
}

void SocialPoster::setShared(std::shared_ptr<SocialPoster> poster)
{
    std::lock_guard lock(g_socialPosterMutex);
    g_socialPoster = std::move(poster);
}
