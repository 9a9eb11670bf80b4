// Reading and writing one field of a simulated object under the object's lock.
#pragma once
#include <mutex>
#include <utility>

namespace platform::sim {

// The scripted settings and read-outs of the simulated unit and bus: one field under the object's lock.
template <typename Field, typename Value>
void StoreUnderLock(std::mutex& mutex, Field& field, Value&& value)
{
    std::lock_guard lock(mutex);
    field = std::forward<Value>(value);
}

template <typename Map, typename Key, typename Value>
void StoreUnderLockAt(std::mutex& mutex, Map& map, const Key& key, Value&& value)
{
    std::lock_guard lock(mutex);
    map[key] = std::forward<Value>(value);
}

template <typename Field>
Field LoadUnderLock(std::mutex& mutex, const Field& field)
{
    std::lock_guard lock(mutex);
    return field;
}

} // namespace platform::sim
