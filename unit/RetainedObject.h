// A plain reference count: starts at 1, the last Release deletes the object. Main thread only.
#pragma once
#include <cstdint>

class RetainedObject {
public:
    RetainedObject() = default;
    virtual ~RetainedObject() = default;
    RetainedObject(const RetainedObject&) = delete;
    RetainedObject& operator=(const RetainedObject&) = delete;

    void Retain() { ++mRefCount; }
    void Release()
    {
        if (--mRefCount == 0)
            delete this;
    }
    uint32_t RefCount() const { return mRefCount; }

private:
    uint32_t mRefCount = 1;
};
