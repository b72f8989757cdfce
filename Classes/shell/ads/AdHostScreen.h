#pragma once

// Marks a screen that carries a banner slot (the inbox, a thread, the features launcher): with
// one of them on top, the ad manager counts a banner that never answers as stalled.
class AdHostScreen
{
public:
    virtual ~AdHostScreen() = default;
};
