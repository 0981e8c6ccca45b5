#pragma once
// The frame-rate queue as the shell holds it (made at start-up); the queue itself is TSourceFPS.

class ISourceFPS
{
public:
    virtual ~ISourceFPS() = default;
};
