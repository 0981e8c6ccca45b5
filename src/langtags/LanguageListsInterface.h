#pragma once
// The owner of the language lists, made at start-up and freed with the base object.

class ImV_BCP47
{
public:
    virtual ~ImV_BCP47() = default;
};
